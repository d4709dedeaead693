// Progress and cancelling: percentages from member bytes, the target names,
// the "Unpacking" lines, and where a cancel is noticed.
#include <sys/stat.h>

#include <cstdio>

#include "engine/file_times.h"
#include "engine/progress.h"
#include "engine_fixture.h"

namespace kavel {
namespace {

using test::Bytes;

class ProgressTest : public test::EngineTest {};

// Two stored members of 100000 bytes each: bytes_done ends at exactly their 200000 data bytes.
// Only members, not the directory record, become targets, in package order.
TEST_F(ProgressTest, PercentFollowsMemberBytesAndTargetsFollowMembers) {
  test::SectionWriter w;
  w.add_directory(".");
  w.add_member(test::stored_member(".\\A.BIN", Bytes(100000, 'a')));
  w.add_member(test::stored_member(".\\B.BIN", Bytes(100000, 'b')));
  watch_progress();
  ASSERT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(sink_.targets, (std::vector<std::string>{".\\A.BIN", ".\\B.BIN"}));
  ASSERT_FALSE(sink_.percents.empty());
  EXPECT_EQ(sink_.percents.front(), 0u);
  for (size_t i = 1; i < sink_.percents.size(); ++i) EXPECT_GE(sink_.percents[i], sink_.percents[i - 1]);
  // The percent is taken of the whole run size, while only member data is counted. The last value
  // therefore stays below 100, and with 200000 data bytes against small headers it reaches 99.
  EXPECT_LT(sink_.percents.back(), 100u) << "headers and names are not counted";
  EXPECT_GE(sink_.percents.back(), 99u);
  EXPECT_EQ(engine_.bytes_done, 200000u);
}

// A compressed member counts its stored bytes, not its 300000 unpacked ones. The count may fall
// short of the stored size by up to 5 bytes.
TEST_F(ProgressTest, CompressedMembersCountTheirStoredSize) {
  test::SectionWriter w;
  test::MemberSpec m = test::compressed_member(".\\Z.TXT", std::string(300000, 'z'));
  const uint32_t stored = uint32_t(m.data.size());
  w.add_member(m);
  watch_progress();
  ASSERT_EQ(unpack(w), kSuccess);
  EXPECT_LE(engine_.bytes_done, stored);
  EXPECT_GE(engine_.bytes_done + 5, stored) << "only each chunk's truncation is lost";
}

// dialog_present is never set here. Even with a sink and a progress state attached, no target,
// percent or byte count is then recorded.
TEST_F(ProgressTest, WithoutADialogNothingIsCountedOrShown) {
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\A.BIN", Bytes(1000, 'a')));
  engine_.sink = &sink_;
  sink_.state = &progress_;
  engine_.progress = &progress_;
  ASSERT_EQ(unpack(w), kSuccess);
  EXPECT_TRUE(sink_.targets.empty());
  EXPECT_TRUE(sink_.percents.empty());
  EXPECT_EQ(engine_.bytes_done, 0u);
}

// Each member, and not the directory record, writes one "Unpacking " line with its name exactly as
// stored, backslashes and spaces kept.
TEST_F(ProgressTest, EachMemberIsAnnouncedOnTheGivenStream) {
  FILE* lines = tmpfile();
  engine_.announce = lines;
  test::SectionWriter w;
  w.add_directory(".");
  w.add_member(test::stored_member(".\\A.TXT", "a"));
  w.add_member(test::stored_member(".\\SUB DIR.TXT", "b"));
  ASSERT_EQ(unpack(w), kSuccess);
  rewind(lines);
  char text[200] = {};
  EXPECT_GT(fread(text, 1, sizeof text - 1, lines), 0u);
  EXPECT_STREQ(text, "Unpacking .\\A.TXT\nUnpacking .\\SUB DIR.TXT\n");

  // A removal says what it does, in each of its two passes.
  rewind(lines);
  // The stream is emptied so that only the removal's lines are read back.
  ASSERT_EQ(ftruncate(fileno(lines), 0), 0);
  ASSERT_EQ(remove(destination_), kSuccess);
  fflush(lines);
  rewind(lines);
  char removed[200] = {};
  EXPECT_GT(fread(removed, 1, sizeof removed - 1, lines), 0u);
  // The removal walks the package twice, so each member name appears once per pass, in package
  // order.
  EXPECT_STREQ(removed, "Removing .\\A.TXT\nRemoving .\\SUB DIR.TXT\nRemoving .\\A.TXT\nRemoving .\\SUB DIR.TXT\n");
  fclose(lines);
}

// Only the locator's run size is set, to 100000000. With the division done first, 50000000 gives
// 50 %, where 50000000 × 100 would not fit in 32 bits.
TEST_F(ProgressTest, LargeTotalsAreDividedFirst) {
  Container c;
  format::put_u32(c.locator + format::locator::kRunSize, 100000000);
  watch_progress();
  engine_.mode = EngineMode::kUnpack;  // only an unpack counts bytes
  ASSERT_EQ(progress_bytes(engine_, c, 50000000), kSuccess);
  EXPECT_EQ(progress_.percent_done.load(), 50u);
  // Counts accumulate: 50000000 + 60000000 is 110 % of the run, which is held at 100 both in the
  // state and in what the sink is given.
  ASSERT_EQ(progress_bytes(engine_, c, 60000000), kSuccess);
  EXPECT_EQ(progress_.percent_done.load(), 100u) << "capped at 100 for the repaint";
  EXPECT_EQ(sink_.percents.back(), 100u);
}

// The refresh hook asks for a cancel once A.TXT exists. The cancel is seen before the second
// member starts, so only A.TXT is announced and it is left whole.
TEST_F(ProgressTest, ACancelBeforeAMemberStopsTheWalk) {
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\A.TXT", "a"));
  w.add_member(test::stored_member(".\\B.TXT", "b"));
  watch_progress();
  sink_.on_refresh = [this] {
    if (exists("A.TXT")) progress_.cancel_requested = 1;
  };
  EXPECT_EQ(unpack(w), kCancelled);
  EXPECT_EQ(sink_.targets.size(), 1u);
  EXPECT_EQ(content("A.TXT"), "a");
}

// Runs once for a stored and once for a compressed member of 100000 bytes, which the inner comment
// describes as two chunks.
TEST_F(ProgressTest, ACancelDuringTheLastChunkLeavesNoFile) {
  for (bool compressed : {false, true}) {
    test::MemberSpec m = compressed ? test::compressed_member(".\\LAST.BIN", std::string(100000, 'l'))
                                    : test::stored_member(".\\LAST.BIN", Bytes(100000, 'l'));
    m.date = "01/01/1990";
    test::SectionWriter w;
    w.add_member(m);
    watch_progress();
    // Cleared so the hook's size check counts only this pass's percents.
    sink_.percents.clear();
    sink_.on_refresh = [this] {
      // Set after the first of two chunks: the second, the member's last, is
      // still written, and the count after it notices the cancel.
      if (sink_.percents.size() == 2) progress_.cancel_requested = 1;
    };
    EXPECT_EQ(unpack(w), kCancelled);
    // Written whole, but not completed: it never gets its name.
    EXPECT_TRUE(std::filesystem::is_empty(destination_));
    // Cleared so the next pass starts without a pending cancel.
    progress_.cancel_requested = 0;
  }
}

}  // namespace
}  // namespace kavel
