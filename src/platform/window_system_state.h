// The window system's state, shared by the platform's own files only. One
// mutex guards all of it; it is held for short copies and updates and never
// while a procedure or the renderer runs, so neither can deadlock on it.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/accelerator.h"
#include "platform/clock.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace kavel {
class Renderer;
}

namespace kavel::detail {

struct Queue;

// Work handed to a thread: a message sent to one of its windows, or a task
// for the main thread (open a box, ring an alarm). The sender waits on its own
// queue's wake descriptor, or on `done_cv` when it has no queue.
struct Call {
  std::function<MResult()> run;
  MResult result = 0;
  bool done = false;
  Queue* reply_queue = nullptr;
  std::condition_variable done_cv;
};

struct Timer {
  Hwnd hwnd = kNoWindow;
  uint16_t id = 0;
  uint32_t interval_ms = 0;
  uint64_t due_ms = 0;
  uint64_t order = 0;  // start order: breaks ties between timers due together
};

// A thread's message queue.
struct Queue {
  std::thread::id thread;
  int wake_fd = -1;  // eventfd; written to wake the thread
  std::deque<Msg> posted;
  std::deque<std::shared_ptr<Call>> calls;
  std::vector<Timer> timers;

  // Makes the thread's wait return. Never blocks.
  void wake() const;
  // Resets the wake descriptor after a wait.
  void drain() const;
};

using ProcPtr = std::shared_ptr<const WindowProc>;

struct Window {
  Hwnd hwnd = kNoWindow;
  WindowKind kind = WindowKind::Object;
  Hwnd parent = kNoWindow;
  Hwnd owner = kNoWindow;
  uint16_t id = 0;
  std::string text;
  ProcPtr proc;                 // null: def_window_proc
  Queue* queue = nullptr;       // the owning thread's queue
  uint32_t style = 0;
  uint32_t frame_flags = 0;
  uint32_t control_flags = 0;
  std::string font;
  WindowPos pos;
  bool enabled = true;
  bool maximized = false;
  bool needs_paint = false;
  uintptr_t data = 0;
  std::vector<Hwnd> children;
  // A top-level window: the control inside it that had the focus last.
  Hwnd last_focus = kNoWindow;
  // Control model.
  std::vector<std::string> items;
  int32_t selection = -1;
  int32_t text_limit = 0;
  std::vector<MenuItem> menu;
  std::vector<Accelerator> accelerators;
  // Dialogs.
  bool is_dialog = false;
  bool dismissed = false;
  uint32_t result = 0;
};

struct Box : std::enable_shared_from_this<Box> {
  MessageBoxView view;
  bool shown = false;      // the renderer was told
  bool answered = false;
  uint32_t result = MBID_ERROR;
  Hwnd held = kNoWindow;   // the top window whose input the box holds
  Queue* caller = nullptr;
  std::condition_variable answered_cv;
};

struct State {
  std::mutex mutex;
  std::thread::id main_thread;
  Renderer* renderer = nullptr;
  ClockFunction clock;
  Size desktop{320, 200};
  Size border{1, 1};
  std::map<Hwnd, std::unique_ptr<Window>> windows;
  std::map<std::thread::id, std::unique_ptr<Queue>> queues;
  std::vector<Hwnd> top_level;  // bottom first
  Hwnd next_hwnd = 16;
  Hwnd focus = kNoWindow;
  std::vector<Hwnd> dirty;      // changes the renderer has not heard of
  std::vector<std::shared_ptr<Box>> boxes;
  uint32_t next_box = 1;
  std::map<Hwnd, int> held;     // top windows whose input a box or modal dialog holds
  uint64_t next_timer_order = 0;

  // Lookups; call with the mutex held.
  Window* find(Hwnd hwnd);
  Queue* queue_of_this_thread();
  Queue* main_queue();
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
  uint64_t now() const { return clock(); }
  // Notes a change for the renderer and wakes the main thread if need be.
  void mark_dirty(Hwnd hwnd);
  // The top-level window (child of the desktop) that holds `hwnd`.
  Hwnd top_window_of(Hwnd hwnd);
  // Gives the focus to `hwnd` and remembers it as its top window's.
  void focus_on(Hwnd hwnd);
  // The focus went with a window that hid, went or was disabled: it returns
  // to the control that had it last in the dialog now on top, else to that
  // dialog's first control that takes it.
  void refocus();
};

// Whether a window is a control that can take the focus (see can_take_focus).
// Mutex held.
bool takes_focus(const Window* window);

// The current window system's state, or null.
State* state();

// How a loop treats WM_QUIT.
enum class QuitMode { Take, Stop, Skip };
enum class Next { Message, Quit, Done };

// The loop's heart: waits for the next message of `queue`, running sent work
// meanwhile; returns Done as soon as `done` (if any) holds. With `posted`
// false only sent work runs (and on the main thread the renderer takes input).
// With `block` false it returns Done instead of waiting.
Next next_message(State* s, Queue* queue, Msg* out, QuitMode quit_mode,
                  const std::function<bool()>& done, bool posted = true, bool block = true);
// Runs every pending call of the calling thread's queue.
void run_calls(State* s, Queue* queue);
// Tells the renderer what changed; main thread only.
void flush_changes(State* s);
// Runs the procedure of a window of the calling thread.
MResult call_proc(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2);
// Hands a task to the main thread, which runs it in its loop.
void run_on_main_thread(State* s, std::function<void()> task);

// Copies `text` into a caller's buffer, cut to fit, always NUL-terminated.
// Returns the characters copied.
inline size_t copy_text(const std::string& text, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

}  // namespace kavel::detail
