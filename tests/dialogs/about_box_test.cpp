// The about box: the version, the product it names, and how it closes.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/about_box.h"
#include "dialogs_fixture.h"
#include "platform/dialog.h"
#include "platform/menu.h"

namespace kavel::testing {
namespace {

using AboutBoxTest = DialogsTest;

TEST_F(AboutBoxTest, ShowsTheVersionAndTheProduct) {
  // Before a product record has been read.
  Hwnd box = open_about_box(state_);
  ASSERT_NE(box, kNoWindow);
  EXPECT_EQ(state_.about_box, box);
  EXPECT_EQ(window_text(box), "About Box");
  EXPECT_EQ(dlg_item_text(box, 603), "Version:");
  EXPECT_EQ(dlg_item_text(box, ABOUT_VERSION), "2.0");
  EXPECT_EQ(dlg_item_text(box, 604), "Product:");
  EXPECT_EQ(dlg_item_text(box, ABOUT_PRODUCT), "Unnamed product");
  EXPECT_FALSE(dlg_item_text(box, ABOUT_DESCRIPTION).empty());
  EXPECT_EQ(dlg_item_text(box, DID_OK), "OK");
  EXPECT_FALSE(query_menu_item(window_from_id(box, FID_SYSMENU), SC_CLOSE, true, nullptr));

  std::strcpy(state_.container.product_description, "Orchard Notes");
  Hwnd second = open_about_box(state_);
  EXPECT_NE(second, box);  // each pick opens a new one
  EXPECT_EQ(dlg_item_text(second, ABOUT_PRODUCT), "Orchard Notes");
}

TEST_F(AboutBoxTest, OkEnterAndEscapeCloseItWithoutACommand) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    Hwnd box = open_about_box(state_);
    ASSERT_TRUE(way == 0 ? screen_.press_button(box, DID_OK)
                         : way == 1 ? screen_.press_enter(box) : screen_.press_escape(box));
    settle();
    EXPECT_FALSE(is_window_visible(box));
  }
  EXPECT_TRUE(commands_.empty());
}

}  // namespace
}  // namespace kavel::testing
