// The section framing rule: every section is left for run start + its
// section end, whatever its handler read; types without a handler and
// headers without the magic stop a walk.
#include <unistd.h>

#include "engine/section_dispatch.h"
#include "engine_fixture.h"

namespace kavel {
namespace {

using test::Bytes;

class FramingTest : public test::EngineTest {
 protected:
  // Opens a file made of `run` behind the stub and locator, with the run
  // start set, positioned at the run.
  void open_run(const Bytes& run) {
    test::SectionWriter w;
    w.add_raw(run);
    w.write(packed_);
    ASSERT_EQ(open_packed_file(container_, packed_.c_str()), kSuccess);
    container_.run_start = product_run_start(container_);
    lseek(container_.packed_file.get(), container_.run_start, SEEK_SET);
  }
  off_t position() { return lseek(container_.packed_file.get(), 0, SEEK_CUR) - container_.run_start; }
};

TEST_F(FramingTest, SectionEndsCountFromTheRunStart) {
  Bytes run = test::section(4, Bytes(20, 0), 40);
  Bytes second = test::section(5, Bytes(40, 0), 100);
  Bytes third = test::section(6, Bytes(130, 0), 250);
  run.insert(run.end(), second.begin(), second.end());
  run.insert(run.end(), third.begin(), third.end());
  open_run(run);
  for (off_t expected : {40, 100, 250}) {
    EXPECT_EQ(dispatch_section(container_, engine_), kSuccess);
    EXPECT_EQ(position(), expected);
  }
}

TEST_F(FramingTest, TypesWithoutAHandlerStopBehindTheirSection) {
  for (uint16_t type : {7, 8, 11, 14, 15, 17, 0xFFFF}) {
    container_ = Container();
    open_run(test::section(type, Bytes(30, 0), 50));
    EXPECT_EQ(dispatch_section(container_, engine_), kCorrupted) << type;
    EXPECT_EQ(position(), 50) << type;
  }
}

TEST_F(FramingTest, AMissingMagicLeavesThePositionBehindTheHeader) {
  Bytes run = test::section(4, Bytes(30, 0), 50);
  run[7] = 'X';
  open_run(run);
  EXPECT_EQ(dispatch_section(container_, engine_), kCorrupted);
  EXPECT_EQ(position(), 20);
}

TEST_F(FramingTest, AShortHeaderIsAShortRead) {
  open_run(Bytes(19, '!'));
  EXPECT_EQ(dispatch_section(container_, engine_), kShortRead);
}

TEST_F(FramingTest, AWalkStopsAtTheFirstFailureAndCountsSections) {
  test::SectionWriter w;
  w.add_directory(".");
  w.add(4, Bytes(10, 0));
  w.add(14, Bytes(84, 0));  // no handler: the walk ends here
  w.add_member(test::stored_member(".\\LATE.TXT", "never"));
  EXPECT_EQ(unpack(w), kCorrupted);
  EXPECT_FALSE(exists("LATE.TXT"));

  test::SectionWriter counted;  // the count, not the file, says where the run ends
  counted.add_member(test::stored_member(".\\ONE.TXT", "1"));
  counted.add_member(test::stored_member(".\\TWO.TXT", "2"));
  counted.run_count = 1;
  EXPECT_EQ(unpack(counted), kSuccess);
  EXPECT_TRUE(exists("ONE.TXT"));
  EXPECT_FALSE(exists("TWO.TXT"));
}

TEST_F(FramingTest, ASectionEndThatSkipsAheadIsFollowed) {
  test::SectionWriter w;
  const Bytes first = test::member_body(test::stored_member(".\\A.TXT", "aaa"));
  const Bytes hidden = test::section(2, test::member_body(test::stored_member(".\\HIDDEN.TXT", "h")), 0);
  const Bytes last = test::member_body(test::stored_member(".\\B.TXT", "bbb"));
  // The first section claims the hidden one as its own tail.
  w.add(2, first, uint32_t(20 + first.size() + hidden.size()));
  w.add_raw(hidden);
  w.add(2, last);
  EXPECT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(content("A.TXT"), "aaa");
  EXPECT_EQ(content("B.TXT"), "bbb");
  EXPECT_FALSE(exists("HIDDEN.TXT"));
}

}  // namespace
}  // namespace kavel
