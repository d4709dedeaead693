// The section framing rule: every section is left for run start + its
// section end, whatever its handler read; that end must lie behind the
// section's header and within the file, so a walk only goes forward; types
// without a handler and headers without the magic stop a walk.
#include "container/section_reader.h"
#include "engine/check.h"
#include "engine_fixture.h"

namespace kavel {
namespace {

using test::Bytes;

class FramingTest : public test::EngineTest {
 protected:
  // Opens a file made of `run` behind the stub and locator.
  void open_run(const Bytes& run, uint16_t count = 1) {
    test::SectionWriter w;
    w.add_raw(run);
    w.run_count = count;
    w.write(packed_);
    container_ = Container();
    ASSERT_EQ(open_packed_file(container_, packed_.c_str()), kSuccess);
  }
  // Walks the run, recording where each section starts relative to the run.
  ResultCode walk(std::vector<uint64_t>& starts) {
    const uint32_t run = product_run_start(container_);
    return walk_section_run(container_, run, product_run_count(container_), [&](const Section& s) {
      starts.push_back(s.start - run);
      return kSuccess;
    });
  }
};

TEST_F(FramingTest, SectionEndsCountFromTheRunStart) {
  Bytes run = test::section(4, Bytes(20, 0), 40);
  Bytes second = test::section(5, Bytes(40, 0), 100);
  Bytes third = test::section(6, Bytes(130, 0), 250);
  run.insert(run.end(), second.begin(), second.end());
  run.insert(run.end(), third.begin(), third.end());
  open_run(run, 3);
  std::vector<uint64_t> starts;
  EXPECT_EQ(walk(starts), kSuccess);
  EXPECT_EQ(starts, (std::vector<uint64_t>{0, 40, 100}));
}

TEST_F(FramingTest, HeadersThatDoNotMoveForwardOrLeaveTheFileAreDamage) {
  struct Case {
    const char* what;
    uint32_t section_end;
  } cases[] = {
      {"ends at its own start", 0},
      {"ends inside its own header", 19},
      {"ends past the file", 1000000},
  };
  for (const Case& k : cases) {
    open_run(test::section(4, Bytes(30, 0), k.section_end), 65535);
    std::vector<uint64_t> starts;
    EXPECT_EQ(walk(starts), kCorrupted) << k.what;
    EXPECT_TRUE(starts.empty()) << k.what << ": refused before it is handled";
  }
}

TEST_F(FramingTest, MissingMagicAndShortHeaders) {
  Bytes run = test::section(4, Bytes(30, 0), 50);
  run[7] = 'X';
  open_run(run);
  std::vector<uint64_t> starts;
  EXPECT_EQ(walk(starts), kCorrupted);
  open_run(Bytes(19, '!'));
  EXPECT_EQ(walk(starts), kShortRead);
}

// A member whose section ends where it starts, with the largest run count:
// the walk must stop at once with damage, not inflate it 65,535 times, and
// the check must say the same.
TEST_F(FramingTest, ASectionLoopStopsAtOnce) {
  const std::string big(4 << 20, 'z');
  test::SectionWriter w;
  w.add_member(test::compressed_member(".\\LOOP.BIN", big));
  w.add(4, Bytes(4, 0), 0);  // points back at the run's first section
  w.run_count = 65535;
  EXPECT_EQ(unpack(w), kCorrupted);
  Container c;
  ASSERT_EQ(open_packed_file(c, packed_.c_str()), kSuccess);
  EXPECT_EQ(check_delivery(c).result, kCorrupted);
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
