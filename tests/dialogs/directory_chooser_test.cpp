// The directory chooser behind Browse, driven as a user would: where it
// starts, entering directories with a single click, going up, changing
// places, and what OK and Cancel leave in the destination dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dialogs/destination_dialog.h"
#include "dialogs/directory_chooser.h"
#include "dialogs/drive_list.h"
#include "dialogs_fixture.h"
#include "shell/dialog_openers.h"
#include "platform/dialog.h"
#include "resources/dialog_templates.h"

namespace kavel::testing {
namespace {

namespace fs = std::filesystem;

class DirectoryChooserTest : public DialogsTest {
 protected:
  DirectoryChooserTest() {
    make_places();
    for (const char* dir : {"/apps/tools", "/apps/zeta", "/Bin", "/.hidden"}) fs::create_directories(home_ + dir);
    fs::create_directories(data_ + "/stuff");
    state_.destination_request.initial_path = home_ + "/pkg";
    state_.destination_request.reply_command = 1003;
    dialog_ = open_destination_dialog(state_, place_source());
  }

  // Presses Browse; `acts` then run one by one on the chooser as it stands.
  // Returns what the chooser showed at each act.
  using Act = std::function<void(Hwnd chooser)>;
  std::vector<std::vector<std::string>> browse(std::vector<Act> acts) {
    std::vector<std::vector<std::string>> seen;
    for (Act& act : acts) {
      screen_.add_step([this, act, &seen](HeadlessRenderer& user) {
        Hwnd chooser = user.find_dialog(DLG_CHOOSER);
        if (chooser == kNoWindow) return false;
        std::vector<std::string> entries{dlg_item_text(chooser, CHOOSER_DIRECTORY_LABEL)};
        for (int32_t i = 0; i < query_list_count(chooser, CHOOSER_DIRECTORIES); ++i) {
          entries.push_back(list_item_text(chooser, CHOOSER_DIRECTORIES, i));
        }
        seen.push_back(entries);
        act(chooser);
        return true;
      });
    }
    EXPECT_TRUE(screen_.press_button(dialog_, DEST_BROWSE));
    EXPECT_TRUE(run_until([this] { return screen_.steps_done() && screen_.find_dialog(DLG_CHOOSER) == kNoWindow; }));
    settle();
    return seen;
  }

  Act click(int32_t index) {
    return [this, index](Hwnd chooser) { screen_.select_item(chooser, CHOOSER_DIRECTORIES, index); };
  }
  Act press(uint16_t button) {
    return [this, button](Hwnd chooser) { screen_.press_button(chooser, button); };
  }

  Hwnd dialog_ = kNoWindow;
};

TEST_F(DirectoryChooserTest, ASingleClickEntersAndOkReturnsTheDirectory) {
  const auto seen = browse({click(1), click(0), click(1), press(DID_OK)});
  // It starts where the path field points, or above it where that is missing;
  // hidden directories are not offered.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"Directory: " + home_, "..", "apps", "Bin"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"Directory: " + home_ + "/apps", "..", "tools", "zeta"}));
  EXPECT_EQ(seen[2], (std::vector<std::string>{"Directory: " + home_, "..", "apps", "Bin"}));  // ".." went up
  EXPECT_EQ(seen[3][0], "Directory: " + home_ + "/apps");
  EXPECT_EQ(dlg_item_text(dialog_, DEST_PATH), home_ + "/apps");
  EXPECT_EQ(query_list_selection(dialog_, DEST_DRIVES), 0);
  // The destination dialog stays open and has posted nothing.
  EXPECT_TRUE(is_window_visible(dialog_));
  EXPECT_TRUE(commands_.empty());
}

TEST_F(DirectoryChooserTest, OkWithoutMovingReturnsTheStartDirectory) {
  ASSERT_TRUE(screen_.type_text(dialog_, DEST_PATH, "~/apps/tools"));
  const auto seen = browse({press(DID_OK)});
  EXPECT_EQ(seen[0], (std::vector<std::string>{"Directory: " + home_ + "/apps/tools", ".."}));
  EXPECT_EQ(dlg_item_text(dialog_, DEST_PATH), home_ + "/apps/tools");
}

TEST_F(DirectoryChooserTest, ThePlaceRootGivesThePlaceWithTheInitialDirectory) {
  const auto seen = browse({[this](Hwnd chooser) { screen_.select_item(chooser, CHOOSER_DRIVES, 1); },
                            press(DID_OK)});
  EXPECT_EQ(seen[1], (std::vector<std::string>{"Directory: " + data_, "..", "stuff"}));
  EXPECT_EQ(dlg_item_text(dialog_, DEST_PATH), data_ + "/pkg");
  EXPECT_EQ(query_list_selection(dialog_, DEST_DRIVES), 1);
}

TEST_F(DirectoryChooserTest, APlaceMountedSinceTheDialogOpenedJoinsTheDriveList) {
  const std::string stick = scratch_.path() + "/stick";
  fs::create_directories(stick + "/photos");
  places_.push_back({stick, stick, 4096, 8192, false});
  const auto seen = browse({[this](Hwnd chooser) { screen_.select_item(chooser, CHOOSER_DRIVES, 2); },
                            click(1), press(DID_OK)});
  EXPECT_EQ(dlg_item_text(dialog_, DEST_PATH), stick + "/photos");
  ASSERT_EQ(query_list_count(dialog_, DEST_DRIVES), 3);
  EXPECT_EQ(query_list_selection(dialog_, DEST_DRIVES), 2);
  EXPECT_EQ(list_item_text(dialog_, DEST_DRIVES, 2).rfind(shortened_in_middle(stick, 10), 0), 0u);
  // Every item is as wide as the others again.
  EXPECT_EQ(label_columns(list_item_text(dialog_, DEST_DRIVES, 0)),
            label_columns(list_item_text(dialog_, DEST_DRIVES, 2)));
}

// ".." goes on past a place's root, so a directory no place holds can be
// chosen; the destination dialog then shows that directory's own file
// system beside "Space Available".
TEST_F(DirectoryChooserTest, GoingUpPastThePlaceReachesAnyDirectory) {
  const std::string outside = scratch_.path() + "/outside";
  fs::create_directories(outside);
  const auto seen = browse({click(0), [this](Hwnd chooser) {
                              for (int32_t i = 0; i < query_list_count(chooser, CHOOSER_DIRECTORIES); ++i) {
                                if (list_item_text(chooser, CHOOSER_DIRECTORIES, i) == "outside") {
                                  screen_.select_item(chooser, CHOOSER_DIRECTORIES, i);
                                }
                              }
                            },
                            press(DID_OK)});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], (std::vector<std::string>{"Directory: " + scratch_.path(), "..", "data", "home", "outside"}));
  EXPECT_EQ(seen[2], (std::vector<std::string>{"Directory: " + outside, ".."}));
  EXPECT_EQ(dlg_item_text(dialog_, DEST_PATH), outside);
  ASSERT_EQ(query_list_count(dialog_, DEST_DRIVES), 3);
  EXPECT_EQ(query_list_selection(dialog_, DEST_DRIVES), 2);
  EXPECT_EQ(list_item_text(dialog_, DEST_DRIVES, 2).rfind(shortened_in_middle(outside, 10) + "  ", 0), 0u);
}

TEST_F(DirectoryChooserTest, CancelAndHelpChangeNothing) {
  state_.destination_path = "kept";
  const std::string field = dlg_item_text(dialog_, DEST_PATH);
  std::string title, ok;
  browse({[&](Hwnd chooser) {
            title = window_text(chooser);
            ok = dlg_item_text(chooser, DID_OK);
          },
          click(1), press(CHOOSER_HELP), press(DID_CANCEL)});
  EXPECT_EQ(title, "Choose Destination Directory");
  // Help says how the chooser is worked.
  ASSERT_FALSE(screen_.boxes().empty());
  EXPECT_EQ(screen_.boxes().back().view.text.rfind("Pick a place in the Drive list", 0), 0u);
  EXPECT_EQ(ok, "OK");
  EXPECT_EQ(state_.destination_path, "kept");
  EXPECT_EQ(dlg_item_text(dialog_, DEST_PATH), field);
  EXPECT_EQ(query_list_selection(dialog_, DEST_DRIVES), 0);
  EXPECT_TRUE(commands_.empty());
}

}  // namespace
}  // namespace kavel::testing
