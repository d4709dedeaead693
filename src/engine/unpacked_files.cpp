// The record of unpacked files. See unpacked_files.h.
#include "engine/unpacked_files.h"

#include <algorithm>
#include <cstring>

namespace kavel {

namespace {

constexpr size_t kBlockSize = size_t(64) << 10;

}  // namespace

const char* UnpackedFiles::keep(std::string_view text) {
  if (text.empty()) return "";
  if (text.size() > block_size_ - block_used_) {
    // A name never straddles two blocks; one longer than a block gets its own.
    block_size_ = std::max(kBlockSize, text.size());
    block_used_ = 0;
    blocks_.push_back(std::make_unique<char[]>(block_size_));
  }
  char* at = blocks_.back().get() + block_used_;
  std::memcpy(at, text.data(), text.size());
  block_used_ += text.size();
  return at;
}

void UnpackedFiles::add(std::string_view stored_name, const FileIdentity& identity, std::string_view kept_aside) {
  const char* name = keep(stored_name);
  const char* aside = keep(kept_aside);
  entries_.push_back(Entry{name, aside, uint32_t(stored_name.size()), uint32_t(kept_aside.size()), identity});
}

UnpackedFile UnpackedFiles::operator[](size_t index) const {
  const Entry& entry = entries_[index];
  return UnpackedFile{std::string_view(entry.name, entry.name_length), entry.identity,
                      std::string_view(entry.aside, entry.aside_length)};
}

}  // namespace kavel
