// The clock that timers run on. Programs use the steady clock; tests give a
// manual clock and advance it, so a one-second timer fires without a second
// passing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace kavel {

// Milliseconds since an arbitrary start; never goes backwards.
using ClockFunction = std::function<uint64_t()>;

// The steady clock in milliseconds.
uint64_t steady_clock_ms();

// A clock that moves only when told. Any thread may read or advance it.
class ManualClock {
 public:
  explicit ManualClock(uint64_t start_ms = 0) : now_(start_ms) {}

  // The function to hand to the window system; valid while this lives.
  ClockFunction function() {
    return [this] { return now_.load(); };
  }
  uint64_t now() const { return now_.load(); }
  // Moves the time forward and wakes every queue so due timers fire.
  void advance(uint64_t ms);

 private:
  std::atomic<uint64_t> now_;
};

}  // namespace kavel
