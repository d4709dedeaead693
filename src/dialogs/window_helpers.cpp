// Centring a dialog and pruning its system menu. See window_helpers.h.
#include "dialogs/window_helpers.h"

#include <cstdint>

#include "platform/menu.h"
#include "platform/window.h"

namespace kavel {

void center_on_parent(Hwnd window) {
  const Rect parent = query_window_rect(query_window(window, QW_PARENT));
  const Rect own = query_window_rect(window);
  const int32_t x = parent.left + ((parent.right - parent.left) - (own.right - own.left)) / 2;
  const int32_t y = parent.bottom + ((parent.top - parent.bottom) - (own.top - own.bottom)) / 2;
  // Hidden while it moves, so it never shows half-way; a dialog that is
  // still being set up (not shown yet) must not show early.
  const bool was_visible = query_window_pos(window).visible;
  if (was_visible) show_window(window, false);
  set_window_pos(window, x, y, 0, 0, SWP_MOVE);
  if (was_visible) show_window(window, true);
}

void prune_system_menu(Hwnd dialog) {
  const Hwnd menu = window_from_id(dialog, FID_SYSMENU);
  if (menu == kNoWindow) return;
  constexpr uint16_t kStandardItems[] = {SC_HIDE,     SC_RESTORE,  SC_SIZE,  SC_MOVE,
                                         SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, SC_TASKMANAGER};
  for (const uint16_t id : kStandardItems) {
    MenuItem item;
    // Only an item that is nothing but disabled goes; one that is also
    // checked, say, stays as it is.
    if (query_menu_item(menu, id, true, &item) && item.attribute == MIA_DISABLED) {
      delete_menu_item(menu, id, true);
    }
  }
  delete_menu_item(menu, SC_CLOSE, true);
}

}  // namespace kavel
