// The real packed file run unattended from the command line: --target DIR
// and --remove through a whole delivery and back, with what they print and
// the exit status each ending gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "flow_fixture.h"
#include "support/section_writer.h"

namespace kavel::test {
namespace {

// status is -1 when the shell did not exit normally. out and err hold everything the run wrote to
// standard output and standard error.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class UnattendedRunTest : public ::testing::Test {
 protected:
  UnattendedRunTest() {
    std::filesystem::create_directories(dir_.path + "/home/Downloads");
    std::filesystem::create_directories(dir_.path + "/tree/docs");
    std::ofstream(dir_.path + "/tree/README.TXT") << "read me\n";
    std::ofstream(dir_.path + "/tree/docs/guide.txt") << std::string(5000, 'g');
    // The setup script writes its arguments to $HOME/setup-ran. The tests use that file to see
    // whether it ran, when, and with what.
    std::ofstream(dir_.path + "/tree/setup.sh") << "echo \"$@\" > \"$HOME/setup-ran\"\n";
    // One packed file is shared by every test. Its product id, its description and its setup
    // program with the arguments 'a b' are what the expected messages below refer to.
    const std::string pack = std::string(KAVEL_PACK_BIN) + " --stub " + KAVEL_BIN + " --quiet --id ORCHARD --description 'Orchard Notes'" +
                             " --setup setup.sh --setup-args 'a b' " + dir_.path + "/tree " + packed_;
    EXPECT_EQ(std::system(pack.c_str()), 0);
  }

  // Runs the packed file with `arguments` (shell words) in an isolated home.
  // `as` goes in front of the packed file (setpriv ...).
  Outcome run(const std::string& arguments, const std::string& packed = "", const std::string& as = "") {
    const std::string out = dir_.path + "/out.txt";
    const std::string err = dir_.path + "/err.txt";
    // The cd makes relative targets such as "dest" resolve against dir_.path, so "dest" is
    // target_. HOME and XDG_CONFIG_HOME keep the destination record under dir_.path/config.
    // Standard input from /dev/null leaves no terminal to answer questions.
    const std::string command = "cd " + dir_.path + " && HOME=" + home_ + " XDG_CONFIG_HOME=" + dir_.path +
                                "/config " + as + " " + (packed.empty() ? packed_ : packed) + " " + arguments +
                                " </dev/null >" + out + " 2>" + err;
    Outcome outcome;
    const int raw = std::system(command.c_str());
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = file_text(out);
    outcome.err = file_text(err);
    return outcome;
  }

  // dir_ must come first: the paths below are built from its path during construction.
  ScratchDirectory dir_;
  std::string home_ = dir_.path + "/home";
  std::string packed_ = home_ + "/Downloads/pkg.run";
  std::string target_ = dir_.path + "/dest";
};

TEST_F(UnattendedRunTest, DeliversAgainAndRemovesWithTheRightStatusEachTime) {
  // Expected statuses throughout: 0 on success, 2 for bad usage, 3 for a corrupted file, 4 for a
  // failed unpack, 5 when removal finds no usable record, 6 when the setup program fails.
  Outcome first = run("--target dest");
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(file_text(target_ + "/README.TXT"), "read me\n");
  EXPECT_NE(first.out.find("Unpacking "), std::string::npos);
  // Each question an unattended run answers is written to standard error, followed by "-> " and
  // the answer chosen.
  EXPECT_NE(first.err.find("Please confirm that you wish to create " + target_ + " directory.\n-> OK\n"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("Congratulations!"), std::string::npos);
  ASSERT_TRUE(wait_for_file(home_ + "/setup-ran"));
  EXPECT_EQ(file_text(home_ + "/setup-ran"), "a b\n");

  // Delivering again finds the record of the first run. The question about deleting the earlier
  // files is answered No, so the files are unpacked again over the existing ones.
  Outcome again = run("--target " + target_);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("Would you like to delete the unpacked temporary files and exit?\n-> No\n"),
            std::string::npos)
      << again.err;
  EXPECT_NE(again.err.find("already exists"), std::string::npos);

  Outcome removed = run("--remove");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.err.find("Unpacked files have been removed."), std::string::npos);
  EXPECT_FALSE(path_exists(target_));

  // The first removal also dropped the record, so a second one has nothing to act on.
  Outcome nothing = run("--remove");
  EXPECT_EQ(nothing.status, 5);
  EXPECT_NE(nothing.err.find("no earlier delivery of Orchard Notes"), std::string::npos) << nothing.err;
}

TEST_F(UnattendedRunTest, EachEndingHasItsExitStatus) {
  std::filesystem::create_directories(dir_.path + "/file-parent");
  std::ofstream(dir_.path + "/plain-file") << "x";
  const std::string corrupted = dir_.path + "/corrupted.run";
  std::filesystem::copy_file(packed_, corrupted);
  // Grants the owner read, write and execute on the copy, so it can be both patched and run.
  std::filesystem::permissions(corrupted, std::filesystem::perms::owner_all);
  {
    std::fstream file(corrupted, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(-1, std::ios::end);
    // Overwriting the last byte with 0x7f must make the file fail its check (status 3).
    file.put('\x7f');
  }
  const struct {
    const char* arguments;
    bool use_corrupted;
    int status;
    const char* in_err;
  } cases[] = {
      {"--target dest /NX", false, 0, "Congratulations!"},
      {"--target plain-file/sub", false, 4, "Could not create"},
      {"--target dest", true, 3, "The packed file is corrupted."},
      {"--bogus", false, 2, "unknown option --bogus"},
      {"", false, 2, "--target DIR"},
      {"--ui=headless", false, 2, "--target DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    Outcome outcome = run(c.arguments, c.use_corrupted ? corrupted : "");
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.in_err), std::string::npos) << outcome.err;
  }
  // /nx left no record: a removal finds nothing.
  EXPECT_EQ(run("--remove").status, 5);
  // No case ran the setup program, not even the successful "/NX" delivery.
  EXPECT_FALSE(path_exists(home_ + "/setup-ran"));
}

// A FIFO where a file goes fails that file (no hang); the rollback keeps
// the user's own, already existing, target directory and the FIFO in it.
TEST_F(UnattendedRunTest, AFailedDeliveryLeavesAnExistingTargetAsItWas) {
  std::filesystem::create_directories(target_);
  // The target exists before the run, and a FIFO sits where README.TXT is unpacked.
  ASSERT_EQ(mkfifo((target_ + "/README.TXT").c_str(), 0644), 0);
  Outcome outcome = run("--target dest");
  EXPECT_EQ(outcome.status, 4) << outcome.err;
  EXPECT_NE(outcome.err.find("ERROR"), std::string::npos) << outcome.err;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(target_)) left.push_back(entry.path().filename());
  // Only the FIFO is left, so the rollback removed what the run wrote but kept the target
  // directory and the entry that was there before.
  EXPECT_EQ(left, std::vector<std::string>{"README.TXT"});

  // A target that did not exist goes again, with the parents made for it.
  std::filesystem::remove(target_ + "/README.TXT");
  // The parent "new" does not exist either; a successful run must create both levels.
  Outcome nested = run("--target new/deeper");
  EXPECT_EQ(nested.status, 0) << nested.err;
  EXPECT_TRUE(path_exists(dir_.path + "/new/deeper/README.TXT"));
}

TEST_F(UnattendedRunTest, RemovalKeepsChangedFilesAndRefusesAStrangeRecord) {
  // The first delivery records nothing; the second one records target_.
  ASSERT_EQ(run("--target dest /nx").status, 0);
  ASSERT_EQ(run("--target dest").status, 0);
  std::ofstream(target_ + "/README.TXT") << "my own notes\n";
  Outcome removed = run("--remove");
  EXPECT_EQ(removed.status, 0) << removed.err;
  // A file changed after unpacking is kept and named by its stored member name, while untouched
  // files and the docs directory are removed.
  EXPECT_NE(removed.err.find("Kept 1 file that changed since it was unpacked:\n.\\README.TXT"), std::string::npos)
      << removed.err;
  EXPECT_EQ(file_text(target_ + "/README.TXT"), "my own notes\n");
  EXPECT_FALSE(path_exists(target_ + "/docs"));

  // A record edited to name the root directory deletes nothing there.
  ASSERT_EQ(run("--target dest").status, 0);
  const std::string profile = dir_.path + "/config/kavel/profile.ini";
  std::string text = file_text(profile);
  const size_t at = text.find(target_);
  ASSERT_NE(at, std::string::npos) << text;
  // Only the first occurrence of the target path in the profile is replaced.
  text.replace(at, target_.size(), "/");
  std::ofstream(profile, std::ios::trunc) << text;
  Outcome refused = run("--remove");
  EXPECT_EQ(refused.status, 5) << refused.err;
  EXPECT_NE(refused.err.find("it is the root directory. Nothing was deleted."), std::string::npos) << refused.err;
  EXPECT_TRUE(path_exists(target_ + "/docs/guide.txt"));
}

// A delivery that records nothing (/nx) keeps the earlier record, so the
// earlier files can still be removed.
TEST_F(UnattendedRunTest, OnlyARecordedDeliveryReplacesTheRecord) {
  ASSERT_EQ(run("--target e1").status, 0);
  // The /nx run into e2 still asks about e1, but it leaves e1's record in place. The removal
  // therefore deletes e1's files and leaves e2's.
  const Outcome second = run("--target e2 /nx");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("previously unpacked to\n\n" + dir_.path + "/e1."), std::string::npos) << second.err;
  const Outcome removed = run("--remove");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(path_exists(dir_.path + "/e1/README.TXT"));
  EXPECT_TRUE(path_exists(dir_.path + "/e2/README.TXT"));
  EXPECT_EQ(run("--remove").status, 5) << "the removal took the record with it";
}

// Unattended runs wait for the setup program and take its failure as
// theirs; --no-wait starts it and goes.
TEST_F(UnattendedRunTest, TheSetupProgramsStatusDecidesTheRunsUnlessNoWait) {
  std::filesystem::create_directories(dir_.path + "/failing");
  std::ofstream(dir_.path + "/failing/setup.sh") << "echo ran > \"$HOME/failing-ran\"\nexit 7\n";
  const std::string failing = home_ + "/Downloads/failing.run";
  // A second packed file, whose setup program records that it ran and then exits with status 7.
  const std::string pack = std::string(KAVEL_PACK_BIN) + " --quiet --id FAILING --setup setup.sh " + dir_.path +
                           "/failing " + failing;
  ASSERT_EQ(std::system(pack.c_str()), 0);

  const Outcome waited = run("--target f1", failing);
  EXPECT_EQ(waited.status, 6) << waited.err;
  EXPECT_NE(waited.err.find("The setup program failed with status 7."), std::string::npos) << waited.err;
  EXPECT_TRUE(path_exists(home_ + "/failing-ran")) << "it ran to its end before we did";

  const Outcome good = run("--target dest");
  EXPECT_EQ(good.status, 0) << good.err;
  // No wait_for_file here: because the run waited for the setup program, the file already exists
  // when the run returns.
  EXPECT_EQ(file_text(home_ + "/setup-ran"), "a b\n") << "waited for, not looked for later";

  std::filesystem::remove(home_ + "/failing-ran");
  const Outcome detached = run("--target f2 --no-wait", failing);
  EXPECT_EQ(detached.status, 0) << detached.err;
  // With --no-wait the run succeeds whatever the setup program later does, so the file has to be
  // polled for.
  EXPECT_TRUE(wait_for_file(home_ + "/failing-ran"));
}

// A profile that cannot be written (a read-only config folder) must not be
// answered with the reminder that a second run removes the files.
TEST_F(UnattendedRunTest, ADestinationThatCannotBeRecordedIsSaidSo) {
  // Root writes anyway: the run goes to an unprivileged user.
  std::string as;
  if (geteuid() == 0) {
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    for (const std::string& path : {dir_.path, home_, home_ + "/Downloads"}) {
      std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
    std::filesystem::permissions(home_, std::filesystem::perms(0777));
  }
  std::filesystem::create_directories(dir_.path + "/config/kavel");
  // A read-only config/kavel makes saving the record fail while the unpack itself still succeeds.
  std::filesystem::permissions(dir_.path + "/config/kavel", std::filesystem::perms(0555));
  const Outcome outcome = run("--target " + home_ + "/dest", "", as);
  std::filesystem::permissions(dir_.path + "/config/kavel", std::filesystem::perms(0755));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("could not be recorded"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("cannot remove them"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("just run this program again"), std::string::npos) << outcome.err;
  EXPECT_TRUE(path_exists(home_ + "/dest/README.TXT"));
}

TEST_F(UnattendedRunTest, QuietPrintsNoFileNamesAndOnlyErrors) {
  Outcome quiet = run("--target dest --quiet");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  // A successful quiet run writes nothing to either stream, not even the questions it answered.
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace kavel::test
