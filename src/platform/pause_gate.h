// The pause gate: how the main thread holds the worker still while it asks
// the user whether to cancel. Threads cannot be suspended safely here, so the
// worker stops at its next check instead (where it tests whether a cancel was
// requested), waits while the gate is closed, and goes on when it opens. The
// worker holds no lock of ours while it waits, and the main thread never sends
// to the worker, so the two cannot wait for each other.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kavel {

// What opening a gate that was not closed answers.
constexpr uint32_t kGateNotClosed = 90;

class PauseGate {
 public:
  // Closes the gate: a thread that checks it from now on waits.
  void close();
  // Opens the gate and releases the waiting thread. Returns 0, or
  // kGateNotClosed when the gate was open.
  uint32_t open();
  // Returns at once while the gate is open; waits while it is closed.
  void check();

  bool is_closed() const;
  // How many threads wait at the gate now.
  int waiting() const;
  // Blocks until at least one thread waits at the gate (for tests).
  void wait_until_holding() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool closed_ = false;
  int waiting_ = 0;
};

}  // namespace kavel
