// The message box operations: texts filled from the string table and cut at
// their limit, the caption, window id and style every box gets, and the
// bare alert.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/strings.h"
#include "dialogs/message_boxes.h"
#include "ui/headless/headless_renderer.h"

namespace kavel {
namespace {

// One table row: a format text as the string table would hold it, the arguments given to it, and
// the exact text it must become.
struct FormatCase {
  const char* format;
  FormatArguments arguments;
  std::string expected;
};

// Only the first two text slots are set and the second defaults to null, so a format with more %s
// than texts reads a null slot, which the cases expect to come out empty.
FormatArguments texts(const char* first, const char* second = nullptr) {
  FormatArguments arguments;
  arguments.texts[0] = first;
  arguments.texts[1] = second;
  return arguments;
}
// has_number is what lets %d be filled: a row built with texts() leaves it unset, and its %d then
// produces nothing.
FormatArguments number(int32_t value) {
  FormatArguments arguments;
  arguments.number = value;
  arguments.has_number = true;
  return arguments;
}

// The rows pin each rule. An empty or null text becomes nothing. A %d with no number becomes
// nothing. %% yields one %. A % followed by anything else, or ending the text, is copied as it
// stands ("5% off%").
TEST(FormatTableStringTest, FillsPlaceholdersAndNeverReadsWhatIsNotGiven) {
  const FormatCase cases[] = {
      {"ERROR %s: corrupted", texts(""), "ERROR : corrupted"},
      {"ERROR %d: setup", number(5011), "ERROR 5011: setup"},
      {"%s to %s.", texts("A", "B"), "A to B."},
      {"no placeholder", texts("ignored"), "no placeholder"},
      {"%s and %s", texts("only one"), "only one and "},
      {"%d where text was given", texts("x"), " where text was given"},
      {"100%% sure, 5% off%", texts("x"), "100% sure, 5% off%"},
      {"%s", texts(nullptr), ""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format_table_string(c.format, c.arguments), c.expected) << c.format;
  }
}

TEST(FormatTableStringTest, ALongTextIsCutAtItsLimit) {
  // 259 path characters plus 67 description characters plus the wording of string 952 exceed
  // kFormattedTextLimit. The result must therefore be cut to exactly that length, and the rfind at
  // position 0 checks that the cut falls after the whole path.
  const std::string long_path(259, 'p');
  const std::string description(67, 'd');
  const std::string text = format_table_string(load_string(952), texts(long_path.c_str(), description.c_str()));
  EXPECT_EQ(text.size(), kFormattedTextLimit);
  EXPECT_EQ(text.rfind("Temporary installation files extracted to " + long_path, 0), 0u);
}

// The window system draws through the headless renderer, which records every box and sound and
// answers boxes as scripted. user_ is declared first because windows_ is built from its address,
// and members are constructed in declaration order.
class MessageBoxTest : public ::testing::Test {
 protected:
  HeadlessRenderer user_;
  WindowSystem windows_{&user_};
};

TEST_F(MessageBoxTest, EveryBoxHasTheCaptionItsIdAndIsMovable) {
  // Scripts No as the answer. The box's return value must then be that answer.
  user_.answer_boxes("Orchard", MBID_NO);
  EXPECT_EQ(show_string_ss(HWND_DESKTOP, 950, "Orchard", "/srv/orchard", MB_YESNO | MB_QUERY), MBID_NO);
  ASSERT_EQ(user_.boxes().size(), 1u);
  const MessageBoxView& box = user_.boxes()[0].view;
  EXPECT_EQ(box.caption, "Orvane Product Delivery Application");
  EXPECT_EQ(box.window_id, kMessageBoxId);
  // MB_MOVEABLE is added to whatever style the caller passes.
  EXPECT_EQ(box.style, MB_YESNO | MB_QUERY | MB_MOVEABLE);
  EXPECT_EQ(box.text,
            "Orchard was previously unpacked to\n\n/srv/orchard.\n\nWould you like to delete the unpacked "
            "temporary files and exit?");
}

// While `missing` lives, string 907 cannot be loaded.
TEST_F(MessageBoxTest, AMissingStringShowsAnEmptyTextOrOnlyAnAlarm) {
  MissingStringForTest missing(907);
  EXPECT_EQ(show_string(HWND_DESKTOP, 907, MB_OK | MB_INFORMATION), MBID_OK);
  ASSERT_EQ(user_.boxes().size(), 1u);
  EXPECT_EQ(user_.boxes()[0].view.text, "");

  // Unlike show_string, an alert whose string is missing shows no box. It plays the error sound
  // and returns MBID_ERROR instead of a button id.
  EXPECT_EQ(show_alert(HWND_DESKTOP, 907, MB_OK | MB_ERROR, false), MBID_ERROR);
  EXPECT_EQ(user_.boxes().size(), 1u) << "the alert shows nothing";
  ASSERT_EQ(user_.sounds().size(), 1u);
  EXPECT_EQ(user_.sounds()[0].kind, WA_ERROR);
}

TEST_F(MessageBoxTest, AnAlertKeepsItsStyleAndSoundsOnlyWhenAsked) {
  // With the last argument false, the box keeps the given style unchanged and no sound is made.
  EXPECT_EQ(show_alert(HWND_DESKTOP, 929, MB_OK | MB_ERROR, false), MBID_OK);
  ASSERT_EQ(user_.boxes().size(), 1u);
  EXPECT_EQ(user_.boxes()[0].view.style, MB_OK | MB_ERROR);
  EXPECT_EQ(user_.boxes()[0].view.text, "Failed to create main window.");
  EXPECT_TRUE(user_.sounds().empty());
}

}  // namespace
}  // namespace kavel
