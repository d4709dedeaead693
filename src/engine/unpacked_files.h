// The files one unpack wrote, in the order written: what its rollback
// deletes and what it puts back.
//
// A product may hold tens of thousands of files, and the record lives for
// the whole unpack, so it is kept compact: the names lie end to end in large
// blocks instead of one allocation each, and an entry never moves once made.
// A file costs about its name's length and fifty bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

// What a file was when the unpack left it; removal and rollback delete a
// file only while it still is that.
struct FileIdentity {
  uint64_t size = 0;
  time_t modified = 0;
  uint32_t crc = 0;
  bool check_crc = false;  // compressed members: the content is compared too
};

// One file as the record gives it back. The views stay valid for as long as
// the record holds the file.
struct UnpackedFile {
  std::string_view stored_name;  // the member's name, from which its path below the destination follows
  FileIdentity identity;
  std::string_view kept_aside;  // the file it replaced, renamed aside in the same directory; empty for none
};

class UnpackedFiles {
 public:
  void add(std::string_view stored_name, const FileIdentity& identity, std::string_view kept_aside);
  size_t size() const { return entries_.size(); }
  UnpackedFile operator[](size_t index) const;

 private:
  struct Entry {
    const char* name;
    const char* aside;
    uint32_t name_length;
    uint32_t aside_length;
    FileIdentity identity;
  };
  const char* keep(std::string_view text);

  std::deque<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_size_ = 0;  // of the newest block
  size_t block_used_ = 0;
};

}  // namespace kavel
