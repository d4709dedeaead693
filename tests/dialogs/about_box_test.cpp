// The about box: the version, the product it names, and how it closes.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "dialogs/about_box.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/progress_dialog.h"
#include "dialogs_fixture.h"
#include "shell/dialog_openers.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/window_view.h"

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

// Every dialog goes when it closes: after a few rounds of each, the window
// system holds what it held before, and nothing is left to sweep at the end.
TEST_F(AboutBoxTest, ClosedDialogsLeaveNoWindowBehind) {
  make_places();
  const size_t before = live_window_count();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(screen_.press_enter(open_about_box(state_)));
    ASSERT_TRUE(screen_.press_escape(open_destination_dialog(state_, place_source())));
    state_.progress.completion_command = 1004;
    const Hwnd progress = open_progress_dialog(state_);
    std::thread worker([&] { send_msg(progress, WM_COMMAND, kOperationFinishedCommand, 1); });
    ASSERT_TRUE(run_until([&] { return !is_window(progress); }));
    worker.join();
    settle();
    EXPECT_EQ(live_window_count(), before);
  }
  EXPECT_EQ(state_.about_box, kNoWindow);
  EXPECT_EQ(state_.destination_dialog, kNoWindow);
  EXPECT_EQ(state_.progress_dialog.load(), kNoWindow);
  EXPECT_FALSE(state_.progress.dialog_present.load());
}

}  // namespace
}  // namespace kavel::testing
