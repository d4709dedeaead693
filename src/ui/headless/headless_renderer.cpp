// The headless renderer: a scripted user and a record of the screen.
#include "ui/headless/headless_renderer.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/accelerator.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/window_view.h"

namespace kavel {

namespace {

// Escapes each line feed as the two characters backslash and n, so a multi-line text stays on one
// output line; every other character, carriage returns included, passes through unchanged.
std::string one_line(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Gives the kind names used in describe_screen's lines; "?" covers a value outside the listed
// kinds.
const char* kind_name(WindowKind kind) {
  switch (kind) {
    case WindowKind::Desktop: return "desktop";
    case WindowKind::Object: return "object";
    case WindowKind::Frame: return "frame";
    case WindowKind::Client: return "client";
    case WindowKind::Dialog: return "dialog";
    case WindowKind::StaticText: return "text";
    case WindowKind::GroupBox: return "group";
    case WindowKind::PushButton: return "button";
    case WindowKind::EntryField: return "entry";
    case WindowKind::ListBox: return "list";
    case WindowKind::ComboBox: return "combo";
    case WindowKind::FilledRect: return "rect";
    case WindowKind::Menu: return "menu";
  }
  return "?";
}

// Appends one line per window, indented two spaces per depth, then recurses into its children. An
// invisible window or a menu is left out together with all its children. Example: a focused OK
// button with id 1, one level down, gives `  button 1: "OK" (focus)`, and a list with items a and
// b and selection 1 ends in ` [a] [*b]`.
void describe_tree(Hwnd hwnd, int depth, std::string* out) {
  WindowView view;
  if (!describe_window(hwnd, &view) || !view.visible || view.kind == WindowKind::Menu) return;
  out->append(static_cast<size_t>(depth) * 2, ' ');
  *out += kind_name(view.kind);
  *out += ' ';
  *out += std::to_string(view.id);
  *out += ": \"" + one_line(view.text) + "\"";
  if (!view.enabled) *out += " (disabled)";
  if (view.focused) *out += " (focus)";
  for (size_t i = 0; i < view.items.size(); ++i) {
    *out += static_cast<int32_t>(i) == view.selection ? " [*" : " [";
    *out += view.items[i] + "]";
  }
  *out += '\n';
  for (Hwnd child : view.children) describe_tree(child, depth + 1, out);
}

}  // namespace

// Joins the buttons with '/' in the view's order, each named by message_box_button_name.
std::string format_message_box(const MessageBoxView& box) {
  std::string line = "[" + box.caption + "] " + one_line(box.text) + " {";
  for (size_t i = 0; i < box.buttons.size(); ++i) {
    if (i > 0) line += '/';
    line += message_box_button_name(box.buttons[i]);
  }
  return line + "}";
}

HeadlessRenderer::HeadlessRenderer(HeadlessOptions options) : options_(options) {}

void HeadlessRenderer::on_dialog(uint16_t dialog_id, DialogAction action) {
  dialog_rules_.push_back({dialog_id, std::move(action)});
}

void HeadlessRenderer::answer_boxes(std::string prefix, uint32_t result) {
  prefix_rules_.push_back({std::move(prefix), result});
}

void HeadlessRenderer::set_box_policy(BoxPolicy policy) { policy_ = std::move(policy); }

void HeadlessRenderer::set_box_hook(std::function<void(const MessageBoxView&)> hook) {
  hook_ = std::move(hook);
}

void HeadlessRenderer::add_step(Step step) { steps_.push_back(std::move(step)); }

bool HeadlessRenderer::press_button(Hwnd dlg, uint16_t id) { return user_press_button(dlg, id); }
bool HeadlessRenderer::press_enter(Hwnd dlg) { return user_press_enter(dlg); }
bool HeadlessRenderer::press_escape(Hwnd dlg) { return user_press_escape(dlg); }
bool HeadlessRenderer::focus(Hwnd dlg, uint16_t id) { return user_focus(dlg, id); }
bool HeadlessRenderer::tab(Hwnd dlg, bool backwards) { return user_tab(dlg, backwards); }
bool HeadlessRenderer::type_text(Hwnd dlg, uint16_t id, std::string_view text) {
  return user_type_text(dlg, id, text);
}
bool HeadlessRenderer::select_item(Hwnd dlg, uint16_t id, int32_t index) {
  return user_select_item(dlg, id, index);
}
bool HeadlessRenderer::open_item(Hwnd dlg, uint16_t id, int32_t index) {
  return user_open_item(dlg, id, index);
}
bool HeadlessRenderer::choose_menu_item(Hwnd frame, uint16_t command) {
  return user_choose_menu_item(frame, command);
}
bool HeadlessRenderer::choose_system_menu_item(Hwnd frame, uint16_t command) {
  return user_choose_system_menu_item(frame, command);
}
bool HeadlessRenderer::press_key(Hwnd frame, std::string_view key) {
  return user_press_key(frame, key);
}
bool HeadlessRenderer::answer(uint32_t box, uint32_t result) {
  return user_answer_message_box(box, result);
}

// Walks top_level_windows backwards, so when several visible dialogs share the id, the one latest
// in that list wins.
Hwnd HeadlessRenderer::find_dialog(uint16_t dialog_id) const {
  std::vector<Hwnd> top = top_level_windows();
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    WindowView view;
    if (describe_window(*it, &view) && view.kind == WindowKind::Dialog && view.visible &&
        view.id == dialog_id) {
      return *it;
    }
  }
  return kNoWindow;
}

std::string HeadlessRenderer::text_of(Hwnd dlg, uint16_t id) const {
  return dlg_item_text(dlg, id);
}

std::vector<MessageBoxView> HeadlessRenderer::open_boxes() const { return open_message_boxes(); }

// Lists the windows first, in top_level_windows order, then one "box <window_id>: ..." line per
// open box.
std::string HeadlessRenderer::describe_screen() const {
  std::string out;
  for (Hwnd hwnd : top_level_windows()) describe_tree(hwnd, 0, &out);
  for (const MessageBoxView& box : open_message_boxes()) {
    out += "box " + std::to_string(box.window_id) + ": " + format_message_box(box) + "\n";
  }
  return out;
}

// Decides in this order: the first prefix rule whose text the box starts with, then the policy if
// it returns a value, then the default button when answer_unmatched_boxes is set. Otherwise it
// gives nothing and the box stays open. A text shorter than the prefix never matches.
std::optional<uint32_t> HeadlessRenderer::decide(const MessageBoxView& box) const {
  for (const PrefixRule& rule : prefix_rules_) {
    if (box.text.compare(0, rule.prefix.size(), rule.prefix) == 0) return rule.result;
  }
  if (policy_) {
    if (std::optional<uint32_t> result = policy_(box)) return result;
  }
  if (options_.answer_unmatched_boxes) return box.default_button;
  return std::nullopt;
}

// Tries each open box in turn. A box that has a decision but whose answer is refused does not end
// the search, and at most one box is answered per call.
bool HeadlessRenderer::answer_a_box() {
  for (const MessageBoxView& box : open_message_boxes()) {
    if (std::optional<uint32_t> result = decide(box)) {
      if (user_answer_message_box(box.box, *result)) return true;
    }
  }
  return false;
}

// Runs at most one rule per call: the first rule matching the id of the first visible dialog not
// yet handled.
bool HeadlessRenderer::run_a_dialog_rule() {
  for (Hwnd hwnd : top_level_windows()) {
    if (std::find(handled_dialogs_.begin(), handled_dialogs_.end(), hwnd) !=
        handled_dialogs_.end()) {
      continue;
    }
    WindowView view;
    if (!describe_window(hwnd, &view) || view.kind != WindowKind::Dialog || !view.visible) {
      continue;
    }
    for (const DialogRule& rule : dialog_rules_) {
      if (rule.dialog_id != view.id) continue;
      // Marking the window before the action runs means it runs once per showing, even if it
      // leaves the dialog open; window_changed clears the mark when the dialog hides or goes.
      // Later rules with the same id are not reached for this showing.
      handled_dialogs_.push_back(hwnd);
      // Copying keeps the callable alive if a push_back made from inside it reallocates
      // dialog_rules_.
      DialogAction action = rule.action;  // the action may add rules
      action(*this, hwnd);
      return true;
    }
  }
  return false;
}

// Takes one scripted action per call, with boxes before dialog rules before steps, so a box raised
// by a step is answered before the next step runs.
bool HeadlessRenderer::act() {
  if (answer_a_box()) return true;
  if (run_a_dialog_rule()) return true;
  if (!steps_.empty()) {
    Step step = steps_.front();  // the step may add steps
    if (step(*this)) {
      // A step that returns false stays at the front and is called again on the next idle wait;
      // the steps behind it wait too.
      steps_.erase(steps_.begin());
      return true;
    }
  }
  return false;
}

// When a scripted action ran, it returns at once without waiting, so the main thread can handle
// what that action caused. Otherwise it sleeps until wake_fd is readable or timeout_ms passes.
// Nothing is read from the fd here.
void HeadlessRenderer::wait_for_input(int wake_fd, int timeout_ms) {
  if (act()) return;
  pollfd fd{wake_fd, POLLIN, 0};
  // Restarts poll after a signal interrupts it; a timeout or any other error ends the wait.
  while (poll(&fd, 1, timeout_ms) < 0 && errno == EINTR) {
  }
}

// Returns zero for a window never reported.
int HeadlessRenderer::changes_reported(Hwnd hwnd) const {
  for (const auto& [window, count] : changes_) {
    if (window == hwnd) return count;
  }
  return 0;
}

// Keeps the counts in a list searched linearly; the first report of a window starts its count at
// 1.
void HeadlessRenderer::window_changed(Hwnd hwnd) {
  auto it = std::find_if(changes_.begin(), changes_.end(),
                         [&](const auto& entry) { return entry.first == hwnd; });
  if (it == changes_.end()) {
    changes_.emplace_back(hwnd, 1);
  } else {
    ++it->second;
  }
  // A dialog that hid, or went, may show again and meet its rules afresh.
  if (!is_window(hwnd) || !is_window_visible(hwnd)) std::erase(handled_dialogs_, hwnd);
}

// Adds the record, with answered false until message_box_closed, before the hook sees the box.
void HeadlessRenderer::message_box_opened(const MessageBoxView& box) {
  boxes_.push_back({box, false, 0});
  if (hook_) hook_(box);
}

// Marks every record carrying that box id, since the list is not keyed by it.
void HeadlessRenderer::message_box_closed(uint32_t box, uint32_t result) {
  for (ShownBox& shown : boxes_) {
    if (shown.view.box == box) {
      shown.answered = true;
      shown.result = result;
    }
  }
}

void HeadlessRenderer::paint(const PaintOp& op) { paint_log_.push_back(op); }

void HeadlessRenderer::alarm(AlarmKind kind) { sounds_.push_back({true, kind, 0, 0}); }

// Records a beep with is_alarm false, so it is told apart from an alarm; only its frequency and
// duration describe it.
void HeadlessRenderer::beep(uint32_t frequency_hz, uint32_t duration_ms) {
  sounds_.push_back({false, WA_ERROR, frequency_hz, duration_ms});
}

}  // namespace kavel
