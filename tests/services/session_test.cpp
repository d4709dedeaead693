// Starting the setup program: how a name becomes a command, a detached
// start that really runs the program in its directory without our waiting
// for it, failures reported, and the terminal case that replaces us.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/own_environment.h"
#include "platform/session.h"
#include "temp_dir.h"

namespace kavel {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using Words = std::vector<std::string>;

TEST(SetupCommand, CommandFilesRunUnderTheShellOthersDirectly) {
  struct Case {
    const char* name;
    const char* arguments;
    const char* program;
    Words argv;
  } cases[] = {
      {"/d/SETUP.SH", "", "/bin/sh", {"/bin/sh", "--", "/d/SETUP.SH"}},
      {"/d/setup.Cmd", "/S", "/bin/sh", {"/bin/sh", "--", "/d/setup.Cmd", "/S"}},
      {"/d/INSTALL.BAT", "a 'b c'", "/bin/sh", {"/bin/sh", "--", "/d/INSTALL.BAT", "a", "b c"}},
      {"/d/setup", "/S", "/d/setup", {"/d/setup", "/S"}},
      {"/d/setup.exe", "", "/d/setup.exe", {"/d/setup.exe"}},
      {"/d/v1.0/SETUP", "", "/d/v1.0/SETUP", {"/d/v1.0/SETUP"}},  // the dot is the directory's
      {"/d/setup.shx", "", "/d/setup.shx", {"/d/setup.shx"}},
      {"/d/cmd", "", "/d/cmd", {"/d/cmd"}},
      {"/d/setup.sh", "; rm -rf / $(id)", "/bin/sh",
       {"/bin/sh", "--", "/d/setup.sh", ";", "rm", "-rf", "/", "$(id)"}},
  };
  for (const Case& c : cases) {
    SetupCommand command;
    ASSERT_EQ(setup_command(c.name, c.arguments, command), ShellWordsStatus::kOk) << c.name;
    EXPECT_EQ(command.program, c.program) << c.name;
    EXPECT_EQ(command.argv, c.argv) << c.name;
  }
  SetupCommand untouched{"kept", {"kept"}};
  EXPECT_EQ(setup_command("/d/setup.sh", "'open", untouched),
            ShellWordsStatus::kUnterminatedSingleQuote);
  EXPECT_EQ(untouched.program, "kept");
}

bool has_no_children() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// Waits (bounded) for a file the started program writes last.
bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 3000 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(path);
}

// Field `n` (1-based) of /proc/<pid>/stat as the script saved it.
long stat_field(const std::string& stat, int n) {
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= n; ++i) in >> field;
  return std::stol(field);
}

// Writes what the started program sees into its directory, then waits for
// the test to create "go" before it writes "finished".
const char kRecorderScript[] =
    "pwd > started.tmp\n"
    "printf '%s\\n' \"$@\" > args\n"
    "cat /proc/$$/stat > stat\n"
    "grep SigIgn /proc/$$/status > signals\n"
    "ls /proc/$$/fd > fds\n"
    "mv started.tmp started\n"
    "i=0; while [ ! -e go ] && [ $i -lt 1000 ]; do sleep 0.03; i=$((i+1)); done\n"
    "echo done > finished\n";

class DetachedStart : public ::testing::TestWithParam<SessionMode> {};

TEST_P(DetachedStart, RunsTheProgramInItsDirectoryWithoutWaiting) {
  TempDir dir;
  std::string work = dir / "dest dir";
  fs::create_directory(work);
  write_text(work + "/setup.sh", kRecorderScript);
  SetupCommand command;
  ASSERT_EQ(setup_command(work + "/setup.sh", "'$(id)' \"; rm -rf /\" `id` two\\ words", command),
            ShellWordsStatus::kOk);

  // Our own oddities must not reach the program: an ignored signal, a
  // descriptor without close-on-exec.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_EQ(::dup2(leaked, 57), 57);
  ::signal(SIGUSR1, SIG_IGN);
  int result = start_detached(command.program, command.argv, work, GetParam());
  ::signal(SIGUSR1, SIG_DFL);
  ::close(57);
  ::close(leaked);
  ASSERT_EQ(result, 0);

  // We are back while the program still waits for "go", and no child of
  // ours remains to become a zombie.
  EXPECT_TRUE(has_no_children());
  ASSERT_TRUE(wait_for_file(work + "/started"));
  EXPECT_FALSE(fs::exists(work + "/finished"));
  write_text(work + "/go", "");
  ASSERT_TRUE(wait_for_file(work + "/finished"));

  EXPECT_EQ(read_text(work + "/started"), fs::canonical(work).string() + "\n");
  EXPECT_EQ(read_text(work + "/args"), "$(id)\n; rm -rf /\n`id`\ntwo words\n");
  EXPECT_EQ(read_text(work + "/signals"), "SigIgn:\t0000000000000000\n");
  std::istringstream fds(read_text(work + "/fds"));
  for (std::string fd; fds >> fd;) EXPECT_NE(fd, "57");
  long session = stat_field(read_text(work + "/stat"), 6);
  if (GetParam() == SessionMode::kTerminal) {
    EXPECT_EQ(session, ::getsid(0));
  } else {
    EXPECT_NE(session, ::getsid(0));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DetachedStart,
                         ::testing::Values(SessionMode::kDesktop, SessionMode::kHeadless,
                                           SessionMode::kTerminal));

TEST(DetachedStartFailure, ReportsWhyTheProgramCouldNotStart) {
  TempDir dir;
  write_text(dir / "not-executable", "#!/bin/sh\n");
  ::chmod((dir / "not-executable").c_str(), 0644);
  struct Case {
    std::string program;
    std::string directory;
    int error;
  } cases[] = {
      {dir / "missing", dir.path(), ENOENT},
      {dir / "not-executable", dir.path(), EACCES},
      {dir.path(), dir.path(), EACCES},  // a directory
      {"/bin/sh", dir / "no such directory", ENOENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(start_detached(c.program, {c.program}, c.directory, SessionMode::kHeadless), c.error)
        << c.program << " in " << c.directory;
    EXPECT_TRUE(has_no_children());
  }
  EXPECT_EQ(start_detached("/bin/sh", {}, dir.path(), SessionMode::kHeadless), EINVAL);
}

// Unattended runs wait for the setup program: its status comes back as
// waitpid gives it, and a start that fails says why, leaving no child.
// A variable we set for ourselves only stays ours: a started program sees
// the environment as the user gave it, and what the user set is never
// overridden.
TEST(RunAndWait, TheProgramGetsTheUsersEnvironmentNotOurOwnVariables) {
  TempDir dir;
  ::setenv("KAVEL_TEST_USERS", "the user's", 1);
  ::unsetenv("KAVEL_TEST_OURS");
  set_own_variable("KAVEL_TEST_OURS", "ours");
  set_own_variable("KAVEL_TEST_USERS", "ours");
  EXPECT_STREQ(std::getenv("KAVEL_TEST_OURS"), "ours");
  EXPECT_STREQ(std::getenv("KAVEL_TEST_USERS"), "the user's");
  int status = -1;
  ASSERT_EQ(run_and_wait("/bin/sh",
                         {"/bin/sh", "-c", "echo \"${KAVEL_TEST_OURS-unset} ${KAVEL_TEST_USERS-unset}\" > seen"},
                         dir.path(), status),
            0);
  EXPECT_EQ(read_text(dir / "seen"), "unset the user's\n");
  ::unsetenv("KAVEL_TEST_USERS");
}

TEST(RunAndWait, WaitsForTheProgramAndGivesItsStatus) {
  TempDir dir;
  const std::string here = dir.path();
  int status = -1;
  pid_t started = 0;
  EXPECT_EQ(run_and_wait("/bin/sh", {"/bin/sh", "-c", "pwd > where; exit 7"}, here, status,
                         [&started](pid_t pid) { started = pid; }),
            0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_GT(started, 0);
  EXPECT_EQ(read_text(dir / "where"), here + "\n") << "it ran in its directory and had ended";
  EXPECT_EQ(run_and_wait("/bin/sh", {"/bin/sh", "-c", "kill -TERM $$"}, here, status), 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(run_and_wait(dir / "missing", {"missing"}, here, status), ENOENT);
  EXPECT_EQ(run_and_wait("/bin/sh", {"/bin/sh"}, dir / "nowhere", status), ENOENT);
  EXPECT_EQ(run_and_wait("/bin/sh", {}, here, status), EINVAL);
  EXPECT_TRUE(has_no_children());
}

TEST(ExecInTerminal, ReplacesThisProcessAfterFlushingOurOutput) {
  TempDir dir;
  std::string work = dir / "dest";
  fs::create_directory(work);
  std::string output = dir / "output";
  pid_t child = ::fork();
  if (child == 0) {
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::close(out);
    std::printf("Unpacking setup.sh\n");  // still in our buffer at the exec
    ::signal(SIGINT, SIG_IGN);
    int error = exec_in_terminal(
        "/bin/sh", {"/bin/sh", "-c", "echo $$ > pid; pwd > dir; grep SigIgn /proc/$$/status; echo setup ran"},
        work);
    ::_exit(100 + error);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_text(work + "/pid"), std::to_string(child) + "\n");  // the same process
  EXPECT_EQ(read_text(work + "/dir"), fs::canonical(work).string() + "\n");
  EXPECT_EQ(read_text(output), "Unpacking setup.sh\nSigIgn:\t0000000000000000\nsetup ran\n");
}

TEST(ExecInTerminal, FailureLeavesUsWhereWeWere) {
  TempDir dir;
  fs::path before = fs::current_path();
  EXPECT_EQ(exec_in_terminal(dir / "missing", {"missing"}, dir.path()), ENOENT);
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_EQ(exec_in_terminal("/bin/sh", {"/bin/sh"}, dir / "no such directory"), ENOENT);
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_EQ(exec_in_terminal("/bin/sh", {}, dir.path()), EINVAL);
}

}  // namespace
}  // namespace kavel
