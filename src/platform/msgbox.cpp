// Modal message boxes: a box record the main thread's renderer shows, and a
// nested loop on the asking thread until the answer is in.
#include "platform/msgbox.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/window.h"
#include "platform/window_system_state.h"
#include "platform/renderer.h"

namespace kavel {

using detail::Box;
using detail::state;
using detail::State;

namespace {

// Tells the renderer about a box; main thread.
void open_box(State* s, const std::shared_ptr<Box>& box) {
  {
    std::lock_guard lock(s->mutex);
    // A box answered before the main thread got to open it is never marked shown, so the renderer
    // never hears of a box that is already closed.
    if (box->answered) return;
    box->shown = true;
  }
  // Both calls run after the mutex is released.
  detail::flush_changes(s);
  if (s->renderer != nullptr) s->renderer->message_box_opened(box->view);
}

// Serves as the stop test of the nested loop in message_box; it takes the mutex because finish_box
// sets the flag under it on the main thread.
bool is_answered(State* s, const std::shared_ptr<Box>& box) {
  std::lock_guard lock(s->mutex);
  return box->answered;
}

// Ends a box with a result and wakes whoever waits for it. Mutex held.
void finish_box(State* s, const std::shared_ptr<Box>& box, uint32_t result) {
  // The flag and the result are set under the mutex before anyone is woken, so a woken caller that
  // sees answered true also sees the result.
  box->answered = true;
  box->result = result;
  // Drops only the list's copy; the asking thread holds its own shared_ptr, so the box outlives
  // this.
  std::erase(s->boxes, box);
  // held counts the open boxes per top window, and an entry is removed at zero. Two boxes on one
  // owner count 2; the first to finish leaves 1, and the second erases the entry.
  if (box->held != kNoWindow && --s->held[box->held] <= 0) s->held.erase(box->held);
  s->mark_dirty(box->view.owner);
  // A caller with a queue waits inside next_message and is woken through that queue; a caller
  // without one waits on answered_cv.
  if (box->caller != nullptr) {
    box->caller->wake();
  } else {
    box->answered_cv.notify_all();
  }
}

// An open box the renderer shows, by number; null for none. Mutex held.
Box* shown_box(State* s, uint32_t box_number) {
  // A box the main thread has not yet opened counts as not found, so it cannot be answered or
  // focused before the renderer knows of it.
  auto it = std::find_if(s->boxes.begin(), s->boxes.end(),
                         [&](const auto& box) { return box->view.box == box_number; });
  return it == s->boxes.end() || !(*it)->shown ? nullptr : it->get();
}

}  // namespace

std::vector<uint32_t> message_box_buttons(uint32_t style) {
  // Only the low four bits pick the buttons: MB_YESNOCANCEL | MB_WARNING is 0x25, which masks to
  // 0x5 and gives Yes, No, Cancel; 0x2 or 0x3 gives an empty list.
  switch (style & MB_BUTTON_MASK) {
    case MB_OK:
      return {MBID_OK};
    case MB_OKCANCEL:
      return {MBID_OK, MBID_CANCEL};
    case MB_YESNO:
      return {MBID_YES, MBID_NO};
    case MB_YESNOCANCEL:
      return {MBID_YES, MBID_NO, MBID_CANCEL};
    default:
      return {};
  }
}

const char* message_box_button_name(uint32_t result) {
  switch (result) {
    case MBID_OK:
      return "OK";
    case MBID_CANCEL:
      return "Cancel";
    case MBID_YES:
      return "Yes";
    case MBID_NO:
      return "No";
    default:
      return "?";
  }
}

uint32_t message_box(Hwnd, Hwnd owner, std::string_view text, const char* caption,
                     uint16_t window_id, uint32_t style, uint32_t message_id) {
  State* s = state();
  if (s == nullptr) return MBID_ERROR;
  std::vector<uint32_t> buttons = message_box_buttons(style);
  if (buttons.empty()) return MBID_ERROR;
  auto box = std::make_shared<Box>();
  box->view.window_id = window_id;
  box->view.message_id = message_id;
  box->view.owner = owner;
  box->view.text = std::string(text);
  box->view.caption = caption != nullptr ? caption : kDefaultCaption;
  box->view.style = style;
  // MB_DEFBUTTON3 is tested first, so it wins when both bits are set. The index is clamped to the
  // last button: MB_OKCANCEL | MB_DEFBUTTON3 gives min(2, 1) = 1, which is Cancel.
  size_t default_index = (style & MB_DEFBUTTON3) != 0 ? 2 : (style & MB_DEFBUTTON2) != 0 ? 1 : 0;
  box->view.default_button = buttons[std::min(default_index, buttons.size() - 1)];
  box->view.focused_button = box->view.default_button;
  box->view.buttons = std::move(buttons);
  bool main = s->on_main_thread();
  box->view.from_main_thread = main;
  detail::Queue* mine;
  {
    std::lock_guard lock(s->mutex);
    // Returning here happens before the box is numbered, counted in held or listed, so nothing
    // needs undoing.
    if (s->renderer == nullptr || s->main_queue() == nullptr) return MBID_ERROR;
    // Null when this thread has no queue; such a caller blocks on answered_cv below instead of
    // running a loop.
    mine = s->queue_of_this_thread();
    box->caller = mine;
    // Numbered under the mutex, so no two boxes share a number.
    box->view.box = s->next_box++;
    box->held = s->top_window_of(owner);
    if (box->held != kNoWindow) ++s->held[box->held];
    s->boxes.push_back(box);
  }
  // The renderer is driven from the main thread, so a box asked for elsewhere is opened there by a
  // posted call.
  if (main) {
    open_box(s, box);
  } else {
    detail::run_on_main_thread(s, [s, box] { open_box(s, box); });
  }
  // The predicate guards against spurious wakeups; finish_box sets answered before it notifies.
  if (mine == nullptr) {
    std::unique_lock lock(s->mutex);
    box->answered_cv.wait(lock, [&] { return box->answered; });
    return box->result;
  }
  // The nested loop: everything but WM_QUIT keeps running until the answer.
  for (;;) {
    Msg msg;
    // next_message gets is_answered as its stop test, and the loop ends when it reports Done;
    // QuitMode::Skip keeps WM_QUIT from ending the loop early.
    detail::Next next = detail::next_message(s, mine, &msg, detail::QuitMode::Skip,
                                             [&] { return is_answered(s, box); });
    if (next == detail::Next::Done) break;
    dispatch_msg(msg);
  }
  // The result is written by finish_box under the mutex, so it is read under the mutex too.
  std::lock_guard lock(s->mutex);
  return box->result;
}

std::vector<MessageBoxView> open_message_boxes() {
  State* s = state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  std::vector<MessageBoxView> views;
  // Boxes are appended when they are created, so this snapshot lists the oldest first; boxes not
  // yet opened are left out.
  for (const auto& box : s->boxes) {
    if (box->shown) views.push_back(box->view);
  }
  return views;
}

bool user_answer_message_box(uint32_t box_number, uint32_t result) {
  State* s = state();
  if (s == nullptr || !s->on_main_thread()) return false;
  {
    std::lock_guard lock(s->mutex);
    Box* shown = shown_box(s, box_number);
    if (shown == nullptr) return false;
    const auto& buttons = shown->view.buttons;
    // Only one of the box's own buttons is accepted: MBID_YES on an OK box returns false and the
    // box stays open.
    if (std::find(buttons.begin(), buttons.end(), result) == buttons.end()) return false;
    std::shared_ptr<Box> box = shown->shared_from_this();  // finish_box erases the list's copy
    finish_box(s, box, result);
  }
  // The renderer is told after the mutex is released.
  if (s->renderer != nullptr) s->renderer->message_box_closed(box_number, result);
  return true;
}

}  // namespace kavel

namespace kavel {

namespace {

// A copy of an open box's view; false when no such box is open.
bool find_open_box(uint32_t box_number, MessageBoxView* out) {
  // This works on a snapshot, so the box can close before the caller's next step;
  // user_answer_message_box checks again and then returns false.
  for (const MessageBoxView& view : open_message_boxes()) {
    if (view.box == box_number) {
      *out = view;
      return true;
    }
  }
  return false;
}

}  // namespace

bool user_move_box_focus(uint32_t box_number, bool backwards) {
  State* s = state();
  if (s == nullptr || !s->on_main_thread()) return false;
  {
    std::lock_guard lock(s->mutex);
    Box* shown = shown_box(s, box_number);
    if (shown == nullptr) return false;
    MessageBoxView& view = shown->view;
    const size_t count = view.buttons.size();
    auto at = std::find(view.buttons.begin(), view.buttons.end(), view.focused_button);
    // A focused button that is not among the buttons counts as the first one.
    size_t index = at == view.buttons.end() ? 0 : static_cast<size_t>(at - view.buttons.begin());
    // Wraps both ways. With three buttons, going back from index 0 gives (0 + 2) % 3 = 2, and
    // going forward from 2 gives 0. count is never zero, since message_box refuses a style with no
    // buttons.
    index = backwards ? (index + count - 1) % count : (index + 1) % count;
    view.focused_button = view.buttons[index];
  }
  if (s->renderer != nullptr) s->renderer->message_box_changed(box_number);
  return true;
}

bool user_enter_message_box(uint32_t box_number) {
  MessageBoxView view;
  // Enter presses whichever button had the focus when the snapshot was taken.
  return find_open_box(box_number, &view) &&
         user_answer_message_box(box_number, view.focused_button);
}

bool user_escape_message_box(uint32_t box_number) {
  MessageBoxView view;
  if (!find_open_box(box_number, &view)) return false;
  // Escape works only on a box that has Cancel; on an OK or Yes/No box it returns false and leaves
  // the box open.
  if (std::find(view.buttons.begin(), view.buttons.end(), MBID_CANCEL) == view.buttons.end()) {
    return false;
  }
  return user_answer_message_box(box_number, MBID_CANCEL);
}

}  // namespace kavel
