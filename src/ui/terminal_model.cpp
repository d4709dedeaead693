// Reading the window model for the terminal renderer. See terminal_model.h.
#include "ui/terminal_model.h"

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "ui/terminal_layout.h"

namespace kavel {

namespace {

// A window that is gone fails describe_window and so gives false.
bool is_visible_dialog(Hwnd hwnd) {
  WindowView view;
  return describe_window(hwnd, &view) && view.kind == WindowKind::Dialog && view.visible;
}

// The top-level window that holds `hwnd`.
Hwnd top_level_of(Hwnd hwnd) {
  Hwnd current = hwnd;
  // At most 16 steps. A chain that is deeper than that, or that ends at kNoWindow, gives
  // kNoWindow.
  for (int depth = 0; depth < 16 && current != kNoWindow; ++depth) {
    Hwnd parent = query_window(current, QW_PARENT);
    if (parent == HWND_DESKTOP) return current;
    current = parent;
  }
  return kNoWindow;
}

}  // namespace

Hwnd active_dialog() {
  Hwnd focus = query_focus();
  if (focus != kNoWindow) {
    Hwnd top = top_level_of(focus);
    if (top != kNoWindow && is_visible_dialog(top)) return top;
  }
  std::vector<Hwnd> top = top_level_windows();
  // Walks from the end of top_level_windows, so the last visible dialog in that list wins.
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    if (is_visible_dialog(*it)) return *it;
  }
  return kNoWindow;
}

std::vector<Hwnd> focus_order(Hwnd dlg) {
  std::vector<Hwnd> order;
  WindowView dialog;
  if (!describe_window(dlg, &dialog)) return order;
  for (Hwnd child : dialog.children) {
    WindowView view;
    // Children with no width or height are left out of the Tab order.
    if (!describe_window(child, &view) || view.pos.cx <= 0 || view.pos.cy <= 0) continue;
    if (can_take_focus(child)) order.push_back(child);
  }
  return order;
}

Hwnd enter_target(Hwnd dlg) {
  WindowView dialog;
  if (!describe_window(dlg, &dialog)) return kNoWindow;
  for (Hwnd child : dialog.children) {
    WindowView view;
    // The first default push button in child order wins.
    if (describe_window(child, &view) && view.kind == WindowKind::PushButton &&
        (view.control_flags & CTL_DEFAULT) != 0) {
      return child;
    }
  }
  return kNoWindow;
}

Hwnd main_frame() {
  std::vector<Hwnd> top = top_level_windows();
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    WindowView view;
    if (describe_window(*it, &view) && view.kind == WindowKind::Frame && view.visible) return *it;
  }
  return kNoWindow;
}

CellRect screen_cells(Hwnd hwnd, int screen_rows) {
  WindowView view;
  if (!describe_window(hwnd, &view)) return {};
  // Top-level windows are placed directly; a child is placed inside its parent's size, and the
  // result is offset by the parent's own screen place, found recursively.
  if (view.parent == HWND_DESKTOP) return top_level_cells(view.pos, screen_rows);
  WindowView parent;
  if (!describe_window(view.parent, &parent)) return {};
  CellRect outer = screen_cells(view.parent, screen_rows);
  CellRect inner = control_cells(view, {parent.pos.cx, parent.pos.cy});
  // For example, a parent at row 3, col 10 and a control at row 2, col 4 inside it give row 5, col
  // 14, with the control's own size.
  return {outer.row + inner.row, outer.col + inner.col, inner.width, inner.height};
}

int frame_header_rows(const WindowView& frame) {
  // Gives 0, 1 or 2 rows: one for the title bar and one for a menu.
  int rows = (frame.frame_flags & FCF_TITLEBAR) != 0 ? 1 : 0;
  if (window_from_id(frame.hwnd, FID_MENU) != kNoWindow) ++rows;
  return rows;
}

}  // namespace kavel
