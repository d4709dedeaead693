// A thread whose end can be waited for without stopping the waiter's own
// queue. The main thread waits for the worker at shutdown; if the worker is
// still finishing (it may send to a dialog or show a box), the main thread
// must keep running what is sent to it, or both would wait for ever.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace kavel {

class Thread {
 public:
  Thread() = default;
  ~Thread();  // waits for the thread, as wait() does
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `body` on a new thread; false when one runs already or it cannot start.
  bool start(std::function<void()> body);
  // Waits until the thread has ended. Meanwhile the caller runs messages sent
  // to its queue, and on the main thread the renderer keeps taking input (so a
  // box the ending thread shows can be answered); posted messages wait.
  void wait();
  bool running() const { return started_ && !ended_.load(); }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::thread thread_;
  bool started_ = false;
  std::atomic<bool> ended_{false};
};

}  // namespace kavel
