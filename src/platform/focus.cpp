// Where the keys go. See focus.h.
#include "platform/focus.h"

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/window.h"
#include "platform/window_view.h"

namespace kavel {

namespace {

// A handle that describe_window cannot describe, such as a stale one, counts as neither visible
// nor of any kind.
bool is_visible_of_kind(Hwnd hwnd, WindowKind kind) {
  WindowView view;
  return describe_window(hwnd, &view) && view.kind == kind && view.visible;
}

// The topmost visible top-level window of `kind`, or kNoWindow.
Hwnd topmost(WindowKind kind) {
  std::vector<Hwnd> top = top_level_windows();
  // The list is walked from its end, so of the visible windows of `kind` the one last in
  // top_level_windows' order is returned.
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    if (is_visible_of_kind(*it, kind)) return *it;
  }
  return kNoWindow;
}

}  // namespace

Hwnd top_level_window(Hwnd hwnd) {
  Hwnd current = hwnd;
  // Each step follows the QW_PARENT link, and the first window whose parent is the desktop is the
  // answer. A chain that reaches kNoWindow, or a start at HWND_DESKTOP itself, gives kNoWindow.
  while (current != kNoWindow && current != HWND_DESKTOP) {
    Hwnd parent = query_window(current, QW_PARENT);
    if (parent == HWND_DESKTOP) return current;
    current = parent;
  }
  return kNoWindow;
}

Hwnd active_dialog() {
  Hwnd focus = query_focus();
  if (focus != kNoWindow) {
    Hwnd top = top_level_window(focus);
    // A focus inside a frame, or inside anything but a visible dialog, falls through to the
    // topmost visible dialog.
    if (top != kNoWindow && is_visible_of_kind(top, WindowKind::Dialog)) return top;
  }
  return topmost(WindowKind::Dialog);
}

Hwnd main_frame() { return topmost(WindowKind::Frame); }

std::vector<Hwnd> focus_order(Hwnd dlg) {
  std::vector<Hwnd> order;
  WindowView dialog;
  if (!describe_window(dlg, &dialog)) return order;
  for (Hwnd child : dialog.children) {
    if (can_take_focus(child)) order.push_back(child);
  }
  return order;
}

Hwnd enter_target(Hwnd dlg) {
  WindowView dialog;
  if (!describe_window(dlg, &dialog)) return kNoWindow;
  // Children are tried in the dialog's order and the first default push button wins. Whether it is
  // enabled is left to the caller.
  for (Hwnd child : dialog.children) {
    WindowView view;
    if (describe_window(child, &view) && view.kind == WindowKind::PushButton &&
        (view.control_flags & CTL_DEFAULT) != 0) {
      return child;
    }
  }
  return kNoWindow;
}

Hwnd escape_target(Hwnd dlg) {
  Hwnd cancel = window_from_id(dlg, DID_CANCEL);
  return window_kind(cancel) == WindowKind::PushButton ? cancel : kNoWindow;
}

Hwnd interrupt_target() {
  Hwnd frame = main_frame();
  return frame != kNoWindow ? frame : active_dialog();
}

bool fits_text_limit(Hwnd entry, std::string_view text) {
  WindowView view;
  if (!describe_window(entry, &view) || view.kind != WindowKind::EntryField) return false;
  // A negative limit means there is none. With a limit of 5, "hello" fits and "hello!" does not;
  // the size counted is in bytes.
  return view.text_limit < 0 || text.size() <= static_cast<size_t>(view.text_limit);
}

}  // namespace kavel
