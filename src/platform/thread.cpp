// A thread whose end the main thread can wait for while its queue runs.
#include "platform/thread.h"

#include "platform/window.h"
#include "platform/window_system_state.h"

namespace kavel {

Thread::~Thread() { wait(); }

bool Thread::start(std::function<void()> body) {
  // A thread that has ended but was never joined may be started again. It is joined first, because
  // assigning to a joinable std::thread would terminate the program.
  if (started_ && !ended_.load()) return false;
  if (thread_.joinable()) thread_.join();
  ended_.store(false);
  try {
    // ended_ is set only after body returns. Every queue is then woken, so a thread blocked in
    // wait() rechecks ended_.
    thread_ = std::thread([this, body = std::move(body)] {
      body();
      ended_.store(true);
      wake_all_queues();
    });
  } catch (const std::system_error&) {
    return false;
  }
  started_ = true;
  return true;
}

void Thread::wait() {
  // A thread that was never started, or was already joined, returns at once.
  if (!thread_.joinable()) return;
  detail::State* s = detail::state();
  detail::Queue* queue = nullptr;
  if (s != nullptr) {
    std::lock_guard lock(s->mutex);
    queue = s->queue_of_this_thread();
  }
  // With no queue for the calling thread, the join simply blocks. With one, the queue is served
  // until ended_ holds, so the join that follows is short.
  if (queue != nullptr) {
    Msg unused;
    detail::next_message(s, queue, &unused, detail::QuitMode::Skip,
                         [this] { return ended_.load(); }, false);
  }
  thread_.join();
}

}  // namespace kavel
