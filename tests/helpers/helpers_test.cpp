// The shared helpers: grouped numbers and the current directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "shell/current_directory.h"
#include "dialogs/format_grouped_number.h"

namespace kavel {
namespace {

// The width counts the terminating NUL, so the text fills width - 1 characters: 1234 in 10 gives
// four spaces and "1,234", nine in all. When the grouped text is longer, its left end is dropped:
// 12345678 groups to "12,345,678", ten characters, so in width 10 only "2,345,678" remains. A zero
// prints as blanks only, and width 1 leaves just the NUL.
TEST(FormatGroupedNumber, RightAlignsAndGroupsInThrees) {
  struct Case {
    uint32_t value;
    uint16_t width;
    const char* text;
  } cases[] = {
      {1234567, 10, "1,234,567"},
      {1234, 10, "    1,234"},
      {12345678, 10, "2,345,678"},  // what does not fit is dropped on the left
      {0, 10, "         "},
      {7, 4, "  7"},
      {100, 4, "100"},
      {5104, 6, "5,104"},
      {5010, 6, "5,010"},
      {999, 6, "  999"},
      {4294967295u, 14, "4,294,967,295"},
      {1234, 5, ",234"},
      {5, 1, ""},
  };
  for (const Case& k : cases) {
    char buffer[32];
    // Pre-filling with 'X' lets the check below see any byte written at buffer[width], one past
    // the NUL that ends the field.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_STREQ(format_grouped_number(k.value, buffer, k.width), k.text) << k.value << " in " << k.width;
    EXPECT_EQ(buffer[k.width], 'X') << "nothing written beyond the field";
  }
}

class CurrentDirectoryTest : public ::testing::Test {
 protected:
  // Saves the starting directory so that the destructor can restore it, keeping one test's chdir
  // from affecting the tests after it.
  CurrentDirectoryTest() { saved_ = getcwd(buffer_, sizeof buffer_); }
  ~CurrentDirectoryTest() override { (void)chdir(saved_.c_str()); }
  char buffer_[4096];
  std::string saved_;
};

TEST_F(CurrentDirectoryTest, SetsAndSavesTheCurrentDirectory) {
  char pattern[] = "/tmp/kavel-cwd-XXXXXX";
  // mkdtemp gives a fresh, unique, empty directory, so the rmdir at the end can remove it.
  const std::string dir = mkdtemp(pattern);
  EXPECT_EQ(set_current_directory(dir.c_str()), kSuccess);
  std::string current;
  EXPECT_EQ(save_current_directory(current), kSuccess);
  EXPECT_EQ(current, dir);
  EXPECT_EQ(set_current_directory("/"), kSuccess);
  EXPECT_EQ(save_current_directory(current), kSuccess);
  EXPECT_EQ(current, "/");
  rmdir(dir.c_str());
}

TEST_F(CurrentDirectoryTest, AMissingDirectoryChangesNothing) {
  std::string before;
  ASSERT_EQ(save_current_directory(before), kSuccess);
  EXPECT_EQ(set_current_directory("/nonexistent/kavel"), kCannotSetDirectory);
  // A null path returns kSuccess and, as the comparison below shows, leaves the current directory
  // as it was.
  EXPECT_EQ(set_current_directory(nullptr), kSuccess);
  std::string after;
  EXPECT_EQ(save_current_directory(after), kSuccess);
  EXPECT_EQ(after, before);
}

TEST_F(CurrentDirectoryTest, ARemovedCurrentDirectoryCannotBeQueried) {
  char pattern[] = "/tmp/kavel-cwd-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  ASSERT_EQ(set_current_directory(dir.c_str()), kSuccess);
  // Removing the directory while it is current leaves the process inside a deleted directory,
  // which is exactly the state that makes the query fail; the fixture's destructor then moves back
  // out of it.
  rmdir(dir.c_str());
  std::string current;
  EXPECT_EQ(save_current_directory(current), kCannotQueryDirectory);
}

}  // namespace
}  // namespace kavel
