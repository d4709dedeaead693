// The same tree gives the same bytes; SOURCE_DATE_EPOCH pins every later
// file time; the file times are written as the format keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "pack/member_pipeline.h"
#include "pack/member_time.h"
#include "pack/packed_reader.h"
#include "pack/source_tree.h"
#include "pack/test_tree.h"

namespace kavel::testing {
namespace {

void make_tree(const fs::path& tree, time_t mtime) {
  write_file(tree / "b.txt", text_content(70000), 0644, mtime);
  write_file(tree / "a/z.bin", random_content(3000), 0600, mtime);
  write_file(tree / "a/large.txt", text_content(2'200'000, 4), 0644, mtime);
  write_file(tree / "c/d/e.txt", "deep", 0644, mtime);
  fs::create_directories(tree / "c/empty");
}

TEST(PackDeterminism, SameTreeSameBytes) {
  TempDir dir;
  make_tree(dir / "tree", 1600000000);
  const std::string tree = (dir / "tree").string();
  ASSERT_EQ(run_pack({"--quiet", tree, (dir / "one.run").string()}).status, 0);
  ASSERT_EQ(run_pack({"--quiet", tree, (dir / "two.run").string()}).status, 0);
  // The tree copied elsewhere, with its directories made in another order,
  // packs to the same bytes as well.
  make_tree(dir / "copy/tree", 1600000000);
  ASSERT_EQ(run_pack({"--quiet", (dir / "copy/tree").string(), (dir / "three.run").string()}).status, 0);
  const std::string one = read_text(dir / "one.run");
  EXPECT_EQ(one, read_text(dir / "two.run"));
  EXPECT_EQ(one, read_text(dir / "three.run"));
}

TEST(PackDeterminism, SourceDateEpochPinsLaterTimes) {
  TempDir dir;
  const time_t epoch = 1262304000;  // 2010-01-01 00:00:00 UTC
  make_tree(dir / "x/tree", 1700000000);
  make_tree(dir / "y/tree", 1710000000);
  write_file(dir / "x/tree/old.txt", "old", 0644, 946684800);  // 2000-01-01, before the epoch
  write_file(dir / "y/tree/old.txt", "old", 0644, 946684800);
  const std::string prefix = "TZ=UTC SOURCE_DATE_EPOCH=" + std::to_string(epoch);
  ASSERT_EQ(run_pack({"--quiet", (dir / "x/tree").string(), (dir / "x.run").string()}, prefix).status, 0);
  ASSERT_EQ(run_pack({"--quiet", (dir / "y/tree").string(), (dir / "y.run").string()}, prefix).status, 0);
  const std::string x = read_text(dir / "x.run");
  EXPECT_EQ(x, read_text(dir / "y.run"));
  for (const ParsedSection& s : parse_packed_file(x).sections) {
    if (s.type != 2) continue;
    const bool old = s.name == ".\\old.txt";
    EXPECT_EQ(s.date, old ? "01/01/2000" : "01/01/2010") << s.name;
    EXPECT_EQ(s.time, "00:00.00") << s.name;
  }
  const CommandResult bad = run_pack({(dir / "x/tree").string(), (dir / "z.run").string()},
                                     "SOURCE_DATE_EPOCH=soon");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("SOURCE_DATE_EPOCH"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "z.run"));
}

TEST(MemberTime, LocalTextsWithEvenSecondsAndClampedYears) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    time_t when;
    const char* date;
    const char* time;
  } cases[] = {
      {825638399, "02/29/1996", "23:59.58"},    // odd second goes down to even
      {825638398, "02/29/1996", "23:59.58"},
      {315532800, "01/01/1980", "00:00.00"},    // first moment the format holds
      {0, "01/01/1980", "00:00.00"},            // 1970 is clamped up
      {-86400, "01/01/1980", "00:00.00"},
      {4354819199, "12/31/2107", "23:59.58"},   // last day of 2107
      {4354819200, "12/31/2107", "23:59.58"},   // 2108 is clamped down
      {7258118400, "12/31/2107", "23:59.58"},   // 2200
  };
  for (const Case& c : cases) {
    const pack::MemberTime t = pack::member_time_of(c.when);
    EXPECT_EQ(t.date, c.date) << c.when;
    EXPECT_EQ(t.time, c.time) << c.when;
  }
  setenv("TZ", "Etc/GMT-2", 1);  // two hours east of UTC: local time is what is stored
  tzset();
  EXPECT_EQ(pack::member_time_of(825638399).date, "03/01/1996");
  EXPECT_EQ(pack::member_time_of(825638399).time, "01:59.58");
  if (saved) setenv("TZ", saved_tz.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// The pieces a file is cut into, and so the output, do not depend on how
// many threads compress them.
TEST(MemberPipeline, SameBytesWithAnyNumberOfThreads) {
  TempDir dir;
  make_tree(dir / "tree", 1600000000);
  write_file(dir / "tree/huge.txt", text_content(5'500'000, 8), 0644, 1600000000);
  std::vector<pack::SourceEntry> entries;
  std::string error;
  ASSERT_TRUE(pack::scan_source_tree((dir / "tree").string(), false, entries, error)) << error;
  auto collect = [&](unsigned threads) {
    std::string all;
    pack::MemberPipeline pipeline(entries, 6, false, threads);
    uint64_t pieces = 0;
    for (const auto& entry : entries) pieces += pack::MemberPipeline::piece_count(entry.size);
    for (uint64_t i = 0; i < pieces; ++i) {
      pack::PieceResult piece = pipeline.next_piece();
      EXPECT_TRUE(piece.ok) << piece.error;
      all.append(piece.data.begin(), piece.data.end());
    }
    return all;
  };
  const std::string single = collect(1);
  EXPECT_EQ(collect(3), single);
  EXPECT_EQ(collect(8), single);
}

// A file that vanishes or changes between the scan and its reading fails
// its piece with a sentence that names it.
TEST(MemberPipeline, VanishedOrChangedFileFailsItsPiece) {
  TempDir dir;
  write_file(dir / "tree/gone.txt", "soon gone", 0644, 1600000000);
  write_file(dir / "tree/grows.txt", "short", 0644, 1600000000);
  std::vector<pack::SourceEntry> entries;
  std::string error;
  ASSERT_TRUE(pack::scan_source_tree((dir / "tree").string(), false, entries, error)) << error;
  fs::remove(dir / "tree/gone.txt");
  write_file(dir / "tree/grows.txt", "longer than before", 0644, 1600000000);
  pack::MemberPipeline pipeline(entries, 6, false, 2);
  const pack::PieceResult gone = pipeline.next_piece();
  EXPECT_FALSE(gone.ok);
  EXPECT_NE(gone.error.find("gone.txt: vanished"), std::string::npos) << gone.error;
  const pack::PieceResult grown = pipeline.next_piece();
  EXPECT_FALSE(grown.ok);
  EXPECT_NE(grown.error.find("grows.txt: changed"), std::string::npos) << grown.error;
}

}  // namespace
}  // namespace kavel::testing
