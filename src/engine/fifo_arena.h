// A fixed block of memory handed out in first-in, first-out order: the
// walk takes buffers for members in the order of the run and gives them
// back in the same order once each member is written. One allocation made
// up front keeps the unpack's memory flat whatever the product's size, and
// no allocator holds freed pieces of it apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace kavel {

class FifoArena {
 public:
  // Reserves `capacity` bytes; pages count only once they are used.
  explicit FifoArena(size_t capacity);

  size_t capacity() const { return capacity_; }
  // `size` contiguous bytes behind the newest allocation, or null when they
  // do not fit until older ones are released. A size above the capacity
  // never fits; a size of 0 takes a byte.
  uint8_t* allocate(size_t size);
  // Gives the oldest allocation back. Does nothing when none is held.
  void release_oldest();
  bool empty() const { return held_.empty(); }
  // The bytes held, a skipped end of the block not counted.
  size_t used() const { return used_; }

 private:
  struct Held {
    size_t offset;
    size_t size;
  };
  std::unique_ptr<uint8_t[]> block_;
  size_t capacity_;
  std::deque<Held> held_;
  size_t used_ = 0;
};

}  // namespace kavel
