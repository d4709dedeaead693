// The tmux terminal for end-to-end tests. See tmux_session.h.
#include "tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kavel::testing {

namespace {

constexpr int kPollMs = 30;

std::string next_socket() {
  static std::atomic<int> count{0};
  return "kavel-term-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

}  // namespace

bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& command, const std::vector<std::string>& environment,
                         int cols, int rows)
    : socket_(next_socket()) {
  // The status and the modes come on one line, so that a test waiting for
  // the status sees the modes too.
  std::string script = command +
                       "; status=$?; modes=$(stty -a | tr ' ;' '\\n\\n' | grep -x -e '-\\?icanon' "
                       "-e '-\\?echo' | tr '\\n' ' '); echo \"EXIT=$status $modes\"; sleep 600";
  std::string arguments = "new-session -d -x " + std::to_string(cols) + " -y " +
                          std::to_string(rows);
  for (const std::string& variable : environment) arguments += " -e " + shell_quote(variable);
  arguments += " " + shell_quote(script);
  tmux(arguments);
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  // The server leaves its socket behind.
  const char* dir = std::getenv("TMUX_TMPDIR");
  std::filesystem::path socket = std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : "/tmp") /
                                 ("tmux-" + std::to_string(getuid())) / socket_;
  std::error_code ignored;
  std::filesystem::remove(socket, ignored);
}

std::string TmuxSession::tmux(const std::string& arguments) const {
  // The pane runs the test's script in bash, whatever login shell the user
  // has (nobody's is nologin). Not dash: it would die of the Ctrl-C that the
  // program under test catches.
  return shell_output("SHELL=/bin/bash tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
}

std::string TmuxSession::screen() const { return tmux("capture-pane -p"); }

std::string TmuxSession::screen_with_colours() const { return tmux("capture-pane -p -e"); }

void TmuxSession::keys(const std::vector<std::string>& names) const {
  for (const std::string& name : names) tmux("send-keys " + name);
}

void TmuxSession::type(const std::string& text) const {
  tmux("send-keys -l " + shell_quote(text));
}

bool TmuxSession::wait_until(const std::function<bool(const std::string& screen)>& ready, int timeout_ms,
                             bool colours) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    if (ready(colours ? screen_with_colours() : screen())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool TmuxSession::wait_for(const std::string& text, int timeout_ms) const {
  return wait_for_all({text}, timeout_ms);
}

bool TmuxSession::wait_for_all(const std::vector<std::string>& texts, int timeout_ms) const {
  return wait_until(
      [&texts](const std::string& screen) {
        for (const std::string& text : texts) {
          if (screen.find(text) == std::string::npos) return false;
        }
        return true;
      },
      timeout_ms);
}

bool TmuxSession::wait_gone(const std::string& text, int timeout_ms) const {
  return wait_until([&text](const std::string& screen) { return screen.find(text) == std::string::npos; },
                    timeout_ms);
}

void TmuxSession::resize(int cols, int rows) const {
  tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

int TmuxSession::program_pid() const {
  int pane = std::atoi(tmux("display-message -p '#{pane_pid}'").c_str());
  // The pane's shell has one child while the program runs: look it up in /proc.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...: the name may hold blanks, so read after ')'.
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    if (parent == pane) return std::atoi(entry.path().filename().c_str());
  }
  return 0;
}

}  // namespace kavel::testing
