// The window system's lifetime, the per-thread queues and the message loop:
// posting, sending, getting and dispatching messages, and timers.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/window_system_state.h"
#include "platform/renderer.h"

namespace kavel {

namespace detail {

namespace {
// The State is stored with release and read with acquire, so a thread that sees a non-null State
// also sees it fully set up. Null means no window system lives.
std::atomic<State*> g_state{nullptr};

std::unique_ptr<Queue> make_queue() {
  // The queue belongs to the thread that creates it. Its wake descriptor is a non-blocking eventfd
  // counter; when that cannot be made, no queue is returned.
  auto queue = std::make_unique<Queue>();
  queue->thread = std::this_thread::get_id();
  queue->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (queue->wake_fd < 0) return nullptr;
  return queue;
}

// Waits until the queue is woken or the timeout passes; on the main thread
// the renderer waits instead, so the user's input is taken meanwhile.
void wait_for_wake(State* s, Queue* queue, int timeout_ms, bool renderer_input) {
  // Only the main thread lets the renderer do the waiting, and only when asked; other threads poll
  // the eventfd. A timeout of -1 waits until woken, and an interrupted poll starts again with the
  // whole timeout.
  if (renderer_input && s->renderer != nullptr && s->on_main_thread()) {
    s->renderer->wait_for_input(queue->wake_fd, timeout_ms);
    return;
  }
  pollfd fd{queue->wake_fd, POLLIN, 0};
  while (poll(&fd, 1, timeout_ms) < 0 && errno == EINTR) {
  }
}

// Finds the timer due first, or null.
Timer* earliest_timer(Queue* queue) {
  Timer* first = nullptr;
  // Timers due in the same millisecond are ordered by `order`, which start_timer takes from a
  // rising counter, so they fire in the order they were started.
  for (Timer& timer : queue->timers) {
    if (first == nullptr || timer.due_ms < first->due_ms ||
        (timer.due_ms == first->due_ms && timer.order < first->order)) {
      first = &timer;
    }
  }
  return first;
}

// Takes the next posted message as `quit_mode` allows. Mutex held.
Next take_posted(Queue* queue, Msg* out, QuitMode quit_mode, bool* found) {
  *found = false;
  for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
    // Skip leaves WM_QUIT in the queue and takes a later message. Stop reports Quit without
    // removing it. Take removes it like any message. When nothing is taken, Message is returned
    // with `*found` false.
    if (it->msg == WM_QUIT) {
      if (quit_mode == QuitMode::Skip) continue;
      if (quit_mode == QuitMode::Stop) return Next::Quit;  // left for the outer loop
    }
    *out = *it;
    queue->posted.erase(it);
    *found = true;
    return out->msg == WM_QUIT ? Next::Quit : Next::Message;
  }
  return Next::Message;
}

// A WM_PAINT for a window of this queue that needs one. Mutex held.
bool take_paint(State* s, Queue* queue, Msg* out) {
  for (auto& [hwnd, window] : s->windows) {
    // Only visible windows of this queue are painted, and the flag is cleared as the message is
    // made, so one need yields one WM_PAINT.
    if (window->queue == queue && window->needs_paint && window->pos.visible) {
      window->needs_paint = false;
      *out = Msg{hwnd, WM_PAINT, 0, 0};
      return true;
    }
  }
  return false;
}
}  // namespace

State* state() { return g_state.load(std::memory_order_acquire); }

void Queue::wake() const {
  // Adds one to the eventfd counter, which keeps the descriptor readable until it is drained.
  uint64_t one = 1;
  ssize_t written = write(wake_fd, &one, sizeof one);
  (void)written;  // a full counter already wakes the thread
}

void Queue::drain() const {
  uint64_t count = 0;
  // Reading an eventfd returns its whole count and resets it to zero. Because the descriptor is
  // non-blocking, a read on an empty one just fails.
  ssize_t got = read(wake_fd, &count, sizeof count);
  (void)got;  // nothing to read is fine
}

Window* State::find(Hwnd hwnd) {
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.get();
}

Queue* State::queue_of_this_thread() {
  auto it = queues.find(std::this_thread::get_id());
  return it == queues.end() ? nullptr : it->second.get();
}

Queue* State::main_queue() {
  auto it = queues.find(main_thread);
  return it == queues.end() ? nullptr : it->second.get();
}

void State::mark_dirty(Hwnd hwnd) {
  // The dirty list holds each handle once. From another thread the main queue is woken so its loop
  // flushes the change, except when a renderer reports shows_changes_at_once as false.
  if (std::find(dirty.begin(), dirty.end(), hwnd) == dirty.end()) dirty.push_back(hwnd);
  if (!on_main_thread() && (renderer == nullptr || renderer->shows_changes_at_once())) {
    if (Queue* queue = main_queue()) queue->wake();
  }
}

Hwnd State::top_window_of(Hwnd hwnd) {
  Window* window = find(hwnd);
  // Climbs until it reaches a window whose parent is the desktop or the object window. If a parent
  // is not found, the last window reached is returned.
  while (window != nullptr && window->parent != HWND_DESKTOP && window->parent != HWND_OBJECT) {
    Window* parent = find(window->parent);
    if (parent == nullptr) break;
    window = parent;
  }
  return window == nullptr ? kNoWindow : window->hwnd;
}

void run_calls(State* s, Queue* queue) {
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard lock(s->mutex);
      if (queue->calls.empty()) return;
      call = std::move(queue->calls.front());
      queue->calls.pop_front();
    }
    // The call runs with the mutex released, so the procedure it runs can take the mutex itself.
    // Its result is stored under the lock.
    MResult result = call->run ? call->run() : 0;
    std::lock_guard lock(s->mutex);
    call->result = result;
    call->done = true;
    // A sender that has a queue is woken through it; one without a queue waits on done_cv.
    if (call->reply_queue != nullptr) {
      call->reply_queue->wake();
    } else {
      call->done_cv.notify_all();
    }
  }
}

void flush_changes(State* s) {
  std::vector<Hwnd> changed;
  {
    std::lock_guard lock(s->mutex);
    // The list is swapped out under the lock, so window_changed runs without the mutex held.
    changed.swap(s->dirty);
  }
  if (s->renderer == nullptr) return;
  for (Hwnd hwnd : changed) s->renderer->window_changed(hwnd);
}

Next next_message(State* s, Queue* queue, Msg* out, QuitMode quit_mode,
                  const std::function<bool()>& done, bool posted, bool block) {
  bool main = s->on_main_thread();
  for (;;) {
    // Draining first means a wake that arrives later in this pass stays pending and ends the wait
    // below at once.
    queue->drain();
    run_calls(s, queue);
    if (main) flush_changes(s);
    // Within each pass the priority is: sent calls, then the `done` test, then posted messages,
    // due timers and finally paints.
    if (done && done()) return Next::Done;
    int timeout_ms = -1;
    {
      std::lock_guard lock(s->mutex);
      // A call that arrived meanwhile is run before any posted message.
      if (!queue->calls.empty()) continue;
      if (posted) {
        bool found = false;
        Next next = take_posted(queue, out, quit_mode, &found);
        if (found || next == Next::Quit) return next;
        if (Timer* timer = earliest_timer(queue)) {
          uint64_t now = s->now();
          // With interval 100, due 1000 and now 1350, this returns one WM_TIMER and sets due to
          // 1100. The next three passes return ticks at once for 1100, 1200 and 1300, and the wait
          // after that lasts 50 ms.
          if (timer->due_ms <= now) {
            // Each missed interval counts: the progress clock counts ticks.
            timer->due_ms += timer->interval_ms;
            *out = Msg{timer->hwnd, WM_TIMER, timer->id, 0};
            return Next::Message;
          }
          // The wait ends when the earliest timer is due, capped at INT_MAX milliseconds.
          timeout_ms = static_cast<int>(std::min<uint64_t>(timer->due_ms - now, INT_MAX));
        }
        if (take_paint(s, queue, out)) return Next::Message;
      }
    }
    // With `block` false, as peek_msg passes it, Done is returned here instead of waiting.
    if (!block) return Next::Done;
    wait_for_wake(s, queue, timeout_ms, true);
  }
}

MResult call_proc(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
  State* s = state();
  if (s == nullptr) return 0;
  ProcPtr proc;
  {
    std::lock_guard lock(s->mutex);
    Window* window = s->find(hwnd);
    if (window == nullptr || window->queue == nullptr ||
        window->queue->thread != std::this_thread::get_id()) {
      return 0;
    }
    proc = window->proc;
  }
  // The procedure is copied under the lock and called without it. A window with no procedure gets
  // def_window_proc.
  if (proc) return (*proc)(hwnd, msg, mp1, mp2);
  return def_window_proc(hwnd, msg, mp1, mp2);
}

void run_on_main_thread(State* s, std::function<void()> task) {
  // On the main thread the task runs at once. Elsewhere it is queued as a call that nobody waits
  // for, and it is dropped when there is no main queue.
  if (s->on_main_thread()) {
    task();
    return;
  }
  auto call = std::make_shared<Call>();
  call->run = [task = std::move(task)] {
    task();
    return MResult{0};
  };
  std::lock_guard lock(s->mutex);
  if (Queue* queue = s->main_queue()) {
    queue->calls.push_back(std::move(call));
    queue->wake();
  }
}

}  // namespace detail

using detail::Next;
using detail::QuitMode;
using detail::state;

uint64_t steady_clock_ms() {
  using namespace std::chrono;
  // These are milliseconds of the steady clock, whose starting point is unspecified, so only
  // differences between them mean anything.
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ManualClock::advance(uint64_t ms) {
  // Waking every queue makes each waiting loop work out again how long its timers have left
  // against the new time.
  now_.fetch_add(ms);
  wake_all_queues();
}

WindowSystem::WindowSystem(Renderer* renderer, ClockFunction clock) {
  auto* s = new detail::State;
  // The constructing thread becomes the main thread, and its queue exists before the state is
  // published.
  s->main_thread = std::this_thread::get_id();
  s->clock = clock ? std::move(clock) : ClockFunction(steady_clock_ms);
  s->queues[s->main_thread] = detail::make_queue();
  detail::g_state.store(s, std::memory_order_release);
  set_renderer(renderer);
}

WindowSystem::~WindowSystem() {
  detail::State* s = state();
  // The main thread's windows get their WM_DESTROY; other threads have ended.
  std::vector<Hwnd> top;
  {
    std::lock_guard lock(s->mutex);
    detail::Queue* queue = s->main_queue();
    for (auto& [hwnd, window] : s->windows) {
      // Top windows are those whose parent is not a window in the map; their children go with
      // them.
      if (window->queue == queue && s->find(window->parent) == nullptr) top.push_back(hwnd);
    }
  }
  // Windows are destroyed in reverse of the map's order. The state is unpublished only afterwards,
  // so destroy_window still finds it.
  for (auto it = top.rbegin(); it != top.rend(); ++it) destroy_window(*it);
  detail::g_state.store(nullptr, std::memory_order_release);
  for (auto& [thread, queue] : s->queues) {
    if (queue && queue->wake_fd >= 0) close(queue->wake_fd);
  }
  delete s;
}

void WindowSystem::set_renderer(Renderer* renderer) {
  detail::State* s = state();
  std::lock_guard lock(s->mutex);
  s->renderer = renderer;
  if (renderer != nullptr) {
    // A null renderer keeps the desktop and border sizes that were set before.
    s->desktop = renderer->desktop_size();
    s->border = renderer->border_size();
  }
}

MessageQueue::MessageQueue() {
  detail::State* s = state();
  if (s == nullptr) return;
  auto queue = detail::make_queue();
  if (!queue) return;
  std::lock_guard lock(s->mutex);
  auto& slot = s->queues[std::this_thread::get_id()];
  // A thread that already has a queue keeps it. This object closes its own new eventfd and stays
  // not ok, so its destructor does nothing.
  if (slot) {
    close(queue->wake_fd);
    return;
  }
  slot = std::move(queue);
  ok_ = true;
}

MessageQueue::~MessageQueue() {
  if (!ok_) return;
  detail::State* s = state();
  if (s == nullptr) return;
  std::vector<Hwnd> mine;
  {
    std::lock_guard lock(s->mutex);
    detail::Queue* queue = s->queue_of_this_thread();
    for (auto& [hwnd, window] : s->windows) {
      if (window->queue == queue && s->find(window->parent) == nullptr) mine.push_back(hwnd);
    }
  }
  // The lock is not held here, because destroy_window sends the windows their WM_DESTROY.
  for (Hwnd hwnd : mine) destroy_window(hwnd);
  std::lock_guard lock(s->mutex);
  auto it = s->queues.find(std::this_thread::get_id());
  detail::Queue* queue = it->second.get();
  // Whoever still waits for a message to be run here gets 0.
  for (auto& call : queue->calls) {
    // Pending calls are marked done without being run, and each sender is woken.
    call->done = true;
    if (call->reply_queue != nullptr) {
      call->reply_queue->wake();
    } else {
      call->done_cv.notify_all();
    }
  }
  for (auto& [hwnd, window] : s->windows) {
    // Windows left behind lose their queue, so post_msg, send_msg and timers for them fail from
    // then on.
    if (window->queue == queue) window->queue = nullptr;
  }
  close(queue->wake_fd);
  s->queues.erase(it);
}

bool is_main_thread() {
  detail::State* s = state();
  return s != nullptr && s->on_main_thread();
}

bool screen_follows_changes() {
  detail::State* s = state();
  if (s == nullptr) return true;
  std::lock_guard lock(s->mutex);
  return s->renderer == nullptr || s->renderer->shows_changes_at_once();
}

bool post_msg(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
  detail::State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  detail::Window* window = s->find(hwnd);
  // A window whose thread has ended its queue takes no messages.
  if (window == nullptr || window->queue == nullptr) return false;
  window->queue->posted.push_back(Msg{hwnd, msg, mp1, mp2});
  window->queue->wake();
  return true;
}

MResult send_msg(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
  detail::State* s = state();
  if (s == nullptr) return 0;
  auto call = std::make_shared<detail::Call>();
  detail::Queue* mine = nullptr;
  {
    std::lock_guard lock(s->mutex);
    detail::Window* window = s->find(hwnd);
    if (window == nullptr || window->queue == nullptr) return 0;
    // A window on another thread gets the call through its queue; on this thread the procedure is
    // called directly.
    if (window->queue->thread != std::this_thread::get_id()) {
      mine = s->queue_of_this_thread();
      call->reply_queue = mine;
      call->run = [hwnd, msg, mp1, mp2] { return detail::call_proc(hwnd, msg, mp1, mp2); };
      window->queue->calls.push_back(call);
      window->queue->wake();
    } else {
      call.reset();
    }
  }
  if (!call) return detail::call_proc(hwnd, msg, mp1, mp2);
  // A thread without a queue cannot run calls sent to it, so it simply blocks on done_cv.
  if (mine == nullptr) {
    std::unique_lock lock(s->mutex);
    call->done_cv.wait(lock, [&] { return call->done; });
    return call->result;
  }
  // While we wait, whatever is sent to us runs, so a send back cannot deadlock.
  for (;;) {
    mine->drain();
    detail::run_calls(s, mine);
    {
      std::lock_guard lock(s->mutex);
      if (call->done) return call->result;
      if (!mine->calls.empty()) continue;
    }
    pollfd fd{mine->wake_fd, POLLIN, 0};
    // The wait is on this thread's own wake descriptor, which run_calls on the other thread
    // signals through reply_queue.
    while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
  }
}

bool get_msg(Msg* out) {
  detail::State* s = state();
  if (s == nullptr) return false;
  detail::Queue* queue;
  {
    std::lock_guard lock(s->mutex);
    queue = s->queue_of_this_thread();
  }
  // A thread with no queue gets WM_QUIT and false at once.
  if (queue == nullptr) {
    *out = Msg{kNoWindow, WM_QUIT, 0, 0};
    return false;
  }
  // QuitMode::Take removes a WM_QUIT, which then makes get_msg return false.
  return detail::next_message(s, queue, out, QuitMode::Take, {}) == Next::Message;
}

bool peek_msg(Msg* out) {
  detail::State* s = state();
  if (s == nullptr) return false;
  detail::Queue* queue;
  {
    std::lock_guard lock(s->mutex);
    queue = s->queue_of_this_thread();
  }
  if (queue == nullptr) return false;
  // Stop leaves a WM_QUIT queued for get_msg, and peek_msg never waits.
  return detail::next_message(s, queue, out, QuitMode::Stop, {}, true, false) == Next::Message;
}

MResult dispatch_msg(const Msg& msg) {
  return detail::call_proc(msg.hwnd, msg.msg, msg.mp1, msg.mp2);
}

bool run_until(const std::function<bool()>& done) {
  detail::State* s = state();
  if (s == nullptr) return false;
  detail::Queue* queue;
  {
    std::lock_guard lock(s->mutex);
    queue = s->queue_of_this_thread();
  }
  if (queue == nullptr) return false;
  for (;;) {
    Msg msg;
    // Messages are dispatched until `done` holds (true) or a WM_QUIT is next (false, with the
    // WM_QUIT left queued for an outer loop).
    Next next = detail::next_message(s, queue, &msg, QuitMode::Stop, done);
    if (next == Next::Done) return true;
    if (next == Next::Quit) return false;
    dispatch_msg(msg);
  }
}

bool start_timer(Hwnd hwnd, uint16_t id, uint32_t interval_ms) {
  detail::State* s = state();
  // An interval of zero is refused.
  if (s == nullptr || interval_ms == 0) return false;
  std::lock_guard lock(s->mutex);
  detail::Window* window = s->find(hwnd);
  if (window == nullptr || window->queue == nullptr) return false;
  auto& timers = window->queue->timers;
  // Starting an existing hwnd and id pair again replaces that timer. The first tick is due one
  // interval from now.
  std::erase_if(timers, [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  timers.push_back(detail::Timer{hwnd, id, interval_ms, s->now() + interval_ms,
                                 s->next_timer_order++});
  window->queue->wake();
  return true;
}

bool stop_timer(Hwnd hwnd, uint16_t id) {
  detail::State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  detail::Window* window = s->find(hwnd);
  if (window == nullptr || window->queue == nullptr) return false;
  // True only when a timer was actually removed.
  return std::erase_if(window->queue->timers, [&](const detail::Timer& t) {
           return t.hwnd == hwnd && t.id == id;
         }) > 0;
}

void wake_all_queues() {
  detail::State* s = state();
  if (s == nullptr) return;
  std::lock_guard lock(s->mutex);
  // Every queue is woken, idle ones included.
  for (auto& [thread, queue] : s->queues) queue->wake();
}

}  // namespace kavel
