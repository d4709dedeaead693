// The drive list: free-space texts, the preselected place, and the places
// as the mount table and the home directory give them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include "dialogs/destination_dialog.h"
#include "dialogs/drive_list.h"
#include "dialogs/space_text.h"
#include "dialogs_fixture.h"
#include "shell/dialog_openers.h"
#include "platform/dialog.h"
#include "resources/dialog_templates.h"

namespace kavel::testing {
namespace {

TEST(SpaceText, AmountsFitTwelveCharactersWithoutLosingDigits) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "        0 KB"},
      {1, "        1 KB"},
      {1'234, "    1,234 KB"},
      {1'234'567, "1,234,567 KB"},
      {9'999'999, "9,999,999 KB"},
      {10'000'000, "    9,765 MB"},       // too wide for KB: the next unit up
      {12'345'678, "   12,056 MB"},
      {4ull << 30, "4,194,304 MB"},       // 4 TB: past 32 bits
      {20ull << 30, "   20,480 GB"},
      {std::numeric_limits<uint64_t>::max(), "   16,383 EB"},
  };
  for (const auto& [kilobytes, text] : cases) {
    EXPECT_EQ(format_kilobytes(kilobytes), text) << kilobytes;
  }
  EXPECT_EQ(kilobytes_rounded_up(0), 0u);
  EXPECT_EQ(kilobytes_rounded_up(1), 1u);
  EXPECT_EQ(kilobytes_rounded_up(1024), 1u);
  EXPECT_EQ(kilobytes_rounded_up(1025), 2u);
  EXPECT_EQ(kilobytes_rounded_up(5'153'960'754), 5'033'165u);
  EXPECT_EQ(kilobytes_rounded_up(std::numeric_limits<uint64_t>::max()), uint64_t{1} << 54);
}

// Long place names keep their start and end; the middle gives way to "…".
TEST(ShortenedInMiddle, KeepsStartAndEndAndCountsCharactersNotBytes) {
  const std::vector<std::tuple<std::string, size_t, std::string>> cases = {
      {"/media/ann/USB", 10, "/medi…/USB"},
      {"/media/ann/USB", 14, "/media/ann/USB"},
      {"/media/ann/USB", 13, "/media…nn/USB"},
      {"/mnt/données/x", 6, "/mn…/x"},
      {"/média/é", 5, "/m…/é"},
      {"abc", 1, "…"},
      {"abc", 0, ""},
      {"", 3, ""},
  };
  for (const auto& [label, columns, shortened] : cases) {
    EXPECT_EQ(shortened_in_middle(label, columns), shortened) << label << " " << columns;
    EXPECT_LE(label_columns(shortened_in_middle(label, columns)), columns);
  }
}

using DriveListTest = DialogsTest;

Place place(const std::string& label, uint64_t free_bytes, bool fixed) {
  return {label, label == "~" ? "/home/ann" : label, free_bytes, free_bytes * 2, fixed};
}

TEST_F(DriveListTest, PreselectsTheFixedLocalPlaceWithTheMostRoom) {
  struct Case {
    const char* what;
    std::vector<Place> places;
    int32_t selected;
  };
  const std::vector<Case> cases = {
      {"fixed, network, fixed",
       {place("/c", 100'000 * 1024, true), place("/net", 900'000 * 1024, false),
        place("/e", 500'000 * 1024, true)},
       2},
      {"a tie goes to the earlier", {place("~", 7'000 * 1024, true), place("/e", 7'000 * 1024, true)}, 0},
      {"same KB after truncation", {place("/c", 1536, true), place("/e", 2047, true)}, 0},
      {"no fixed place", {place("/net", 5'000, false), place("/cd", 9'000, false)}, 0},
      {"a full fixed disk is passed over", {place("/net", 5'000, false), place("/c", 0, true)}, 0},
      {"only a full CD", {place("/cd", 0, false)}, 0},
  };
  Hwnd dialog = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_DESTINATION);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Place> listed =
        fill_drive_list(dialog, DEST_DRIVES, PlaceSource{[&c] { return c.places; }, "", {}});
    EXPECT_EQ(listed.size(), c.places.size());
    EXPECT_EQ(query_list_count(dialog, DEST_DRIVES), static_cast<int32_t>(c.places.size()));
    EXPECT_EQ(query_list_selection(dialog, DEST_DRIVES), c.selected);
  }
  // 1,536 bytes are 1 KB; an empty disk shows 0, not a blank field.
  EXPECT_EQ(list_item_text(dialog, DEST_DRIVES, 0), "/cd  " "        0 KB");
  EXPECT_EQ(drive_list_item_text(place("/c", 1536, true), 4), "/c    " "        1 KB");
  EXPECT_EQ(drive_list_item_text(place("/média", 0, true), 8), "/média    " "        0 KB");
}

// The file system that will hold the path is measured, whether or not a
// listed place holds it: below /tmp a user may unpack although / is not
// listed.
TEST_F(DriveListTest, FreeSpaceIsMeasuredWhereThePathWillBeCreated) {
  const std::string home = scratch_.path() + "/home";
  std::filesystem::create_directories(home);
  std::ofstream(scratch_.path() + "/plain") << "x";
  std::vector<std::string> asked;
  PlaceSource source{[] { return std::vector<Place>{}; }, home, [&asked](const std::string& path) {
                       asked.push_back(path);
                       return file_system_space(path);
                     }};
  std::string text;
  uint64_t kilobytes = 77;
  EXPECT_TRUE(query_free_space(source, "~/pkg/new", text, kilobytes));
  EXPECT_EQ(asked, std::vector<std::string>{home + "/pkg/new"});
  EXPECT_EQ(text, format_kilobytes(kilobytes));
  const std::optional<FileSystemSpace> space = measure_destination(source, scratch_.path() + "/a/b");
  ASSERT_TRUE(space.has_value());
  EXPECT_EQ(space->measured_at, scratch_.path());
  EXPECT_GT(space->block_size, 0u);

  kilobytes = 77;
  EXPECT_FALSE(query_free_space(source, scratch_.path() + "/plain/below", text, kilobytes));
  EXPECT_EQ(text, "?");
  EXPECT_EQ(kilobytes, 77u);
  EXPECT_FALSE(query_free_space(source, "~other/x", text, kilobytes));
}

// The places from a mount table and a home directory, as the running system
// would give them: home first, then the writable real mounts.
TEST_F(DriveListTest, ListsThePlacesOfTheMountTable) {
  namespace fs = std::filesystem;
  const std::string t = scratch_.path();
  fs::create_directories(t + "/home");
  fs::create_directories(t + "/disk");
  fs::create_directories(t + "/proc");
  std::ofstream(t + "/mountinfo")
      << "21 1 8:1 / " << t << "/disk rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      << "22 1 0:5 / " << t << "/proc rw,relatime shared:1 - proc none rw\n";
  VolumeSources sources{t + "/mountinfo", t + "/sys", t + "/home"};
  state_.destination_request.initial_path = t + "/home/pkg";
  Hwnd dialog = open_destination_dialog(state_, place_source_from(sources));
  ASSERT_EQ(query_list_count(dialog, DEST_DRIVES), 2);
  const std::string first = list_item_text(dialog, DEST_DRIVES, 0);
  const std::string second = list_item_text(dialog, DEST_DRIVES, 1);
  EXPECT_EQ(first.rfind("~ ", 0), 0u);
  EXPECT_EQ(second.rfind(shortened_in_middle(t + "/disk", 10) + "  ", 0), 0u);
  EXPECT_EQ(label_columns(first), label_columns(second));  // the figures line up
  EXPECT_EQ(first.back(), 'B');  // KB, or a larger unit on a big disk
  EXPECT_EQ(dlg_item_text(dialog, DEST_PATH), t + "/home/pkg");
}

}  // namespace
}  // namespace kavel::testing
