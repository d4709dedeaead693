// The destination dialog driven as a user would: what the path field
// offers, how a typed path is read, the space check, the confirmations, and
// Enter and Escape.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dialogs/destination_dialog.h"
#include "dialogs/drive_list.h"
#include "dialogs/space_text.h"
#include "dialogs_fixture.h"
#include "shell/dialog_openers.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "resources/dialog_templates.h"
#include "shell/delivery_state.h"
#include "dialogs/required_space.h"
#include "container/unpacked_footprint.h"

namespace kavel::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kReply = 1003;

class DestinationDialogTest : public DialogsTest {
 protected:
  DestinationDialogTest() {
    make_places();
    DestinationRequest& request = state_.destination_request;
    request.title = "Select Product Destination";
    request.instructions = "Choose where to unpack.";
    request.initial_path = home_ + "/pkg";
    request.required_size = 5'000'000;
    request.reply_command = kReply;
  }

  Hwnd open() {
    Hwnd dialog = open_destination_dialog(state_, place_source());
    EXPECT_NE(dialog, kNoWindow);
    return dialog;
  }

  // Types `path` into the path field with place `place` selected, presses
  // OK and lets everything run; the boxes get the answers of the rules set.
  void submit(Hwnd dialog, int32_t place, const std::string& path) {
    ASSERT_TRUE(screen_.select_item(dialog, DEST_DRIVES, place));
    settle();
    ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, path));
    ASSERT_TRUE(screen_.press_button(dialog, DID_OK));
    settle();
  }

  // The texts of the boxes shown so far, from the `first`-th on.
  std::vector<std::string> box_texts(size_t first = 0) const {
    std::vector<std::string> texts;
    for (size_t i = first; i < screen_.boxes().size(); ++i) texts.push_back(screen_.boxes()[i].view.text);
    return texts;
  }
};

TEST_F(DestinationDialogTest, OpensWithTheRequestPlacesAndRequiredSpace) {
  Hwnd dialog = open();
  EXPECT_EQ(state_.destination_dialog, dialog);
  EXPECT_EQ(window_text(dialog), "Select Product Destination");
  EXPECT_EQ(dlg_item_text(dialog, DEST_INSTRUCTIONS), "Choose where to unpack.");
  EXPECT_EQ(dlg_item_text(dialog, DID_OK), "OK");
  EXPECT_EQ(dlg_item_text(dialog, DID_CANCEL), "Cancel");
  EXPECT_EQ(dlg_item_text(dialog, DEST_SPACE_AVAILABLE_LABEL), "Space Available:");
  EXPECT_EQ(dlg_item_text(dialog, DEST_SPACE_REQUIRED_LABEL), "Space Required:");
  // 5,000,000 bytes are 4,883 KB, rounded up.
  EXPECT_EQ(dlg_item_text(dialog, DEST_SPACE_REQUIRED), "    4,883 KB");
  // Labels padded to one width, so the figures line up; a label too long for
  // the list (27 characters wide, 24 inside) is shortened in the middle, so
  // the figures show whole.
  ASSERT_EQ(query_list_count(dialog, DEST_DRIVES), 2);
  EXPECT_EQ(list_item_text(dialog, DEST_DRIVES, 0), "~" + std::string(9, ' ') + "  9,000,000 KB");
  EXPECT_EQ(list_item_text(dialog, DEST_DRIVES, 1), shortened_in_middle(data_, 10) + "  1,000,000 KB");
  EXPECT_EQ(label_columns(list_item_text(dialog, DEST_DRIVES, 1)), item_columns(dialog, DEST_DRIVES));
  EXPECT_EQ(query_list_selection(dialog, DEST_DRIVES), 0);
  // The selected place with the initial path's directory part.
  EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), home_ + "/pkg");
  // Centred on the 320 x 200 desktop; the system menu has no Close.
  const WindowPos pos = query_window_pos(dialog);
  EXPECT_EQ(pos.x, (320 - 292) / 2);
  EXPECT_EQ(pos.y, (200 - 163) / 2);
  EXPECT_FALSE(query_menu_item(window_from_id(dialog, FID_SYSMENU), SC_CLOSE, true, nullptr));
}

TEST_F(DestinationDialogTest, WithoutPlacesTheListAndThePathFieldStayEmpty) {
  places_.clear();
  Hwnd dialog = open();
  EXPECT_EQ(query_list_count(dialog, DEST_DRIVES), 0);
  EXPECT_EQ(query_list_selection(dialog, DEST_DRIVES), LIT_NONE);
  EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), "");
  // A relative path has no place to go below.
  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, "WORK"));
  ASSERT_TRUE(screen_.press_enter(dialog));
  settle();
  EXPECT_EQ(box_texts(), (std::vector<std::string>{
                             "WORK is not a valid directory.\n\nPlease reenter a valid directory name."}));
  EXPECT_TRUE(commands_.empty());
}

TEST_F(DestinationDialogTest, TypedPathsAreReadOnPlaces) {
  struct Case {
    int32_t place;      // selected in the drive list: 0 "~", 1 data
    std::string typed;
    std::string expected;  // empty: not a valid directory
  };
  const std::vector<Case> cases = {
      {1, "WORK", data_ + "/WORK"},               // relative: below the selected place
      {1, "WORK/new", data_ + "/WORK/new"},
      {0, data_ + "/work", data_ + "/work"},     // absolute: as typed, whatever is selected
      {1, "~", home_ + "/pkg"},                  // a label alone: place + initial directory
      {0, data_, data_ + "/pkg"},
      {1, "~/x", home_ + "/x"},                  // below the home directory
      {0, data_ + "/", data_},                   // the place's root itself
      {1, "new/", data_ + "/new"},
      {1, "a//b", ""},                           // an empty component
      {0, data_ + "//b", ""},
      {1, "~other/x", ""},                       // someone else's home
      {1, std::string("a\0b", 3), ""},           // a NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    commands_.clear();
    const size_t shown = screen_.boxes().size();
    state_.destination_path = "unchanged";
    Hwnd dialog = open();
    submit(dialog, c.place, c.typed);
    if (c.expected.empty()) {
      const std::string shown_path = c.typed.substr(0, c.typed.find('\0'));
      EXPECT_EQ(box_texts(shown), (std::vector<std::string>{
                    shown_path + " is not a valid directory.\n\nPlease reenter a valid directory name."}));
      EXPECT_TRUE(commands_.empty());
      EXPECT_TRUE(is_window_visible(dialog));
      EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), c.typed);  // kept for editing
      EXPECT_EQ(state_.destination_path, "unchanged");
    } else {
      EXPECT_EQ(commands_, (std::vector<PostedCommand>{{kReply, 1}}));
      EXPECT_EQ(state_.destination_path, c.expected);
      EXPECT_TRUE(fs::is_directory(c.expected));
      EXPECT_FALSE(is_window_visible(dialog));
      EXPECT_EQ(state_.destination_dialog, kNoWindow);
    }
  }
}

TEST_F(DestinationDialogTest, ThePathFieldFollowsThePickedPlace) {
  Hwnd dialog = open();
  ASSERT_TRUE(screen_.select_item(dialog, DEST_DRIVES, 1));
  settle();
  EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), data_ + "/pkg");
  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, "~/tools"));
  ASSERT_TRUE(screen_.select_item(dialog, DEST_DRIVES, 1));  // no change: nothing moves
  ASSERT_TRUE(screen_.focus(dialog, DID_OK));
  ASSERT_TRUE(screen_.focus(dialog, DEST_PATH));
  settle();
  EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), "~/tools");
  ASSERT_TRUE(screen_.select_item(dialog, DEST_DRIVES, 0));
  settle();
  ASSERT_TRUE(screen_.select_item(dialog, DEST_DRIVES, 1));
  settle();
  EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), data_ + "/tools");
  // A relative path, or one no place holds, stays as it is.
  for (const std::string& path : {std::string("WORK"), std::string("/elsewhere/x")}) {
    ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, path));
    ASSERT_TRUE(screen_.select_item(dialog, DEST_DRIVES, 0));
    settle();
    EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), path);
    ASSERT_TRUE(screen_.select_item(dialog, DEST_DRIVES, 1));
    settle();
  }
}

TEST_F(DestinationDialogTest, SpaceIsCheckedOnThePlaceThatHoldsThePath) {
  const std::string kLowSpace = "WARNING: The destination selected does not appear to have enough space.";
  struct Case {
    std::string typed;
    uint64_t data_free_kb;
    uint64_t required_bytes;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"big", 4'883, 5'000'000, false},      // equal is enough
      {"big", 4'882, 5'000'000, true},
      {"one", 1, 1, false},                  // 1 byte needs 1 KB
      {"two", 1, 1025, true},                // 1025 bytes need 2 KB
      // No place holds it: measured where it will be made.
      {scratch_.path() + "/elsewhere", 1u << 30, 1, false},
  };
  screen_.answer_boxes("WARNING", MBID_CANCEL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " " + std::to_string(c.data_free_kb));
    places_[1].free_bytes = c.data_free_kb * 1024 + 1023;
    state_.destination_request.required_size = c.required_bytes;
    commands_.clear();
    const size_t shown = screen_.boxes().size();
    // Selected: the home directory, with plenty of room; the path is on data.
    Hwnd dialog = open();
    submit(dialog, 0, c.typed[0] == '/' ? c.typed : data_ + "/" + c.typed);
    const std::vector<std::string> texts = box_texts(shown);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind(kLowSpace, 0) == 0, c.warned);
    // Cancel on the warning keeps the dialog open.
    EXPECT_EQ(commands_.empty(), c.warned);
  }
}

// Space Required is what the files take on the destination's blocks, with
// a fifth on top, and it is the figure the warning compares: here
// 1 + 4,097 + 0 bytes in two directories take 4 + 8 + 0 + 8 KB, 24 KB with
// the margin, far above the 1 KB of the bytes alone.
TEST_F(DestinationDialogTest, SpaceRequiredIsTheUnpackedFilesOnTheDestinationsBlocks) {
  const std::string kLowSpace = "WARNING: The destination selected does not appear to have enough space.";
  state_.destination_request.space_needed = [](uint64_t block_size) {
    return with_margin(space_on_disk(UnpackedFootprint{{1, 4097, 0}, 2}, block_size));
  };
  screen_.answer_boxes("WARNING", MBID_CANCEL);
  for (const auto& [free_kb, warned] : std::vector<std::pair<uint64_t, bool>>{{24, false}, {23, true}}) {
    SCOPED_TRACE(free_kb);
    places_[1].free_bytes = free_kb * 1024;
    const size_t shown = screen_.boxes().size();
    Hwnd dialog = open();
    EXPECT_EQ(dlg_item_text(dialog, DEST_SPACE_REQUIRED), "       24 KB");
    submit(dialog, 1, data_ + "/pkg");
    const std::vector<std::string> texts = box_texts(shown);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind(kLowSpace, 0) == 0, warned);
  }
}

// Space Available follows the typed path: the place that holds it is
// selected, and a path that no place holds shows the file system it would
// be created on as an item of its own, which goes again when a place holds
// the path once more.
TEST_F(DestinationDialogTest, SpaceAvailableFollowsTheTypedPath) {
  Hwnd dialog = open();
  ASSERT_EQ(query_list_selection(dialog, DEST_DRIVES), 0);
  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, data_ + "/tools"));
  settle();
  EXPECT_EQ(query_list_selection(dialog, DEST_DRIVES), 1);
  EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), data_ + "/tools");

  const std::string outside = scratch_.path() + "/outside";
  fs::create_directories(outside);
  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, outside + "/new/pkg"));
  settle();
  ASSERT_EQ(query_list_count(dialog, DEST_DRIVES), 3);
  EXPECT_EQ(query_list_selection(dialog, DEST_DRIVES), 2);
  const std::string item = list_item_text(dialog, DEST_DRIVES, 2);
  EXPECT_EQ(item.rfind(shortened_in_middle(outside, 10) + "  ", 0), 0u) << item;
  EXPECT_EQ(label_columns(item), label_columns(list_item_text(dialog, DEST_DRIVES, 0))) << "the figures line up";
  // It is measured and thus no false warning; a relative path goes below it.
  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, "pkg"));
  settle();
  EXPECT_EQ(query_list_selection(dialog, DEST_DRIVES), 2);

  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, "~/pkg"));
  settle();
  EXPECT_EQ(query_list_count(dialog, DEST_DRIVES), 2);
  EXPECT_EQ(query_list_selection(dialog, DEST_DRIVES), 0);

  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, outside));
  ASSERT_TRUE(screen_.press_button(dialog, DID_OK));
  settle();
  ASSERT_FALSE(screen_.boxes().empty());
  EXPECT_EQ(screen_.boxes().back().view.text.rfind("Destination directory " + outside + " already exists", 0), 0u);
}

TEST_F(DestinationDialogTest, GoingOnDespiteLowSpaceReachesTheConfirmation) {
  places_[1].free_bytes = 0;
  screen_.answer_boxes("WARNING", MBID_OK);
  Hwnd dialog = open();
  submit(dialog, 1, "WORK");
  EXPECT_EQ(screen_.boxes().size(), 2u);
  EXPECT_EQ(commands_, (std::vector<PostedCommand>{{kReply, 1}}));
}

TEST_F(DestinationDialogTest, ConfirmationCreatesOrReusesTheDirectory) {
  const std::string file = data_ + "/plain-file";
  std::ofstream(file) << "x";
  fs::create_directories(data_ + "/existing");
  struct Case {
    std::string path;
    uint32_t create_answer;  // to 914
    uint32_t reuse_answer;   // to 942
    ResultCode expected;
    std::vector<std::string> asked;  // box texts from their start
  };
  const std::vector<Case> cases = {
      {data_ + "/new", MBID_OK, MBID_YES, kSuccess, {"Please confirm that you wish to create " + data_ + "/new directory."}},
      {data_ + "/declined", MBID_CANCEL, MBID_YES, kCancelled, {"Please confirm that you wish to create"}},
      {data_ + "/a/b/c", MBID_OK, MBID_YES, kSuccess, {"Please confirm that you wish to create"}},
      {file + "/b", MBID_OK, MBID_YES, kCannotCreateDestination,
       {"Please confirm that you wish to create", "Could not create " + file + "/b directory.\n\nPlease reenter"}},
      {data_ + "/existing", MBID_OK, MBID_YES, kSuccess, {"Destination directory " + data_ + "/existing already exists."}},
      {data_ + "/existing", MBID_OK, MBID_NO, kCancelled, {"Destination directory"}},
      {file, MBID_OK, MBID_YES, kSuccess, {"Destination directory " + file + " already exists."}},
  };
  uint32_t create_answer = MBID_OK;
  uint32_t reuse_answer = MBID_YES;
  screen_.set_box_policy([&](const MessageBoxView& box) -> std::optional<uint32_t> {
    if (box.text.rfind("Please confirm", 0) == 0) return create_answer;
    if (box.text.rfind("Destination directory", 0) == 0) return reuse_answer;
    return box.default_button;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    create_answer = c.create_answer;
    reuse_answer = c.reuse_answer;
    const size_t shown = screen_.boxes().size();
    EXPECT_EQ(confirm_destination(HWND_DESKTOP, c.path), c.expected);
    const std::vector<std::string> texts = box_texts(shown);
    ASSERT_EQ(texts.size(), c.asked.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].rfind(c.asked[i], 0), 0u) << texts[i];
    if (c.expected == kSuccess) {
      EXPECT_TRUE(fs::exists(c.path));
    }
  }
  EXPECT_FALSE(fs::exists(data_ + "/declined"));
  // The system's reason follows the message.
  bool reason_shown = false;
  for (const auto& box : screen_.boxes())
    reason_shown |= box.view.text.rfind("Could not create", 0) == 0 && box.view.text.find("(Not a directory)") != std::string::npos;
  EXPECT_TRUE(reason_shown);
  // Every directory made is reported, outermost first, for the rollback.
  std::vector<std::string> created;
  EXPECT_EQ(confirm_destination(HWND_DESKTOP, data_ + "/x/y", &created), kSuccess);
  EXPECT_EQ(created, (std::vector<std::string>{data_ + "/x", data_ + "/x/y"}));
  EXPECT_EQ(screen_.boxes()[0].view.style & (MB_BUTTON_MASK | MB_ICON_MASK), MB_OKCANCEL | MB_QUERY);
}

TEST_F(DestinationDialogTest, AFailedConfirmationKeepsTheDialogOpen) {
  Hwnd dialog = open();
  std::ofstream(data_ + "/a") << "x";
  submit(dialog, 1, "a/b");  // its parent is a file: 914, then 915
  EXPECT_EQ(box_texts().size(), 2u);
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(is_window_visible(dialog));
  EXPECT_EQ(state_.destination_dialog, dialog);
}

TEST_F(DestinationDialogTest, EnterIsOkAndEscapeIsCancel) {
  Hwnd dialog = open();
  ASSERT_TRUE(screen_.press_enter(dialog));
  settle();
  EXPECT_EQ(commands_, (std::vector<PostedCommand>{{kReply, 1}}));
  EXPECT_EQ(state_.destination_path, home_ + "/pkg");

  commands_.clear();
  state_.destination_path = "kept";
  dialog = open();
  ASSERT_TRUE(screen_.type_text(dialog, DEST_PATH, "elsewhere"));
  ASSERT_TRUE(screen_.press_escape(dialog));
  settle();
  EXPECT_EQ(commands_, (std::vector<PostedCommand>{{kReply, 0}}));
  EXPECT_EQ(state_.destination_path, "kept");
  EXPECT_FALSE(is_window_visible(dialog));
  EXPECT_EQ(state_.destination_dialog, kNoWindow);
}

}  // namespace
}  // namespace kavel::testing
