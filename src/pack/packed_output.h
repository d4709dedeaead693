// The packed file being written: a temporary file beside OUTPUT that becomes
// OUTPUT only when everything was written, so that a failed or interrupted
// pack leaves nothing behind and never a half-written OUTPUT. Writes are
// buffered; earlier bytes (headers whose sizes are known late, the locator
// record, the digest) can be patched in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavel::pack {

class PackedOutput {
 public:
  PackedOutput() = default;
  // Removes the temporary file unless commit() succeeded.
  ~PackedOutput();
  PackedOutput(const PackedOutput&) = delete;
  PackedOutput& operator=(const PackedOutput&) = delete;

  // Creates the temporary file in the directory of `final_path`. Returns
  // false with `error` set when that directory cannot take it.
  bool create(const std::string& final_path, std::string& error);

  // Appends bytes at the end. Returns false with `error` set on a write failure.
  bool append(const void* data, size_t size, std::string& error);
  // Bytes written so far, which is where the next append lands.
  uint64_t size() const { return size_; }

  // Overwrites `size` bytes at `offset`, which must lie in what was written.
  bool patch(uint64_t offset, const void* data, size_t size, std::string& error);
  // Drops everything from `offset` on; the next append lands there.
  bool truncate(uint64_t offset, std::string& error);
  // Reads back `size` bytes at `offset` of what was written.
  bool read_back(uint64_t offset, void* data, size_t size, std::string& error);

  // Makes the file executable (0755) and renames it to the final path.
  bool commit(std::string& error);

 private:
  bool flush(std::string& error);
  bool write_through(const uint8_t* data, size_t size, std::string& error);
  bool fail(const std::string& what, std::string& error);

  std::string final_path_;
  std::string temp_path_;
  int fd_ = -1;
  bool committed_ = false;
  uint64_t size_ = 0;
  std::vector<uint8_t> buffer_;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of the packed
// output currently being written before the program ends; the output object
// registers and unregisters its path itself.
void install_interrupt_cleanup();

}  // namespace kavel::pack
