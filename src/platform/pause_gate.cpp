// The pause gate that holds the worker at its next check.
#include "platform/pause_gate.h"

namespace kavel {

void PauseGate::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

uint32_t PauseGate::open() {
  std::lock_guard lock(mutex_);
  if (!closed_) return kGateNotClosed;
  closed_ = false;
  changed_.notify_all();
  return 0;
}

void PauseGate::check() {
  std::unique_lock lock(mutex_);
  if (!closed_) return;
  ++waiting_;
  // The same condition variable serves both sides: this notify wakes wait_until_holding, and
  // open's notify_all wakes this wait.
  changed_.notify_all();
  // The predicate rechecks closed_, so a spurious wakeup or another thread's notify does not
  // release the worker while the gate stays closed.
  changed_.wait(lock, [this] { return !closed_; });
  --waiting_;
}

bool PauseGate::is_closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

int PauseGate::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void PauseGate::wait_until_holding() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_ > 0; });
}

}  // namespace kavel
