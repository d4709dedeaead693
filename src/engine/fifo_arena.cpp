// The first-in, first-out arena. See fifo_arena.h.
#include "engine/fifo_arena.h"

namespace kavel {

FifoArena::FifoArena(size_t capacity) : block_(new uint8_t[capacity == 0 ? 1 : capacity]), capacity_(capacity) {}

uint8_t* FifoArena::allocate(size_t size) {
  // A byte at least, so that no two allocations start at one offset.
  if (size == 0) size = 1;
  if (size > capacity_) return nullptr;
  size_t offset = 0;
  if (!held_.empty()) {
    const size_t first = held_.front().offset;
    const size_t end = held_.back().offset + held_.back().size;
    if (held_.back().offset >= first) {
      // In use: [first, end). Room behind it, else at the start in front of it.
      if (end + size <= capacity_) {
        offset = end;
      } else if (size <= first) {
        offset = 0;
      } else {
        return nullptr;
      }
    } else {
      // Wrapped: in use [first, capacity) and [0, end); room only between.
      if (end + size > first) return nullptr;
      offset = end;
    }
  }
  held_.push_back({offset, size});
  used_ += size;
  return block_.get() + offset;
}

void FifoArena::release_oldest() {
  if (held_.empty()) return;
  used_ -= held_.front().size;
  held_.pop_front();
}

}  // namespace kavel
