// The string table: texts exactly as the program shows them, lookups that
// never overrun the caller's buffer, and strings that tests make missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/strings.h"

namespace kavel {
namespace {

// Each expected text keeps its printf mark, %s or %d, so the test also pins which placeholder each
// message carries, and a changed blank or line feed anywhere in it fails the comparison.
TEST(Strings, TextsStandExactlyAsShown) {
  // Double blanks, typos and line feeds are part of the texts.
  struct Case {
    uint32_t id;
    const char* text;
  } cases[] = {
      {901, "Orvane Product Delivery Application"},
      {912, "ERROR %s: The packed file is corrupted.  Unpacking has been stopped."},
      {920, "ERROR %d: Unpacking completed successfully, but unable to run application setup "
            "program in destination directory."},
      {907, "Congratulations! The Product files have been successfully unpacked.\n\n"
            "Press OK to continue.\n"},
      {916, "ERROR %s: Unpack failed.  Check space and access privileges on destination drive.\n"
            "Do you wish to remove the files that were unpacked?"},
      {942, "Destination directory %s already exists.\n\n"
            "Please confirm: Overwrite files that have the same name as unpacked files?\n\n"
            "If unsure press 'No' and select or create a different destination."},
      {951, "Unpacked files have been removed.\n\n"
            "If you ever need to reinstall this product, run this program again."},
      {3005, "Space Available:"},
      {5000, "Choose Destination Directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(load_string(c.id), c.text) << c.id;
}

// Every id here must load as non-empty text. Id 6001 must also name Kavel on one line, and id 913
// must load as empty.
TEST(Strings, EveryShownIdIsPresentAndPlainAscii) {
  const uint32_t ids[] = {900, 901, 902, 903, 907, 911, 912, 914, 915, 916, 920, 928, 929,
                          930, 931, 933, 934, 935, 936, 937, 938, 939, 940, 941, 942, 943,
                          944, 948, 950, 951, 952, 953, 3005, 3006, 4000, 4001, 4002, 4003,
                          4004, 4005, 4006, 4007, 4008, 5000, 5001, 6000, 6001, 6002, 6003};
  for (uint32_t id : ids) {
    std::string text = load_string(id);
    EXPECT_FALSE(text.empty()) << id;
    // Only bytes 0x20 through 0x7e and '\n' pass, so a tab, a carriage return or any byte above
    // 0x7e in a text fails.
    for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << id;
  }
  std::string about = load_string(6001);
  EXPECT_NE(about.find("Kavel"), std::string::npos);
  EXPECT_EQ(about.find('\n'), std::string::npos);
  EXPECT_EQ(load_string(913), "");  // never shown, so not built
}

TEST(Strings, LoadCutsToTheBufferAndNeverOverruns) {
  char buffer[8];
  std::memset(buffer, 'X', sizeof buffer);
  // A size of 6 leaves room for 5 characters and the terminator, so the 35-character text becomes
  // "Orvan". The return counts the 5 copied characters, not the whole length, and byte 6 keeps its
  // 'X'.
  EXPECT_EQ(load_string(901, buffer, 6), 5u);
  EXPECT_STREQ(buffer, "Orvan");
  EXPECT_EQ(buffer[6], 'X');

  // Size 3 holds "OK" plus the terminator exactly; size 1 holds only the terminator, so nothing is
  // copied and 0 is returned.
  EXPECT_EQ(load_string(902, buffer, 3), 2u);  // "OK" fits exactly
  EXPECT_STREQ(buffer, "OK");
  EXPECT_EQ(load_string(902, buffer, 1), 0u);
  EXPECT_STREQ(buffer, "");

  // With size 0 not even a terminator is written, which the reset 'X' shows; a null buffer also
  // yields 0.
  buffer[0] = 'X';
  EXPECT_EQ(load_string(902, buffer, 0), 0u);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(load_string(902, nullptr, 10), 0u);

  char whole[300];
  size_t length = load_string(952, whole, sizeof whole);
  // The returned length leaves out the terminator, as strlen does.
  EXPECT_EQ(length, std::strlen(whole));
  EXPECT_EQ(std::string(whole), load_string(952));
}

TEST(Strings, MissingStringsLoadAsEmpty) {
  char buffer[50] = "stale";
  // An id with no text still clears the caller's buffer, so "stale" does not survive.
  EXPECT_EQ(load_string(1, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  {
    // Hiding the same id twice nests: once the inner hider is gone, 901 stays missing until the
    // outer one ends too.
    MissingStringForTest outer(901);
    {
      MissingStringForTest inner(901);
      EXPECT_EQ(load_string(901), "");
    }
    std::strcpy(buffer, "stale");
    EXPECT_EQ(load_string(901, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(load_string(902), "OK");  // only the hidden one is gone
  }
  EXPECT_EQ(load_string(901), "Orvane Product Delivery Application");
}

}  // namespace
}  // namespace kavel
