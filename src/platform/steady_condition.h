// A condition variable whose timed waits run on the monotonic clock, so that
// setting the system clock neither shortens nor stretches them.
// std::condition_variable::wait_for does the same, but through
// pthread_cond_clockwait, which glibc has only since 2.30: a stub that asks
// for it does not even start on older systems. Here the clock is chosen once,
// when the condition is made, which every glibc we run on knows.
#pragma once

#include <pthread.h>
#include <time.h>

#include <mutex>

namespace kavel {

class SteadyCondition {
 public:
  SteadyCondition();
  ~SteadyCondition();
  SteadyCondition(const SteadyCondition&) = delete;
  SteadyCondition& operator=(const SteadyCondition&) = delete;

  void notify_all();

  // Waits, with `lock` held on entry and on return, until `ready()` holds or
  // `timeout_ms` have passed. Returns ready().
  template <class Predicate>
  bool wait_for(std::unique_lock<std::mutex>& lock, int timeout_ms, Predicate ready) {
    const timespec deadline = deadline_after(timeout_ms);
    while (!ready()) {
      if (!wait_until(lock, deadline)) return ready();
    }
    return true;
  }

 private:
  static timespec deadline_after(int timeout_ms);
  // False once the deadline has passed.
  bool wait_until(std::unique_lock<std::mutex>& lock, const timespec& deadline);

  pthread_cond_t condition_;
};

}  // namespace kavel
