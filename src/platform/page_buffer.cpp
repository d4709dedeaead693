// Page buffers. See page_buffer.h.
#include "platform/page_buffer.h"

#include <sys/mman.h>

namespace kavel {

PageBuffer::PageBuffer(size_t size) {
  // A zero size or a failed mapping leaves data_ null, so get() returns null and the destructor
  // unmaps nothing.
  if (size == 0) return;
  // Anonymous pages come back filled with zeros.
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  data_ = static_cast<uint8_t*>(mapped);
  size_ = size;
}

PageBuffer::~PageBuffer() {
  if (data_) munmap(data_, size_);
}

}  // namespace kavel
