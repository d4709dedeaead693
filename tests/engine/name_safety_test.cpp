// Names that try to leave the destination are refused before anything is
// created for them, and nothing is written through a symbolic link.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/directory_record.h"
#include "container/member_name.h"
#include "engine_fixture.h"
#include "platform/files.h"

namespace kavel {
namespace {

using test::Bytes;

// Each name is paired with the relative path member_relative_path must produce, or with null where
// it must refuse the name. The accepted cases drop one leading ".\" and turn backslashes into
// slashes. The refused cases are empty, rooted, drive-letter, ".." and empty or "." inner
// components, and a trailing backslash.
TEST(MemberName, RelativePaths) {
  struct Case {
    const char* name;
    const char* relative;  // null: refused
  } cases[] = {
      {".\\A.TXT", "A.TXT"},
      {".\\SUB\\B.TXT", "SUB/B.TXT"},
      {"SUB\\B.TXT", "SUB/B.TXT"},
      {".", "."},
      {".\\a b\\c", "a b/c"},
      {"", nullptr},
      {".\\", nullptr},
      {"\\ETC\\PASSWD", nullptr},
      {"/etc/passwd", nullptr},
      {"C:\\WINDOWS", nullptr},
      {"c:REL", nullptr},
      {".\\..\\OUT", nullptr},
      {"..", nullptr},
      {".\\SUB\\..\\..\\OUT", nullptr},
      {".\\SUB\\\\B", nullptr},
      {".\\SUB\\.\\B", nullptr},
      {".\\SUB\\", nullptr},
      {".\\..", nullptr},
      {"SUB/../../x", nullptr},
  };
  for (const Case& k : cases) {
    // Seeded with "untouched", but the output is compared only for accepted names, so what a
    // refusal leaves here is not checked.
    std::string relative = "untouched";
    const bool accepted = member_relative_path(k.name, relative);
    EXPECT_EQ(accepted, k.relative != nullptr) << k.name;
    if (k.relative) {
      EXPECT_EQ(relative, k.relative) << k.name;
    }
  }
}

// Parameterised on the bool passed to files_testing::use_component_walk, so every test below runs
// twice. The instantiation names the false run "Openat2" and the true run "ComponentWalk".
class NameSafetyTest : public test::EngineTest,
                       public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { files_testing::use_component_walk(GetParam()); }
  // Reset to false after each test so one parameter's choice does not carry into later tests in
  // the same process.
  void TearDown() override { files_testing::use_component_walk(false); }
  // lstat does not follow a link and succeeds for a link that dangles, so anything left at
  // dir_/name counts.
  bool outside(const std::string& name) const {
    struct stat st;
    return lstat((dir_ / name).c_str(), &st) == 0;
  }
};

TEST_P(NameSafetyTest, EscapingNamesAreRefusedBeforeAnythingIsCreated) {
  // An absolute path directly under dir_, used as a member name; outside("ABS.TXT") then shows
  // whether anything was written there.
  const std::string absolute = dir_ / "ABS.TXT";
  const char* names[] = {".\\..\\ESCAPE.TXT", "..\\ESCAPE.TXT", "\\ESCAPE.TXT", "C:\\ESCAPE.TXT", "",
                         absolute.c_str(), ".\\SUB\\..\\..\\ESCAPE.TXT"};
  for (const char* name : names) {
    // Each name is tried under all three member record types and then as a directory record, and
    // each attempt must end the unpack with kCorrupted.
    for (uint16_t type : {format::kMember76, format::kMemberExtended, format::kMember84}) {
      test::MemberSpec m = test::stored_member(name, "evil");
      m.type = type;
      test::SectionWriter w;
      // SUB is created first, so a name that passes through SUB is not refused merely because SUB
      // is missing.
      w.add_directory(".\\SUB");
      w.add_member(m);
      EXPECT_EQ(unpack(w), kCorrupted) << name << " type " << type;
    }
    test::SectionWriter d;
    d.add(format::kDirectoryRecord, test::directory_body(name));
    EXPECT_EQ(unpack(d), kCorrupted) << "directory " << name;
  }
  // Checked once after every name and type: nothing escaped beside the destination, at the
  // absolute target, or inside it.
  EXPECT_FALSE(outside("ESCAPE.TXT"));
  EXPECT_FALSE(outside("ABS.TXT"));
  EXPECT_FALSE(exists("ESCAPE.TXT"));
}

// LINK points to a directory outside the destination, and FILE.TXT to a file that does not exist
// there, so following either link would leave something in dir_/outside.
TEST_P(NameSafetyTest, SymbolicLinksInsideTheDestinationAreNotFollowed) {
  std::filesystem::create_directory(dir_ / "outside");
  symlink((dir_ / "outside").c_str(), (destination_ + "/LINK").c_str());
  symlink((dir_ / "outside/target.txt").c_str(), (destination_ + "/FILE.TXT").c_str());

  test::SectionWriter through_dir;
  through_dir.add_member(test::stored_member(".\\LINK\\PWNED.TXT", "evil"));
  EXPECT_EQ(unpack(through_dir), kCorrupted);

  test::SectionWriter onto_link;
  onto_link.add_member(test::stored_member(".\\FILE.TXT", "evil"));
  EXPECT_EQ(unpack(onto_link), kCorrupted);

  test::SectionWriter directory;
  directory.add_directory(".\\LINK\\NEWDIR");
  EXPECT_EQ(unpack(directory), kCorrupted);

  // The outside directory staying empty shows that none of the three unpacks wrote through a link.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "outside"));
}

// The member under the link has the same one-byte content as dir_/outside/KEEP.TXT, so a removal
// that followed LINK would find a matching file and delete it.
TEST_P(NameSafetyTest, RemovalDoesNotFollowSymbolicLinks) {
  std::filesystem::create_directory(dir_ / "outside");
  test::write_file(dir_ / "outside/KEEP.TXT", Bytes(1, 'k'));
  symlink((dir_ / "outside").c_str(), (destination_ + "/LINK").c_str());
  test::SectionWriter w;
  w.add_directory(".\\LINK");
  w.add_member(test::stored_member(".\\LINK\\KEEP.TXT", "k"));
  // Only written, never unpacked: the removal works from the package's names against what is
  // already in the destination.
  w.write(packed_);
  remove(destination_);
  EXPECT_TRUE(outside("outside/KEEP.TXT"));
}

INSTANTIATE_TEST_SUITE_P(BothWays, NameSafetyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Openat2"; });

// removal_path drops one leading ".\", turns backslashes into slashes and does not double a
// trailing slash on the directory; a bare "." stays as a final component. For example,
// "/home/u/prod/" with ".\A.TXT" gives "/home/u/prod/A.TXT".
TEST(RemovalPath, DropsTheLeadingDotOnly) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;
  } cases[] = {
      {"/home/u/prod", ".\\A.TXT", "/home/u/prod/A.TXT"},
      {"/home/u/prod/", ".\\A.TXT", "/home/u/prod/A.TXT"},
      {"/home/u/prod", ".\\SUB\\B.TXT", "/home/u/prod/SUB/B.TXT"},
      {"/home/u/prod", "SUB\\A.TXT", "/home/u/prod/SUB/A.TXT"},
      {"/home/u/prod", "A.TXT", "/home/u/prod/A.TXT"},
      {"/home/u/prod", ".", "/home/u/prod/."},
  };
  for (const Case& k : cases) {
    std::string path;
    ASSERT_TRUE(removal_path(path, k.directory, k.name)) << k.name;
    EXPECT_EQ(path, k.path);
  }
  // Pre-filled so the last check shows that a refused ".." name returns false and leaves the
  // output as it was.
  std::string path = "kept";
  EXPECT_FALSE(removal_path(path, "/home/u/prod", ".\\..\\X"));
  EXPECT_EQ(path, "kept");
}

}  // namespace
}  // namespace kavel
