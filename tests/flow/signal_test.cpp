// SIGINT, SIGTERM and SIGHUP during an unattended unpack: a confirmed
// Cancel. The run is held mid-unpack by the pipe its file names go to (the
// test stops reading it), so the signal always lands while files are being
// written; the run then rolls back, says so and exits with 128 + the signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "flow_fixture.h"

extern char** environ;

namespace kavel::test {
namespace {

class SignalDuringUnpack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Far more file names than a pipe holds: the run cannot finish while
    // nobody reads them.
    const std::string tree = dir_.path + "/tree";
    std::filesystem::create_directories(tree + "/many");
    const std::string long_name(90, 'n');
    for (int i = 0; i < 2000; ++i) std::ofstream(tree + "/many/" + long_name + std::to_string(i)) << i;
    const std::string pack =
        std::string(KAVEL_PACK_BIN) + " --quiet --id MANY --description Many " + tree + " " + packed_;
    ASSERT_EQ(std::system(pack.c_str()), 0);
  }

  // Starts the packed file with `arguments`; its standard output is the
  // returned pipe's read end, its standard error the file `err_`.
  pid_t start(const std::vector<std::string>& arguments, int& out) {
    int pipe_fds[2];
    EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> environment = {"HOME=" + dir_.path, "XDG_CONFIG_HOME=" + dir_.path + "/config",
                                            "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {packed_};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, packed_.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    out = pipe_fds[0];
    return pid;
  }

  // Reads from `fd` until `count` file names have come.
  static void read_names(int fd, int count) {
    std::string seen;
    char buffer[4096];
    size_t lines = 0;
    while (lines < size_t(count)) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      ASSERT_GT(got, 0) << "the run ended early";
      for (ssize_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
    }
  }

  static void drain(int fd) {
    char buffer[65536];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  }

  // Waits for `text` in the run's standard error (the run is held, so it
  // comes or the test fails after a generous deadline).
  bool err_shows(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (file_text(err_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  ScratchDirectory dir_;
  std::string packed_ = dir_.path + "/many.run";
  std::string err_ = dir_.path + "/err.txt";
};

TEST_F(SignalDuringUnpack, IsAConfirmedCancelThatRollsBackAndExitsWith128PlusTheSignal) {
  const struct {
    int number;
    const char* name;
  } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& sig : signals) {
    SCOPED_TRACE(sig.name);
    const std::string target = dir_.path + "/dest-" + sig.name;
    int out = -1;
    const pid_t pid = start({"--target", target}, out);
    read_names(out, 100);
    ASSERT_EQ(::kill(pid, sig.number), 0);
    ASSERT_TRUE(err_shows(std::string(sig.name) + " received")) << file_text(err_);
    // A second signal while the run rolls back changes nothing.
    ::kill(pid, sig.number);
    drain(out);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig.number);
    const std::string err = file_text(err_);
    EXPECT_NE(err.find(std::string("ended by ") + sig.name + "; what this run unpacked was removed"),
              std::string::npos)
        << err;
    EXPECT_FALSE(path_exists(target)) << "the target did not exist before the run";
  }
  // Nothing was recorded: there is nothing to remove.
  int out = -1;
  const pid_t pid = start({"--remove"}, out);
  drain(out);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5);
}

}  // namespace
}  // namespace kavel::test
