// Centring a dialog on its parent and pruning its system menu.
#include <gtest/gtest.h>

#include "dialogs/window_helpers.h"
#include "dialogs_fixture.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "resources/dialog_templates.h"

namespace kavel::testing {
namespace {

using WindowHelpersTest = DialogsTest;

std::vector<uint16_t> item_ids(Hwnd menu) {
  std::vector<uint16_t> ids;
  for (const MenuItem& top : query_menu_items(menu)) {
    for (const MenuItem& item : top.submenu) ids.push_back(item.id);
  }
  return ids;
}

TEST_F(WindowHelpersTest, PruningKeepsOnlyEnabledItemsOtherThanClose) {
  Hwnd dialog = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_ABOUT);
  const Hwnd menu = window_from_id(dialog, FID_SYSMENU);
  // Move enabled and Size disabled: only Move stays (Window list too, which
  // is enabled, and nothing else of the standard items).
  set_menu_item_attribute(menu, SC_SIZE, MIA_DISABLED, MIA_DISABLED);
  set_menu_item_attribute(menu, SC_TASKMANAGER, MIA_DISABLED | MIA_CHECKED, MIA_DISABLED | MIA_CHECKED);
  prune_system_menu(dialog);
  // A disabled item that is also checked is not "exactly disabled": it stays.
  EXPECT_EQ(item_ids(menu), (std::vector<uint16_t>{SC_MOVE, SC_TASKMANAGER}));
  prune_system_menu(kNoWindow);  // no menu: nothing happens
}

TEST_F(WindowHelpersTest, CentringKeepsAHiddenWindowHidden) {
  Hwnd hidden = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_CHOOSER);
  center_on_parent(hidden);
  EXPECT_FALSE(is_window_visible(hidden));
  EXPECT_EQ(query_window_pos(hidden).x, (320 - 190) / 2);
  EXPECT_EQ(query_window_pos(hidden).y, (200 - 170) / 2);
  Hwnd shown = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_ABOUT);
  center_on_parent(shown);
  EXPECT_TRUE(is_window_visible(shown));
  EXPECT_EQ(query_window_pos(shown).x, (320 - 238) / 2);
  EXPECT_EQ(query_window_pos(shown).y, (200 - 174) / 2);
}

}  // namespace
}  // namespace kavel::testing
