// The monotonic condition variable. See steady_condition.h.
#include "platform/steady_condition.h"

#include <cerrno>

namespace kavel {

// The clock is chosen through the attributes before the condition is initialised; the attributes
// are needed only for that call, so they are destroyed at once.
SteadyCondition::SteadyCondition() {
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&condition_, &attributes);
  pthread_condattr_destroy(&attributes);
}

SteadyCondition::~SteadyCondition() { pthread_cond_destroy(&condition_); }

void SteadyCondition::notify_all() { pthread_cond_broadcast(&condition_); }

// Splits the milliseconds into seconds and nanoseconds and carries any overflow. Example: now 5 s
// 900000000 ns, timeout 1250 → 6 s, then 900000000 + 250000000 = 1150000000 ns, carried to 7 s
// 150000000 ns.
timespec SteadyCondition::deadline_after(int timeout_ms) {
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += long(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

// The deadline has to be on the monotonic clock, as deadline_after makes it. Every result but
// ETIMEDOUT counts as true, spurious wakeups included; wait_for rechecks its predicate anyway.
bool SteadyCondition::wait_until(std::unique_lock<std::mutex>& lock, const timespec& deadline) {
  return pthread_cond_timedwait(&condition_, lock.mutex()->native_handle(), &deadline) != ETIMEDOUT;
}

}  // namespace kavel
