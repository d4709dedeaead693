// The transfer buffer. See container.h.
#include <new>

#include "container/container.h"

namespace kavel {

namespace {

std::unique_ptr<uint8_t[]> allocate_from_heap(size_t size) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

}  // namespace

ResultCode alloc_transfer_buffer(Container& c) {
  if (c.transfer_buffer) return kSuccess;
  // A smaller buffer only costs speed, so step down until memory is found.
  for (size_t size = format::kChunkSize; size > 0; size -= format::kChunkStep) {
    std::unique_ptr<uint8_t[]> block = c.allocate ? c.allocate(size) : allocate_from_heap(size);
    if (block) {
      c.transfer_buffer = std::move(block);
      c.transfer_capacity = size;
      c.chunk_size = size;
      return kSuccess;
    }
  }
  c.chunk_size = 0;
  c.transfer_capacity = 0;
  return kNoTransferBuffer;
}

}  // namespace kavel
