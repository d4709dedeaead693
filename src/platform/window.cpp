// Windows: creation and destruction, the default procedure, and the window
// model that any thread may read or change (texts, enabling, visibility,
// position, focus, relations).
#include "platform/window.h"

#include <algorithm>
#include <cstring>

#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/window_system_state.h"
#include "platform/window_view.h"
#include "platform/renderer.h"

namespace kavel {

using detail::state;
using detail::State;
using detail::Window;
using detail::copy_text;

namespace {

// These two handles are accepted as parents and in queries without any lookup in the window map.
bool is_pseudo_window(Hwnd hwnd) { return hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT; }

// The text a window shows; a combo box shows its selected item. Mutex held.
std::string shown_text(const Window& window) {
  // A selection of -1, or one past the last item, falls back to the window's own text.
  if (window.kind == WindowKind::ComboBox && window.selection >= 0 &&
      window.selection < static_cast<int32_t>(window.items.size())) {
    return window.items[window.selection];
  }
  return window.text;
}

// A frame passes closing and commands on to its client.
MResult frame_proc(Hwnd frame, uint32_t msg, MParam mp1, MParam mp2) {
  // window_from_id and send_msg both lock the mutex, so frame_proc must be called without it held.
  // On a frame that has no client, WM_CLOSE goes to def_window_proc, which posts WM_QUIT.
  Hwnd client = window_from_id(frame, FID_CLIENT);
  if (client != kNoWindow &&
      (msg == WM_CLOSE || msg == WM_COMMAND || msg == WM_INITMENU || msg == WM_INTERRUPT)) {
    return send_msg(client, msg, mp1, mp2);
  }
  return def_window_proc(frame, msg, mp1, mp2);
}

// Collects a window and everything below it, the window first, then the
// top-level windows that any of them owns (a dialog goes with the window
// that opened it), with theirs. Mutex held.
void collect_subtree(State* s, Hwnd hwnd, std::vector<Hwnd>* out) {
  Window* window = s->find(hwnd);
  // The check for a handle already in `out` keeps a window reached twice, as a child and as an
  // owned window, from being listed and destroyed twice.
  if (window == nullptr || std::find(out->begin(), out->end(), hwnd) != out->end()) return;
  out->push_back(hwnd);
  for (Hwnd child : window->children) collect_subtree(s, child, out);
}

// The loop runs by index because collect_subtree appends to `out` while it runs, and windows added
// later still get their owned windows looked up. Only owned windows on the same queue as hwnd are
// taken, and hwnd must exist.
void collect_doomed(State* s, Hwnd hwnd, std::vector<Hwnd>* out) {
  collect_subtree(s, hwnd, out);
  for (size_t i = 0; i < out->size(); ++i) {
    for (Hwnd top : s->top_level) {
      Window* owned = s->find(top);
      if (owned != nullptr && owned->owner == (*out)[i] && owned->queue == s->find(hwnd)->queue) {
        collect_subtree(s, top, out);
      }
    }
  }
}

// A window handle as a caller may use it; null for none. Mutex held.
Window* writable(State* s, Hwnd hwnd) { return s->find(hwnd); }

}  // namespace

namespace detail {

// Only enabled push buttons, entry fields, list boxes and combo boxes take focus. A null window
// gives false, so the result of find can be passed in directly.
bool takes_focus(const Window* window) {
  if (window == nullptr || !window->enabled) return false;
  switch (window->kind) {
    case WindowKind::PushButton:
    case WindowKind::EntryField:
    case WindowKind::ListBox:
    case WindowKind::ComboBox:
      break;
    default:
      return false;
  }
  // A control shows when its own flag says so and it has a size.
  return window->pos.visible && window->pos.cx > 0 && window->pos.cy > 0;
}

// Mutex held. The old and the new focus are both marked dirty, so each one is redrawn. The top
// window records the control as last_focus, which refocus tries first, unless the top window
// itself receives focus.
void State::focus_on(Hwnd hwnd) {
  if (focus != kNoWindow) mark_dirty(focus);
  focus = hwnd;
  if (hwnd == kNoWindow) return;
  mark_dirty(hwnd);
  if (Window* top = find(top_window_of(hwnd)); top != nullptr && top->hwnd != hwnd) {
    top->last_focus = hwnd;
  }
}

// Mutex held. The walk starts at the end of top_level, where show_window puts the window shown
// last. Only the topmost visible dialog is tried. If neither its last_focus nor any of its
// children can take focus, focus stays kNoWindow: lower dialogs are not tried.
void State::refocus() {
  focus = kNoWindow;
  for (auto it = top_level.rbegin(); it != top_level.rend(); ++it) {
    Window* dialog = find(*it);
    if (dialog == nullptr || dialog->kind != WindowKind::Dialog || !dialog->pos.visible) continue;
    Window* last = find(dialog->last_focus);
    if (last != nullptr && top_window_of(last->hwnd) == dialog->hwnd && takes_focus(last)) {
      focus_on(last->hwnd);
      return;
    }
    for (Hwnd child : dialog->children) {
      if (takes_focus(find(child))) {
        focus_on(child);
        return;
      }
    }
    return;
  }
}

}  // namespace detail

// The window is built and registered under the lock. WM_CREATE is sent only after the lock is
// released, because the procedure may call functions that lock the mutex themselves. A nonzero
// result destroys the window again and returns kNoWindow.
Hwnd create_window(const WindowSpec& spec) {
  State* s = state();
  if (s == nullptr) return kNoWindow;
  Hwnd hwnd;
  {
    std::lock_guard lock(s->mutex);
    detail::Queue* queue = s->queue_of_this_thread();
    // A thread without a queue cannot own windows. The new window belongs to the caller's queue,
    // so only this thread can later destroy it.
    if (queue == nullptr) return kNoWindow;
    Window* parent = is_pseudo_window(spec.parent) ? nullptr : s->find(spec.parent);
    if (!is_pseudo_window(spec.parent) && parent == nullptr) return kNoWindow;
    auto window = std::make_unique<Window>();
    // Handles come from a counter that only increases.
    hwnd = s->next_hwnd++;
    window->hwnd = hwnd;
    window->kind = spec.kind;
    window->parent = spec.parent;
    window->owner = spec.owner;
    window->id = spec.id;
    window->text = spec.text;
    if (spec.proc) window->proc = std::make_shared<const WindowProc>(spec.proc);
    window->queue = queue;
    window->style = spec.style;
    window->pos = spec.pos;
    // A window under HWND_OBJECT never shows, whatever its style says.
    window->pos.visible = (spec.style & WS_VISIBLE) != 0 && spec.parent != HWND_OBJECT;
    window->enabled = (spec.style & WS_DISABLED) == 0;
    window->needs_paint = window->pos.visible && window->proc != nullptr;
    // A limit of 0 on other kinds does no harm, because set_window_text applies the limit to entry
    // fields only.
    window->text_limit = spec.kind == WindowKind::EntryField ? kDefaultTextLimit : 0;
    // A maximized style fills the desktop only for top-level windows; a child keeps spec.pos.
    if ((spec.style & WS_MAXIMIZED) != 0 && spec.parent == HWND_DESKTOP) {
      window->maximized = true;
      window->pos.x = window->pos.y = 0;
      window->pos.cx = s->desktop.cx;
      window->pos.cy = s->desktop.cy;
    }
    // A window under HWND_OBJECT goes into neither list and is reachable only through the window
    // map.
    if (parent != nullptr) {
      parent->children.push_back(hwnd);
    } else if (spec.parent == HWND_DESKTOP) {
      s->top_level.push_back(hwnd);
    }
    s->windows[hwnd] = std::move(window);
    s->mark_dirty(hwnd);
  }
  if (spec.proc && spec.proc(hwnd, WM_CREATE, 0, 0) != 0) {
    destroy_window(hwnd);
    return kNoWindow;
  }
  return hwnd;
}

Hwnd create_std_window(Hwnd parent, uint32_t style, uint32_t frame_flags,
                       WindowProc client_proc, std::string_view title, uint16_t id,
                       Hwnd* client) {
  // The client is cleared first so that it is defined on every failure path.
  if (client != nullptr) *client = kNoWindow;
  WindowSpec frame_spec;
  frame_spec.parent = parent;
  frame_spec.kind = WindowKind::Frame;
  frame_spec.proc = frame_proc;
  frame_spec.text = std::string(title);
  frame_spec.id = id;
  // The frame shows once its parts exist, so no one sees it half made.
  frame_spec.style = style & ~WS_VISIBLE;
  Hwnd frame = create_window(frame_spec);
  if (frame == kNoWindow) return kNoWindow;
  State* s = state();
  WindowPos frame_pos = query_window_pos(frame);
  {
    std::lock_guard lock(s->mutex);
    // The flags are set after the frame exists and under a separate lock, because create_window
    // takes the mutex itself.
    s->find(frame)->frame_flags = frame_flags;
  }
  if ((frame_flags & FCF_SYSMENU) != 0) {
    Hwnd menu = create_window({frame, frame, WindowKind::Menu, {}, "", FID_SYSMENU, WS_VISIBLE, {}});
    for (const MenuItem& item : standard_system_menu(frame_flags)) insert_menu_item(menu, item);
  }
  if ((frame_flags & FCF_MENU) != 0) {
    create_window({frame, frame, WindowKind::Menu, {}, "", FID_MENU, WS_VISIBLE, {}});
  }
  // The client sits at 0,0 with the frame's size, read after creation (the full desktop if the
  // frame was made maximized). It is visible whatever the style, so it shows whenever the frame
  // shows.
  WindowSpec client_spec{frame, frame, WindowKind::Client, std::move(client_proc), "",
                         FID_CLIENT, style | WS_VISIBLE, {0, 0, frame_pos.cx, frame_pos.cy, true}};
  Hwnd made = create_window(client_spec);
  if (made == kNoWindow) {
    // Destroying the frame also takes any menus already made under it.
    destroy_window(frame);
    return kNoWindow;
  }
  if (client != nullptr) *client = made;
  if ((style & WS_VISIBLE) != 0) show_window(frame, true);
  return frame;
}

// Only the thread of the window's queue may destroy it. The doomed list is collected under the
// lock, and WM_DESTROY is sent without the lock, parents before children, because procedures may
// call back in. The lock is then taken again to unlink and erase what is still there.
bool destroy_window(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return false;
  std::vector<Hwnd> doomed;
  std::vector<detail::ProcPtr> procs;
  {
    std::lock_guard lock(s->mutex);
    Window* window = s->find(hwnd);
    if (window == nullptr || window->queue == nullptr ||
        window->queue->thread != std::this_thread::get_id()) {
      return false;
    }
    collect_doomed(s, hwnd, &doomed);
  }
  for (Hwnd each : doomed) detail::call_proc(each, WM_DESTROY, 0, 0);
  std::lock_guard lock(s->mutex);
  if (s->find(hwnd) == nullptr) return true;  // WM_DESTROY destroyed it already
  for (Hwnd each : doomed) {
    Window* gone = s->find(each);
    // A window that a WM_DESTROY handler already destroyed is skipped.
    if (gone == nullptr) continue;
    if (Window* parent = s->find(gone->parent)) std::erase(parent->children, each);
    std::erase(s->top_level, each);
    if (gone->queue != nullptr) {
      // Timers name their window by handle, so any timer left on the queue would fire for a window
      // that no longer exists.
      std::erase_if(gone->queue->timers, [&](const detail::Timer& t) { return t.hwnd == each; });
    }
    s->windows.erase(each);
    s->held.erase(each);
    s->mark_dirty(each);
  }
  // Focus moves only when the focused window was among those removed.
  if (s->find(s->focus) == nullptr && s->focus != kNoWindow) s->refocus();
  return true;
}

bool is_window(Hwnd hwnd) {
  if (is_pseudo_window(hwnd)) return true;
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  return s->find(hwnd) != nullptr;
}

// Unknown handles, HWND_OBJECT and a missing state all report Object.
WindowKind window_kind(Hwnd hwnd) {
  if (hwnd == HWND_DESKTOP) return WindowKind::Desktop;
  State* s = state();
  if (s == nullptr) return WindowKind::Object;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  return window == nullptr ? WindowKind::Object : window->kind;
}

// Closing goes step by step: SC_CLOSE posts WM_CLOSE, and WM_CLOSE posts WM_QUIT. Because each
// step is posted, it runs on a later pass of the message loop.
MResult def_window_proc(Hwnd hwnd, uint32_t msg, MParam mp1, MParam) {
  switch (msg) {
    case WM_CLOSE:
      post_msg(hwnd, WM_QUIT, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      if (short1_from_mp(mp1) == SC_CLOSE) post_msg(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_INTERRUPT:
      // Unless the window makes it mean something else, an interrupt asks
      // the window to close, as the system menu's Close would.
      post_msg(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_PAINT: {
      State* s = state();
      if (s == nullptr) return 0;
      std::lock_guard lock(s->mutex);
      // Clearing the flag stops the window from being asked to paint again until something sets
      // it.
      if (Window* window = s->find(hwnd)) window->needs_paint = false;
      return 0;
    }
    default:
      return 0;
  }
}

bool set_window_text(Hwnd hwnd, std::string_view text) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* window = writable(s, hwnd);
  if (window == nullptr) return false;
  window->text = std::string(text);
  // Entry field text is cut to text_limit bytes, and a negative limit means no limit. Example:
  // limit 3 and "abcdef" keeps "abc".
  if (window->kind == WindowKind::EntryField && window->text_limit >= 0 &&
      window->text.size() > static_cast<size_t>(window->text_limit)) {
    window->text.resize(window->text_limit);
  }
  s->mark_dirty(hwnd);
  return true;
}

size_t query_window_text(Hwnd hwnd, char* buffer, size_t size) {
  State* s = state();
  if (s == nullptr) return copy_text("", buffer, size);
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  // An unknown handle yields an empty string; a combo box yields its selected item.
  return copy_text(window == nullptr ? std::string() : shown_text(*window), buffer, size);
}

std::string window_text(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  return window == nullptr ? std::string() : shown_text(*window);
}

bool enable_window(Hwnd hwnd, bool enable) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* window = writable(s, hwnd);
  if (window == nullptr) return false;
  window->enabled = enable;
  // Disabling the focused control hands focus to the top dialog's next candidate, or to no window
  // at all.
  if (!enable && s->focus == hwnd) s->refocus();
  s->mark_dirty(hwnd);
  return true;
}

bool is_window_enabled(Hwnd hwnd) {
  if (is_pseudo_window(hwnd)) return true;
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  return window != nullptr && window->enabled;
}

bool show_window(Hwnd hwnd, bool show) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* window = writable(s, hwnd);
  if (window == nullptr) return false;
  // Only the change from hidden to shown requests a paint and wakes the owning queue, so its loop
  // notices the change.
  if (show && !window->pos.visible) {
    window->needs_paint = window->proc != nullptr;
    if (window->queue != nullptr) window->queue->wake();
    // The window shown last lies on top.
    if (window->parent == HWND_DESKTOP) {
      std::erase(s->top_level, hwnd);
      s->top_level.push_back(hwnd);
    }
  }
  // Showing a dialog clears dismissed even when it is already visible.
  if (show && window->is_dialog) window->dismissed = false;
  window->pos.visible = show;
  // This must follow the update of pos.visible, so that refocus skips the dialog that was just
  // hidden.
  if (!show && s->focus != kNoWindow && s->top_window_of(s->focus) == hwnd) s->refocus();
  s->mark_dirty(hwnd);
  return true;
}

bool is_window_visible(Hwnd hwnd) {
  if (hwnd == HWND_DESKTOP) return true;
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  // Every window up the chain must be visible, and the chain must end at HWND_DESKTOP. A window
  // under HWND_OBJECT, or one whose parent is gone, is not visible.
  for (Window* window = s->find(hwnd); window != nullptr; window = s->find(window->parent)) {
    if (!window->pos.visible) return false;
    if (window->parent == HWND_DESKTOP) return true;
  }
  return false;
}

bool set_focus(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return false;
  {
    std::lock_guard lock(s->mutex);
    Window* window = s->find(hwnd);
    if (window == nullptr || !window->enabled) return false;
  }
  if (!is_window_visible(hwnd)) return false;
  std::lock_guard lock(s->mutex);
  s->focus_on(hwnd);
  return true;
}

Hwnd query_focus() {
  State* s = state();
  if (s == nullptr) return kNoWindow;
  std::lock_guard lock(s->mutex);
  return s->focus;
}

Hwnd query_window(Hwnd hwnd, Relation relation) {
  State* s = state();
  if (s == nullptr) return kNoWindow;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  if (window == nullptr) return kNoWindow;
  // Any relation other than QW_PARENT returns the owner.
  return relation == Relation::QW_PARENT ? window->parent : window->owner;
}

Hwnd window_from_id(Hwnd parent, uint16_t id) {
  State* s = state();
  if (s == nullptr) return kNoWindow;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(parent);
  if (window == nullptr) return kNoWindow;
  // Only direct children are searched, in creation order; the first one with a matching id wins.
  for (Hwnd child : window->children) {
    Window* found = s->find(child);
    if (found != nullptr && found->id == id) return child;
  }
  return kNoWindow;
}

uint16_t query_window_id(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return 0;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  return window == nullptr ? 0 : window->id;
}

Rect query_window_rect(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  if (hwnd == HWND_DESKTOP) return {0, 0, s->desktop.cx, s->desktop.cy};
  Window* window = s->find(hwnd);
  if (window == nullptr) return {};
  // The rectangle is in the window's own coordinates, so its origin is always 0,0.
  return {0, 0, window->pos.cx, window->pos.cy};
}

WindowPos query_window_pos(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  if (hwnd == HWND_DESKTOP) return {0, 0, s->desktop.cx, s->desktop.cy, true};
  Window* window = s->find(hwnd);
  return window == nullptr ? WindowPos{} : window->pos;
}

bool set_window_pos(Hwnd hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  State* s = state();
  if (s == nullptr) return false;
  {
    std::lock_guard lock(s->mutex);
    Window* window = writable(s, hwnd);
    if (window == nullptr) return false;
    // Flags are applied in this order: maximize, then move, then size. A move or size in the same
    // call clears maximized again. For example, SWP_MAXIMIZE|SWP_SIZE with 100x20 ends at 0,0 with
    // size 100x20, not maximized. A top-level window, whose parent has no entry, fills the
    // desktop.
    if ((flags & SWP_MAXIMIZE) != 0) {
      Size area = s->desktop;
      if (Window* parent = s->find(window->parent)) area = {parent->pos.cx, parent->pos.cy};
      window->pos.x = window->pos.y = 0;
      window->pos.cx = area.cx;
      window->pos.cy = area.cy;
      window->maximized = true;
    }
    if ((flags & SWP_MOVE) != 0) {
      window->pos.x = x;
      window->pos.y = y;
      window->maximized = false;
    }
    if ((flags & SWP_SIZE) != 0) {
      window->pos.cx = cx;
      window->pos.cy = cy;
      window->maximized = false;
    }
    s->mark_dirty(hwnd);
  }
  // Showing and hiding happen after the lock is released because show_window locks. With both
  // flags set, the window ends up hidden.
  if ((flags & SWP_SHOW) != 0) show_window(hwnd, true);
  if ((flags & SWP_HIDE) != 0) show_window(hwnd, false);
  return true;
}

bool set_window_data(Hwnd hwnd, uintptr_t data) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  if (window == nullptr) return false;
  window->data = data;
  return true;
}

uintptr_t query_window_data(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return 0;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  return window == nullptr ? 0 : window->data;
}

void desktop_resized() {
  State* s = state();
  // Only the main thread reacts to a resize.
  if (s == nullptr || !s->on_main_thread()) return;
  Renderer* renderer;
  {
    std::lock_guard lock(s->mutex);
    renderer = s->renderer;
  }
  if (renderer == nullptr) return;
  // The renderer is asked outside the lock: it may read the model meanwhile.
  Size size = renderer->desktop_size();
  Size border = renderer->border_size();
  std::lock_guard lock(s->mutex);
  Size old = s->desktop;
  s->desktop = size;
  s->border = border;
  for (Hwnd hwnd : s->top_level) {
    Window* window = s->find(hwnd);
    if (window == nullptr) continue;
    // Maximized top-level windows take the new size, and so do their Client children; other
    // children keep their positions.
    if (window->maximized) {
      window->pos.x = window->pos.y = 0;
      window->pos.cx = size.cx;
      window->pos.cy = size.cy;
      for (Hwnd child : window->children) {
        Window* client = s->find(child);
        if (client != nullptr && client->kind == WindowKind::Client) {
          client->pos.cx = size.cx;
          client->pos.cy = size.cy;
        }
      }
    } else {
      // Other top-level windows move so their position relative to the centre stays the same,
      // using integer halves. For example, 80x24 to 100x30 moves them 10 right and 3 down.
      window->pos.x += size.cx / 2 - old.cx / 2;
      window->pos.y += size.cy / 2 - old.cy / 2;
    }
    s->mark_dirty(hwnd);
  }
  for (auto& [hwnd, window] : s->windows) {
    // Every visible window with a procedure must repaint, and its queue is woken to notice.
    if (window->pos.visible && window->proc != nullptr) {
      window->needs_paint = true;
      if (window->queue != nullptr) window->queue->wake();
    }
  }
}

bool describe_window(Hwnd hwnd, WindowView* out) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(hwnd);
  if (window == nullptr) return false;
  // The view is a copy taken under the lock and stays valid after the lock is released.
  WindowView view;
  view.hwnd = hwnd;
  view.kind = window->kind;
  view.parent = window->parent;
  view.owner = window->owner;
  view.id = window->id;
  view.text = shown_text(*window);
  view.pos = window->pos;
  view.visible = true;
  // A hidden ancestor makes the view invisible. Unlike is_window_visible, the chain does not have
  // to reach HWND_DESKTOP.
  for (Window* each = window; each != nullptr; each = s->find(each->parent)) {
    if (!each->pos.visible) view.visible = false;
  }
  view.enabled = window->enabled;
  view.focused = s->focus == hwnd;
  view.maximized = window->maximized;
  view.frame_flags = window->frame_flags;
  view.control_flags = window->control_flags;
  view.font = window->font;
  view.items = window->items;
  view.selection = window->selection;
  view.text_limit = window->text_limit;
  view.children = window->children;
  *out = std::move(view);
  return true;
}

std::vector<Hwnd> top_level_windows() {
  State* s = state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  // The copy is in stacking order: the window shown last comes last.
  return s->top_level;
}

size_t live_window_count() {
  State* s = state();
  if (s == nullptr) return 0;
  std::lock_guard lock(s->mutex);
  return s->windows.size();
}

}  // namespace kavel
