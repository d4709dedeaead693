// Windows and their message queues: the core of our window system.
//
// A window belongs to the thread that created it, and its procedure runs only
// on that thread. Each thread that owns windows has one message queue. post_msg
// puts a message in the owner's queue and never blocks; send_msg runs the
// procedure at once on the owner's own thread, and from another thread blocks
// the sender until the owner has run it. A thread runs messages sent to it
// inside get_msg, inside every nested loop (message boxes, modal dialogs) and
// while it waits in a send of its own, so two threads sending to each other
// cannot deadlock. Timers arrive as WM_TIMER through the queue's wait deadline.
//
// The process has one WindowSystem at a time, created by the main thread (the
// program entry, or a test). While it lives the free functions below act on
// it; destroying it destroys every window, so a test starts afresh with a new
// one. The renderer, if any, is driven from the main thread only: it meets the
// loop where the main thread waits (see platform/renderer.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "platform/message.h"

namespace kavel {

class Renderer;

// A window procedure: handles one message and returns its result.
using WindowProc = std::function<MResult(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2)>;

// Window styles.
enum : uint32_t {
  WS_VISIBLE = 0x80000000,
  WS_DISABLED = 0x40000000,
  WS_MAXIMIZED = 0x00800000,
};

// Frame creation flags: the parts a frame window has.
enum : uint32_t {
  FCF_TITLEBAR = 0x0001,
  FCF_SYSMENU = 0x0002,
  FCF_MENU = 0x0004,
  FCF_SIZEBORDER = 0x0008,
  FCF_MINBUTTON = 0x0010,
  FCF_MAXBUTTON = 0x0020,
  FCF_DLGBORDER = 0x0040,
  FCF_ICON = 0x0080,
  FCF_ACCELTABLE = 0x0100,
  FCF_TASKLIST = 0x0200,
  FCF_STANDARD = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                 FCF_MAXBUTTON | FCF_ICON | FCF_ACCELTABLE | FCF_TASKLIST,
};

// Ids of a frame window's parts, for window_from_id.
enum : uint16_t {
  FID_SYSMENU = 0xFF01,
  FID_MENU = 0xFF02,
  FID_CLIENT = 0xFF03,
};

// Which related window query_window returns.
enum class Relation { QW_PARENT, QW_OWNER };
constexpr Relation QW_PARENT = Relation::QW_PARENT;
constexpr Relation QW_OWNER = Relation::QW_OWNER;

// What a window is. Renderers draw each kind their own way.
enum class WindowKind : uint8_t {
  Desktop,
  Object,       // invisible; receives messages only
  Frame,        // a top-level window with title bar, menus, client
  Client,       // the program's area inside a frame
  Dialog,       // a dialog's frame; its children are controls
  StaticText,
  GroupBox,
  PushButton,
  EntryField,
  ListBox,
  ComboBox,     // a drop-down list: an entry line showing the selected item
  FilledRect,   // a static filled rectangle; a placeholder programs paint over
  Menu,         // a system menu or a menu bar (see platform/menu.h)
};

// Positions and sizes are in dialog units (a character cell is 4 wide and 8
// high), with the origin at the lower left of the parent window.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
};
struct Size {
  int32_t cx = 0;
  int32_t cy = 0;
};
// A rectangle; right and top are exclusive.
struct Rect {
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  int32_t top = 0;
  bool operator==(const Rect&) const = default;
};
// A window's place within its parent and whether it shows.
struct WindowPos {
  int32_t x = 0;
  int32_t y = 0;
  int32_t cx = 0;
  int32_t cy = 0;
  bool visible = false;
};

// set_window_pos flags.
enum : uint32_t {
  SWP_SIZE = 0x0001,
  SWP_MOVE = 0x0002,
  SWP_SHOW = 0x0008,
  SWP_HIDE = 0x0010,
  SWP_MAXIMIZE = 0x0800,
};

// The process's window system. The thread that creates it is the main thread
// and gets its message queue here. The renderer (may be null: no screen, and
// message boxes then answer MBID_ERROR) must outlive it. The clock gives the
// time timers run on; none means the steady clock.
class WindowSystem {
 public:
  explicit WindowSystem(Renderer* renderer = nullptr, ClockFunction clock = {});
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // Replaces the renderer; main thread only. Null leaves no screen.
  void set_renderer(Renderer* renderer);
};

// A message queue for a thread other than the main thread (the worker). Create
// it on that thread before the thread makes windows; destroying it destroys the
// thread's windows and completes any message still being sent to them with 0.
class MessageQueue {
 public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // False when no window system exists or this thread already has a queue.
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// True on the thread that created the window system.
bool is_main_thread();

// Whether the screen shows a change as soon as it is made (the renderer's
// shows_changes_at_once); false when nobody watches it, as in an unattended
// run. A thread that reports progress then need not send repaints across:
// the next picture, if one is ever drawn, shows the latest state.
bool screen_follows_changes();

// What create_window makes. The window belongs to the calling thread, which
// needs a message queue.
struct WindowSpec {
  Hwnd parent = HWND_DESKTOP;
  Hwnd owner = kNoWindow;
  WindowKind kind = WindowKind::Object;
  WindowProc proc;       // none: def_window_proc
  std::string text;
  uint16_t id = 0;
  uint32_t style = 0;    // WS_*
  WindowPos pos;         // pos.visible is taken from WS_VISIBLE
};

// Creates a window and sends it WM_CREATE. Returns its handle, or kNoWindow when
// the thread has no queue, the parent is not a window, or WM_CREATE refused.
Hwnd create_window(const WindowSpec& spec);

// Creates a frame window with a client window that runs `client_proc`: the
// program's main window. `frame_flags` are FCF_*; with FCF_SYSMENU it gets the
// standard system menu. WS_MAXIMIZED in `style` makes it fill the desktop.
// The client receives WM_CREATE, WM_CLOSE (forwarded by the frame) and menu
// commands. Returns the frame (and the client through `client`), or kNoWindow.
Hwnd create_std_window(Hwnd parent, uint32_t style, uint32_t frame_flags,
                       WindowProc client_proc, std::string_view title, uint16_t id,
                       Hwnd* client);

// Destroys a window and its children: WM_DESTROY goes to the window, then to
// each child, and the handles stop being windows. The top-level windows it
// (or a child) owns go with it, as a dialog goes with the window that opened
// it. Only the owning thread may destroy a window; false otherwise or for none.
bool destroy_window(Hwnd hwnd);
// True while `hwnd` is a live window (or the desktop).
bool is_window(Hwnd hwnd);
// The kind of window, or Object for none.
WindowKind window_kind(Hwnd hwnd);

// Puts a message in the queue of the window's thread and returns at once.
// False when the window is gone or its thread has no queue any more.
bool post_msg(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2);
// Runs the window's procedure with the message and returns its result. On the
// owning thread it is a plain call; from another thread the caller blocks until
// the owner has run it, meanwhile running messages sent to itself. Returns 0
// when the window is gone (or goes before its thread gets to it).
MResult send_msg(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2);
// Waits for the next message of the calling thread's queue and stores it in
// `out`. Messages sent to the thread are run while it waits. Returns false when
// the message is WM_QUIT (or the thread has no queue), true otherwise.
bool get_msg(Msg* out);
// Takes the next message without waiting (sent messages run first). False
// when none is ready or the next is WM_QUIT, which stays in the queue.
bool peek_msg(Msg* out);
// Runs the procedure of the message's window (calling thread's windows only)
// and returns its result; 0 for a window that is gone.
MResult dispatch_msg(const Msg& msg);
// What a window does with a message its procedure does not handle: WM_CLOSE
// posts WM_QUIT; WM_SYSCOMMAND SC_CLOSE posts WM_CLOSE; WM_PAINT validates.
MResult def_window_proc(Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2);

// Starts (or restarts) timer `id` of a window: WM_TIMER with mp1 = id arrives
// every `interval_ms` by the window system's clock, missed intervals each
// counted. False when the window is gone or the interval is 0.
bool start_timer(Hwnd hwnd, uint16_t id, uint32_t interval_ms);
// Stops a timer; false when there was none.
bool stop_timer(Hwnd hwnd, uint16_t id);

// Window texts: a frame's or dialog's title, a control's text. Any thread.
bool set_window_text(Hwnd hwnd, std::string_view text);
// Copies the text into `buffer` (at most size - 1 characters, NUL-terminated)
// and returns how many characters were copied; 0 for a window that is gone.
size_t query_window_text(Hwnd hwnd, char* buffer, size_t size);
// The whole text, or "" for a window that is gone.
std::string window_text(Hwnd hwnd);

// Enables or disables a window for user input. Any thread.
bool enable_window(Hwnd hwnd, bool enable);
bool is_window_enabled(Hwnd hwnd);
// Shows or hides a window. Showing makes it need painting (WM_PAINT).
bool show_window(Hwnd hwnd, bool show);
// True when the window and all its parents show.
bool is_window_visible(Hwnd hwnd);

// Gives the input focus to a window; false when it cannot take it.
bool set_focus(Hwnd hwnd);
// The window with the focus, or kNoWindow.
Hwnd query_focus();

// The parent or owner of a window; kNoWindow for none.
Hwnd query_window(Hwnd hwnd, Relation relation);
// The child of `parent` with that id (FID_* for a frame's parts), or kNoWindow.
Hwnd window_from_id(Hwnd parent, uint16_t id);
// A window's id (0 for none).
uint16_t query_window_id(Hwnd hwnd);

// The window's rectangle in its own coordinates: 0, 0, width, height.
// HWND_DESKTOP gives the desktop the renderer reports.
Rect query_window_rect(Hwnd hwnd);
// The window's position and size within its parent.
WindowPos query_window_pos(Hwnd hwnd);
// Moves, sizes, shows or hides a window as `flags` (SWP_*) say.
bool set_window_pos(Hwnd hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);

// A word the program keeps with a window (its instance data).
bool set_window_data(Hwnd hwnd, uintptr_t data);
uintptr_t query_window_data(Hwnd hwnd);

// Runs the calling thread's loop, dispatching messages, until `done` returns
// true (checked after each message and whenever the thread wakes) or WM_QUIT
// arrives (left in the queue). Returns true when `done` became true. Another
// thread that makes `done` true must wake the queue (a post, or
// wake_all_queues). For tests and for waits that must keep the screen alive.
bool run_until(const std::function<bool()>& done);

// Wakes every queue so it re-reads the clock; a manual clock calls it.
void wake_all_queues();

// The renderer's desktop changed size (a terminal was resized); main thread.
// The desktop takes the renderer's new size; maximized windows fill it again
// with their clients, and every other top-level window keeps its place
// relative to the desktop's middle, so a centred dialog stays centred.
// Visible windows with procedures are repainted.
void desktop_resized();

}  // namespace kavel
