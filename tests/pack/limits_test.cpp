// What the packer refuses: links (unless followed), special files, names
// too long for the readers' buffers, unreadable files, stubs without a
// slot. Each refusal names the culprit, exits 1 and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "pack/packed_reader.h"
#include "pack/test_tree.h"
#include "support/root.h"

namespace kavel::testing {
namespace {

// The packer is refused and the output directory holds only what it held.
void expect_refused(const CommandResult& result, const fs::path& out_dir, const std::string& culprit,
                    std::vector<std::string> before) {
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find(culprit), std::string::npos) << result.err;
  std::vector<std::string> after = directory_names(out_dir);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "something was left behind";
}

TEST(PackLimits, SymbolicLinkRefusedUnlessFollowed) {
  TempDir dir;
  write_file(dir / "tree/real.txt", "the real thing");
  fs::create_symlink("real.txt", dir / "tree/alias.txt");
  fs::create_directories(dir / "out");
  const std::string tree = (dir / "tree").string();
  expect_refused(run_pack({tree, (dir / "out/p.run").string()}), dir / "out", "alias.txt", {});
  EXPECT_NE(run_pack({tree, (dir / "out/p.run").string()}).err.find("--follow"), std::string::npos);

  const CommandResult followed = run_pack({"--follow", tree, (dir / "out/p.run").string()});
  ASSERT_EQ(followed.status, 0) << followed.err;
  const ParsedPackedFile parsed = parse_packed_file(read_text(dir / "out/p.run"));
  ASSERT_EQ(parsed.sections.size(), 3u);
  EXPECT_EQ(parsed.sections[1].name, ".\\alias.txt");
  EXPECT_EQ(member_content(parsed.sections[1]), "the real thing");
}

TEST(PackLimits, FollowedLinkLoopRefused) {
  TempDir dir;
  write_file(dir / "tree/sub/a.txt", "a");
  fs::create_directory_symlink("..", dir / "tree/sub/up");
  fs::create_directories(dir / "out");
  expect_refused(run_pack({"--follow", (dir / "tree").string(), (dir / "out/p.run").string()}),
                 dir / "out", "up", {});
}

TEST(PackLimits, SpecialFileRefused) {
  TempDir dir;
  write_file(dir / "tree/a.txt", "a");
  ASSERT_EQ(mkfifo((dir / "tree/pipe").c_str(), 0644), 0);
  fs::create_directories(dir / "out");
  expect_refused(run_pack({(dir / "tree").string(), (dir / "out/p.run").string()}), dir / "out",
                 "pipe", {});
}

TEST(PackLimits, NamesMustFitTheReadersBuffers) {
  // A member name ".\D\F" is read into 260 bytes with a NUL added: 259 at
  // most. A directory name ".\D\E" is stored with its NUL in 256 bytes.
  const std::string d(200, 'd');
  struct Case {
    std::string relative;  // below the tree
    bool directory;
    bool fits;
  } cases[] = {
      {d + "/" + std::string(56, 'f'), false, true},   // 2 + 200 + 1 + 56 = 259
      {d + "/" + std::string(57, 'f'), false, false},  // 260
      {d + "/" + std::string(52, 'e'), true, true},    // 255 and the NUL
      {d + "/" + std::string(53, 'e'), true, false},   // 256 and the NUL
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.directory) fs::create_directories(dir / "tree" / c.relative);
    else write_file(dir / "tree" / c.relative, "x");
    fs::create_directories(dir / "out");
    const CommandResult result = run_pack({(dir / "tree").string(), (dir / "out/p.run").string()});
    if (c.fits) {
      EXPECT_EQ(result.status, 0) << c.relative.size() << result.err;
    } else {
      expect_refused(result, dir / "out", "too long", {});
    }
  }
}

TEST(PackLimits, BackslashInANameRefused) {
  TempDir dir;
  write_file(dir / "tree/a\\b.txt", "x");
  fs::create_directories(dir / "out");
  expect_refused(run_pack({(dir / "tree").string(), (dir / "out/p.run").string()}), dir / "out",
                 "backslash", {});
}

// We run as root, which reads any file; the packer runs as nobody here so
// that an unreadable file really is unreadable.
TEST(PackLimits, UnreadableFileRefusedAndOldOutputKept) {
  KAVEL_SKIP_UNLESS_ROOT();
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  write_file(dir / "tree/ok.txt", "fine");
  write_file(dir / "tree/secret.txt", "hidden", 0000);
  chmod((dir / "tree").c_str(), 0755);
  fs::create_directories(dir / "out");
  chmod((dir / "out").c_str(), 0777);
  write_file(dir / "out/p.run", "the previous packed file", 0644);
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  expect_refused(run_pack({(dir / "tree").string(), (dir / "out/p.run").string()}, nobody),
                 dir / "out", "secret.txt", {"p.run"});
  EXPECT_EQ(read_text(dir / "out/p.run"), "the previous packed file");
  // An output directory nobody may write to is refused the same way.
  chmod((dir / "out").c_str(), 0755);
  chmod((dir / "tree/secret.txt").c_str(), 0644);
  const CommandResult result = run_pack({(dir / "tree").string(), (dir / "out/q.run").string()}, nobody);
  expect_refused(result, dir / "out", "q.run", {"p.run"});
  // So is a directory that cannot be listed.
  chmod((dir / "out").c_str(), 0777);
  fs::create_directories(dir / "tree/private");
  chmod((dir / "tree/private").c_str(), 0700);
  expect_refused(run_pack({(dir / "tree").string(), (dir / "out/p.run").string()}, nobody),
                 dir / "out", "private", {"p.run"});
}

TEST(PackLimits, FileOf4GiBRefused) {
  TempDir dir;
  write_file(dir / "tree/small.txt", "a");
  {
    std::ofstream sparse(dir / "tree/huge.img");
  }
  fs::resize_file(dir / "tree/huge.img", 4ull << 30);  // sparse: nothing is written
  fs::create_directories(dir / "out");
  expect_refused(run_pack({(dir / "tree").string(), (dir / "out/p.run").string()}), dir / "out",
                 "huge.img", {});
}

// Packing a tree into a file inside it again does not pack the old packed
// file into the new one.
TEST(PackLimits, OutputInsideTheTreeIsNotPackedIntoItself) {
  TempDir dir;
  write_file(dir / "tree/a.txt", text_content(3000));
  const std::string tree = (dir / "tree").string();
  const std::string out = (dir / "tree/product.run").string();
  ASSERT_EQ(run_pack({"--quiet", tree, out}).status, 0);
  const std::string first = read_text(out);
  ASSERT_EQ(run_pack({"--quiet", tree, out}).status, 0);
  EXPECT_EQ(read_text(out), first);
  EXPECT_EQ(parse_packed_file(first).sections.size(), 2u);
}

TEST(PackLimits, StubMustHaveASlotAndBeBare) {
  TempDir dir;
  write_file(dir / "tree/a.txt", "a");
  fs::create_directories(dir / "out");
  const std::string tree = (dir / "tree").string();
  expect_refused(run_pack({"--stub", "/bin/true", tree, (dir / "out/p.run").string()}), dir / "out",
                 "locator slot", {});
  // The slot must lie in the first chunk a reader scans.
  std::string late = std::string(70000, 'x') + "!~K~V~X" + std::string(100, '\0');
  write_file(dir / "late-stub", late, 0755);
  expect_refused(run_pack({"--stub", (dir / "late-stub").string(), tree, (dir / "out/p.run").string()}),
                 dir / "out", "locator slot", {});
  // A packed file is no stub.
  ASSERT_EQ(run_pack({tree, (dir / "first.run").string()}).status, 0);
  expect_refused(run_pack({"--stub", (dir / "first.run").string(), tree, (dir / "out/p.run").string()}),
                 dir / "out", "already a packed file", {});
}

}  // namespace
}  // namespace kavel::testing
