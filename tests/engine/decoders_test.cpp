// Unpacking with the decoders working ahead: members above the whole-member
// bound stream, more members than the arena holds at once pass through it,
// and the walk still writes in the run's order, stops at a damaged member
// with its code, and sees a cancel inside a large member.
#include <random>

#include "engine/check.h"
#include "engine/member_decoders.h"
#include "engine_fixture.h"

namespace kavel {
namespace {

using test::Bytes;

// Text that deflate shrinks well and quickly, different for each seed.
std::string lines(size_t size, unsigned seed) {
  // A seeded mt19937 makes the same seed give the same text every time; the final resize cuts the
  // last line to exactly `size` bytes.
  std::string text;
  text.reserve(size + 64);
  std::mt19937 random(seed);
  while (text.size() < size) text += "entry " + std::to_string(random() % 1000) + " of file " + std::to_string(seed) + "\n";
  text.resize(size);
  return text;
}

// Uniform random bytes that deflate cannot shrink, so this content is stored as it is.
Bytes noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

// 100000 bytes past the whole-member limit, so these members take the streaming path rather than
// being decoded whole.
constexpr size_t kAboveBound = kWholeMemberLimit + 100000;

class DecodersTest : public test::EngineTest {
 protected:
  // A product whose whole-member data passes through the arena more than once.
  static constexpr int kSmallMembers = 150;
  static constexpr size_t kSmallSize = 120000;
  // 150 members of 120000 bytes make 18,000,000 bytes, more than the arena holds, so its room must
  // be given back and reused during the run.
  static_assert(kSmallMembers * kSmallSize > MemberDecoders::kArenaSize);

  // Three large members surround 150 small ones: every third small member (0, 3, 6, ...) is stored
  // and the rest are compressed, each with its own seed 100+i.
  test::SectionWriter product() {
    test::SectionWriter w;
    w.add_directory(".");
    w.add_directory(".\\BIG");
    w.add_member(test::compressed_member(".\\BIG\\TEXT.LOG", lines(kAboveBound, 1)));
    w.add_member(test::stored_member(".\\BIG\\NOISE.BIN", noise(kAboveBound, 2)));
    w.add_directory(".\\SMALL");
    for (int i = 0; i < kSmallMembers; ++i) {
      const std::string name = ".\\SMALL\\F" + std::to_string(i) + ".TXT";
      if (i % 3 == 0) {
        w.add_member(test::stored_member(name, lines(kSmallSize, 100 + i)));
      } else {
        w.add_member(test::compressed_member(name, lines(kSmallSize, 100 + i)));
      }
    }
    w.add_member(test::compressed_member(".\\BIG\\LAST.LOG", lines(kAboveBound, 3)));
    return w;
  }
};

TEST_F(DecodersTest, EveryMemberArrivesWholeAndInTheRunsOrder) {
  test::SectionWriter w = product();
  watch_progress();
  ASSERT_EQ(unpack(w), kSuccess) << engine_.problem;
  EXPECT_EQ(content("BIG/TEXT.LOG"), lines(kAboveBound, 1));
  const Bytes noise_bytes = noise(kAboveBound, 2);
  EXPECT_EQ(content("BIG/NOISE.BIN"), std::string(noise_bytes.begin(), noise_bytes.end()));
  EXPECT_EQ(content("BIG/LAST.LOG"), lines(kAboveBound, 3));
  for (int i = 0; i < kSmallMembers; ++i) {
    ASSERT_EQ(content("SMALL/F" + std::to_string(i) + ".TXT"), lines(kSmallSize, 100 + i)) << i;
  }
  // Written in the run's order.
  ASSERT_EQ(sink_.targets.size(), size_t(kSmallMembers + 3));
  EXPECT_EQ(sink_.targets[0], ".\\BIG\\TEXT.LOG");
  EXPECT_EQ(sink_.targets[2], ".\\SMALL\\F0.TXT");
  EXPECT_EQ(sink_.targets.back(), ".\\BIG\\LAST.LOG");
  // The percentage never goes backwards, even while decoders run ahead of the writer.
  for (size_t i = 1; i < sink_.percents.size(); ++i) ASSERT_GE(sink_.percents[i], sink_.percents[i - 1]) << i;
  EXPECT_GE(sink_.percents.back(), 99u);

  // A check walks the same product the same way and finds it sound.
  container_ = Container();
  ASSERT_EQ(open_packed_file(container_, packed_.c_str()), kSuccess);
  const CheckOutcome checked = check_delivery(container_);
  EXPECT_TRUE(checked.ok()) << checked.problem;
}

TEST_F(DecodersTest, ADamagedMemberStopsTheRunAtItselfWhateverWasDecodedBehindIt) {
  // Flipping the last byte breaks the member's end; flipping a middle byte with 0x40 breaks the
  // deflate stream itself.
  auto flipped_trailer = [](test::MemberSpec m) {
    m.data.back() ^= 0x01;
    return m;
  };
  auto flipped_middle = [](test::MemberSpec m) {
    m.data[m.data.size() / 2] ^= 0x40;
    return m;
  };
  struct Case {
    const char* what;
    test::MemberSpec member;
  } cases[] = {
      {"small, wrong CRC-32", flipped_trailer(test::compressed_member(".\\BAD.TXT", lines(50000, 7)))},
      {"large, wrong CRC-32", flipped_trailer(test::compressed_member(".\\BAD.TXT", lines(kAboveBound, 7)))},
      {"large, damaged deflate data", flipped_middle(test::compressed_member(".\\BAD.TXT", lines(kAboveBound, 7)))},
  };
  // Each case starts from an empty destination and a new Engine, so no record of the last case's
  // files remains.
  for (const Case& k : cases) {
    std::filesystem::remove_all(destination_);
    std::filesystem::create_directory(destination_);
    engine_ = Engine();
    test::SectionWriter w;
    w.add_member(test::compressed_member(".\\BEFORE.TXT", lines(30000, 8)));
    w.add_member(k.member);
    // Twenty members follow the damaged one, so decoders may already have finished them; none of
    // them may reach the disk.
    for (int i = 0; i < 20; ++i) w.add_member(test::compressed_member(".\\AFTER" + std::to_string(i) + ".TXT", lines(30000, i)));
    EXPECT_EQ(unpack(w), kMemberIncomplete) << k.what;
    // rfind with position 0 tests that the problem text starts with this phrase.
    EXPECT_EQ(engine_.problem.rfind(".\\BAD.TXT: its compressed data is damaged", 0), 0u) << k.what << ": " << engine_.problem;
    EXPECT_EQ(content("BEFORE.TXT"), lines(30000, 8)) << k.what;
    EXPECT_FALSE(exists("BAD.TXT")) << k.what;
    // Only BEFORE.TXT is in the destination: nothing after the damaged member was written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination_), {}), 1) << k.what << ": nothing behind it";
    ASSERT_EQ(engine_.unpacked.files.size(), 1u) << k.what;
    // The rollback takes back exactly what was written.
    EXPECT_EQ(remove(destination_), kSuccess) << k.what;
    EXPECT_TRUE(std::filesystem::is_empty(destination_)) << k.what;
  }
}

// Runs twice, once with BIG.LOG compressed and once stored, since the two take different decoding
// paths.
TEST_F(DecodersTest, ACancelInsideALargeMemberIsSeenWithinAChunk) {
  for (bool compressed : {true, false}) {
    std::filesystem::remove_all(destination_);
    std::filesystem::create_directory(destination_);
    engine_ = Engine();
    test::SectionWriter w;
    w.add_member(test::stored_member(".\\FIRST.TXT", "first"));
    const std::string big = lines(kAboveBound, 9);
    w.add_member(compressed ? test::compressed_member(".\\BIG.LOG", big) : test::stored_member(".\\BIG.LOG", big));
    w.add_member(test::stored_member(".\\THIRD.TXT", "third"));
    watch_progress();
    sink_.percents.clear();
    sink_.targets.clear();
    size_t refreshes_at_cancel = 0;
    // The cancel is raised once: only after BIG.LOG became the second target and more than five
    // refreshes were recorded, which places it inside the large member; the refresh count at that
    // moment is kept.
    sink_.on_refresh = [&] {
      if (refreshes_at_cancel == 0 && sink_.targets.size() == 2 && sink_.percents.size() > 5) {
        progress_.cancel_requested = 1;
        refreshes_at_cancel = sink_.percents.size();
      }
    };
    EXPECT_EQ(unpack(w), kCancelled);
    // No refresh follows the cancel, so the engine stops before reporting another chunk.
    EXPECT_EQ(sink_.percents.size(), refreshes_at_cancel) << "the next chunk's count sees it";
    EXPECT_EQ(content("FIRST.TXT"), "first");
    EXPECT_FALSE(exists("BIG.LOG"));
    EXPECT_FALSE(exists("THIRD.TXT"));
    EXPECT_EQ(remove(destination_), kSuccess);
    EXPECT_TRUE(std::filesystem::is_empty(destination_));
    // Cleared so the second pass starts without a pending cancel.
    progress_.cancel_requested = 0;
  }
}

}  // namespace
}  // namespace kavel
