// Removal of what a package names, and the rollback of a failed unpacking,
// which deletes only what that unpacking wrote.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_fixture.h"
#include "support/root.h"

namespace kavel {
namespace {

using test::Bytes;

// Each test builds a package of three directories and three files at depths one to three, the
// deepest one compressed.
class RemovalTest : public test::EngineTest {
 protected:
  // A product: two directories, files at three depths.
  void product(test::SectionWriter& w) {
    w.add_directory(".");
    w.add_directory(".\\SUB");
    w.add_directory(".\\SUB\\DEEP");
    w.add_member(test::stored_member(".\\A.TXT", "a"));
    w.add_member(test::stored_member(".\\SUB\\B.TXT", "b"));
    w.add_member(test::compressed_member(".\\SUB\\DEEP\\C.TXT", "c"));
  }
  // Removes as a later run does: a fresh engine and container.
  ResultCode remove_later(const std::string& directory) {
    // A fresh engine has no record of the earlier unpack, so this removal is never a rollback and
    // must judge each file by the package alone.
    Engine engine;
    Container container;
    const ResultCode opened = open_packed_file(container, packed_.c_str());
    if (opened != kSuccess) return opened;
    const ResultCode result = kavel::remove(engine, container, directory);
    // Copied out because the engine is local and goes when this returns.
    kept_ = engine.kept;
    return result;
  }
  std::vector<std::string> kept_;
  bool gone() const { return !std::filesystem::exists(destination_); }
};

TEST_F(RemovalTest, RemovesEverythingThePackageNamesAndTheDirectory) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(remove_later(destination_), kSuccess);
  EXPECT_TRUE(gone());
  EXPECT_TRUE(std::filesystem::exists(dir_.path())) << "nothing above the removal directory goes";
  EXPECT_TRUE(kept_.empty());
}

// A.TXT becomes four 'u' bytes. C.TXT becomes "x", the same one-byte size as "c", and gets its old
// modification time back, so only its CRC-32 differs. Both files are kept and listed in package
// order.
TEST_F(RemovalTest, OnlyFilesStillAsUnpackedGo) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  // The user's own file under a member's name, and a compressed member's
  // file edited in place with its size and time kept: only the content
  // tells, through its CRC-32.
  test::write_file(destination_ + "/A.TXT", Bytes(4, 'u'));
  const std::string c_path = destination_ + "/SUB/DEEP/C.TXT";
  const auto c_time = std::filesystem::last_write_time(c_path);
  test::write_file(c_path, Bytes(1, 'x'));
  std::filesystem::last_write_time(c_path, c_time);
  EXPECT_EQ(remove_later(destination_), kSuccess);
  EXPECT_EQ(content("A.TXT"), "uuuu");
  EXPECT_EQ(content("SUB/DEEP/C.TXT"), "x");
  EXPECT_FALSE(exists("SUB/B.TXT"));
  EXPECT_EQ(kept_, (std::vector<std::string>{".\\A.TXT", ".\\SUB\\DEEP\\C.TXT"}));
}

TEST_F(RemovalTest, ADirectoryThatIsNotAnEarlierDeliveryIsRefused) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  // HOME is pointed at the destination, and four directories are refused: "/", a relative path,
  // the HOME directory, and one that does not exist. remove_later returns kCannotSetDirectory for
  // each, and the same destination is accepted once HOME is restored.
  const std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", destination_.c_str(), 1);
  for (const std::string& refused : {std::string("/"), std::string("relative/dest"), destination_,
                                     std::string(dir_ / "missing")}) {
    EXPECT_NE(removal_refusal(refused), nullptr) << refused;
    EXPECT_EQ(remove_later(refused), kCannotSetDirectory) << refused;
  }
  setenv("HOME", saved_home.c_str(), 1);
  EXPECT_TRUE(exists("A.TXT")) << "nothing deleted";
  EXPECT_EQ(removal_refusal(destination_), nullptr);
}

TEST_F(RemovalTest, ATrailingSlashChangesNothing) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  EXPECT_EQ(remove_later(destination_ + "/"), kSuccess);
  EXPECT_TRUE(gone());
}

// A file the package does not name keeps SUB in place, while DEEP, whose only file is removed,
// goes.
TEST_F(RemovalTest, FilesThePackageDoesNotNameSurviveWithTheirDirectories) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  test::write_file(destination_ + "/SUB/USER.TXT", Bytes(1, 'u'));
  EXPECT_EQ(remove_later(destination_), kSuccess);
  EXPECT_TRUE(exists("SUB/USER.TXT"));
  EXPECT_FALSE(exists("SUB/B.TXT"));
  EXPECT_FALSE(exists("SUB/DEEP"));
  EXPECT_FALSE(exists("A.TXT"));
}

// An empty package gives kNoSections, and the removal directory itself is kept.
TEST_F(RemovalTest, NoSectionsRemovesNothingNotEvenTheDirectory) {
  test::SectionWriter w;
  w.write(packed_);
  EXPECT_EQ(remove_later(destination_), kNoSections);
  EXPECT_TRUE(std::filesystem::exists(destination_));
}

// The type-7 section stops the first pass with kCorrupted. A.TXT, named before it, is removed,
// while B.TXT, named after it, is never reached.
TEST_F(RemovalTest, ADamagedSectionEndsTheFirstPassButDirectoriesStillGo) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  test::SectionWriter damaged;
  damaged.add_directory(".\\SUB");
  damaged.add_member(test::stored_member(".\\A.TXT", "a"));
  damaged.add(7, Bytes(10, 0));
  damaged.add_member(test::stored_member(".\\SUB\\B.TXT", "b"));
  damaged.write(packed_);
  EXPECT_EQ(remove_later(destination_), kCorrupted);
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_TRUE(exists("SUB/B.TXT")) << "behind the damage";
}

TEST_F(RemovalTest, AnnouncesMembersAndCountsSectionsDown) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  watch_progress();
  remove(destination_);
  // The walk starts at 0 %; three members are announced per pass, with 3, 2
  // and 1 of the 6 sections left.
  EXPECT_EQ(sink_.targets, (std::vector<std::string>{".\\A.TXT", ".\\SUB\\B.TXT", ".\\SUB\\DEEP\\C.TXT",
                                                      ".\\A.TXT", ".\\SUB\\B.TXT", ".\\SUB\\DEEP\\C.TXT"}));
  // Each value is 100 × sections left ÷ 6, rounded down: 3 gives 50, 2 gives 33 and 1 gives 16.
  EXPECT_EQ(sink_.percents, (std::vector<uint32_t>{0, 50, 33, 16, 50, 33, 16}));
}

TEST_F(RemovalTest, RollbackDeletesOnlyWhatTheUnpackingWrote) {
  std::filesystem::create_directory(destination_ + "/SUB");
  test::write_file(destination_ + "/SUB/B.TXT", Bytes(3, 'p'));  // there before, never reached
  test::write_file(destination_ + "/A.TXT", Bytes(3, 'p'));      // there before, overwritten
  test::write_file(destination_ + "/MINE.TXT", Bytes(3, 'm'));   // not in the package
  test::SectionWriter w;
  w.add_directory(".");
  w.add_directory(".\\NEW");
  w.add_directory(".\\SUB");
  w.add_member(test::stored_member(".\\A.TXT", "a"));
  w.add_member(test::stored_member(".\\NEW\\N.TXT", "n"));
  test::MemberSpec broken = test::compressed_member(".\\BROKEN.TXT", "damaged");
  broken.data.back() ^= 1;
  w.add_member(broken);
  w.add_member(test::stored_member(".\\SUB\\B.TXT", "b"));
  ASSERT_EQ(unpack(w), kMemberIncomplete);

  EXPECT_EQ(remove(destination_), kSuccess);  // the same engine: a rollback
  EXPECT_EQ(content("A.TXT"), "ppp") << "what the unpack replaced is back";
  EXPECT_FALSE(exists("NEW"));
  EXPECT_FALSE(exists("BROKEN.TXT"));
  EXPECT_EQ(content("SUB/B.TXT"), "ppp");
  EXPECT_EQ(content("MINE.TXT"), "mmm");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination_), {}), 3)
      << "nothing of the engine's own is left";

  // Once rolled back, a further removal works from the names again, and
  // keeps the user's files of the same names: they are not what it unpacks.
  EXPECT_EQ(remove(destination_), kSuccess);
  // These files hold "ppp", not what the package unpacks, so the second removal keeps both and
  // records them in kept in package order.
  EXPECT_EQ(content("SUB/B.TXT"), "ppp");
  EXPECT_EQ(content("A.TXT"), "ppp");
  EXPECT_EQ(engine_.kept, (std::vector<std::string>{".\\A.TXT", ".\\SUB\\B.TXT"}));
}

// The cancel comes once SUB/B.TXT exists, so LATE.TXT is never reached. The rollback removes the
// files and directories this run created and leaves the earlier LATE.TXT as it was.
TEST_F(RemovalTest, RollbackAfterACancel) {
  test::SectionWriter w;
  product(w);
  w.add_member(test::stored_member(".\\LATE.TXT", "late"));
  test::write_file(destination_ + "/LATE.TXT", Bytes(4, 'p'));
  watch_progress();
  sink_.on_refresh = [this] {
    if (exists("SUB/B.TXT")) progress_.cancel_requested = 1;
  };
  ASSERT_EQ(unpack(w), kCancelled);
  // Cleared so that the removal is not cancelled itself.
  sink_.on_refresh = nullptr;
  progress_.cancel_requested = 0;
  EXPECT_EQ(remove(destination_), kSuccess);
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_FALSE(exists("SUB"));
  EXPECT_EQ(content("LATE.TXT"), "pppp");
}

// A copy of B.TXT with the same content and time in another directory is removed, along with that
// directory. The same engine's removal of a different directory does not undo the earlier unpack,
// so the destination's B.TXT stays.
TEST_F(RemovalTest, ARemovalOfAnotherDirectoryIsNoRollback) {
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  const std::string other = dir_ / "other";
  std::filesystem::create_directories(other + "/SUB");
  std::filesystem::copy_file(destination_ + "/SUB/B.TXT", other + "/SUB/B.TXT");
  std::filesystem::last_write_time(other + "/SUB/B.TXT",
                                   std::filesystem::last_write_time(destination_ + "/SUB/B.TXT"));
  EXPECT_EQ(remove(other), kSuccess);
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_TRUE(exists("SUB/B.TXT"));
}

// As an unprivileged user, in a child process: a file the user made
// read-only survives a removal, and so do the directories above it.
TEST_F(RemovalTest, AReadOnlyFileSurvivesRemoval) {
  // Changing owners and dropping to uid and gid 65534 need root, so the test is skipped without
  // it.
  KAVEL_SKIP_UNLESS_ROOT();
  test::SectionWriter w;
  product(w);
  ASSERT_EQ(unpack(w), kSuccess);
  // B.TXT becomes read-only, dir_ and the packed file are opened to others, and the destination
  // tree is handed to 65534 so that the unprivileged child can walk it.
  chmod((destination_ + "/SUB/B.TXT").c_str(), 0444);
  chmod(dir_.path().c_str(), 0777);
  chmod(packed_.c_str(), 0644);
  std::filesystem::path root(destination_);
  chown(destination_.c_str(), 65534, 65534);
  for (auto& entry : std::filesystem::recursive_directory_iterator(root))
    chown(entry.path().c_str(), 65534, 65534);
  pid_t child = fork();
  if (child == 0) {
    // Exit code 100 marks a failed privilege drop, which the parent's check for status 0 then
    // reports as a failure.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(remove_later(destination_) == kSuccess ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The read-only B.TXT survives, so SUB stays too, while A.TXT and the emptied DEEP are removed.
  EXPECT_TRUE(exists("SUB/B.TXT"));
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_FALSE(exists("SUB/DEEP"));
}

// The unpack target is created inside temp, and removing it must leave temp, its parent, in place.
TEST_F(RemovalTest, TheParentOfTheRemovalDirectoryStays) {
  const std::string temp = dir_ / "temp";
  const std::string prod = temp + "/prod";
  std::filesystem::create_directories(prod);
  test::SectionWriter w;
  product(w);
  w.write(packed_);
  ASSERT_EQ(unpack_written(prod), kSuccess);
  EXPECT_EQ(remove_later(prod), kSuccess);
  EXPECT_FALSE(std::filesystem::exists(prod));
  EXPECT_TRUE(std::filesystem::exists(temp));
}

}  // namespace
}  // namespace kavel
