// What a product takes unpacked: uncompressed sizes of stored and compressed
// members, the directories, damage, and the rounding to blocks.
#include <gtest/gtest.h>

#include <limits>

#include "container/unpacked_footprint.h"
#include "support/scratch_dir.h"
#include "support/section_writer.h"

namespace kavel {
namespace {

using test::Bytes;

class UnpackedFootprintTest : public ::testing::Test {
 protected:
  ResultCode read(test::SectionWriter& w, UnpackedFootprint& footprint) {
    w.write(path_);
    return read_unpacked_footprint(path_.c_str(), footprint);
  }
  test::ScratchDir dir_;
  std::string path_ = dir_ / "packed";
};

TEST_F(UnpackedFootprintTest, CountsUncompressedSizesAndEveryDirectory) {
  test::SectionWriter w;
  w.set_product("ORCHARD", "Orchard Notes");
  w.add_directory(".");
  w.add_member(test::stored_member(".\\README.TXT", std::string("read me\n")));
  w.add_directory(".\\DOCS");
  // Compresses to a few bytes: the stream's own size field is what counts.
  w.add_member(test::compressed_member(".\\DOCS\\GUIDE.TXT", std::string(100'000, 'g')));
  // A member whose directories have no record of their own still makes them.
  w.add_member(test::compressed_member(".\\LIB\\DEEP\\X.PY", std::string()));
  UnpackedFootprint footprint;
  ASSERT_EQ(read(w, footprint), kSuccess);
  EXPECT_EQ(footprint.file_sizes, (std::vector<uint32_t>{8, 100'000, 0}));
  EXPECT_EQ(footprint.directories, 4u);  // the top, DOCS, LIB, LIB/DEEP
}

TEST_F(UnpackedFootprintTest, DamageIsReported) {
  test::SectionWriter cut;
  test::MemberSpec member = test::compressed_member(".\\A.TXT", std::string(10, 'a'));
  member.name_length = 300;
  cut.add_member(member);
  UnpackedFootprint footprint;
  EXPECT_EQ(read(cut, footprint), kShortRead);

  test::SectionWriter unknown;
  unknown.add(14, Bytes(8, 0));
  EXPECT_EQ(read(unknown, footprint), kCorrupted);

  EXPECT_EQ(read_unpacked_footprint((dir_ / "missing").c_str(), footprint), kCannotOpenPackedFile);
}

TEST(SpaceOnDisk, RoundsEachFileToBlocksAndGivesEachDirectoryOne) {
  const UnpackedFootprint footprint{{1, 4096, 4097, 0}, 2};
  EXPECT_EQ(space_on_disk(footprint, 4096), 4096u + 4096 + 8192 + 0 + 2 * 4096);
  EXPECT_EQ(space_on_disk(footprint, 1024), 1024u + 4096 + 5120 + 2 * 1024);
  EXPECT_EQ(space_on_disk(footprint, 0), 1u + 4096 + 4097);
  EXPECT_EQ(space_on_disk(UnpackedFootprint{{}, 1}, 65536), 65536u);
  const UnpackedFootprint huge{{0xFFFFFFFF}, std::numeric_limits<uint64_t>::max()};
  EXPECT_EQ(space_on_disk(huge, 4096), std::numeric_limits<uint64_t>::max());
}

}  // namespace
}  // namespace kavel
