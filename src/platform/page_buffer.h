// A large buffer of whole pages taken from the system for itself and given
// back the moment it is freed. The C library's allocator keeps a large block
// that a thread freed for that thread's later use, so a few passing
// multi-megabyte buffers on several threads would stay in the process's
// memory for good; these never do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavel {

class PageBuffer {
 public:
  // Null (get() == nullptr) when the system has no memory to give.
  explicit PageBuffer(size_t size);
  ~PageBuffer();
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  uint8_t* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace kavel
