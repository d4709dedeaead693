// The tests' X display. See x_display.h.
#include "x_display.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
// Defined only when the Xlib header is available; without it, close() is compiled to return false.
#define KAVEL_HAVE_XLIB_HEADER 1
#endif

// Passed to posix_spawnp, so Xvfb starts with the test process's own environment.
extern char** environ;

namespace kavel::testing {

namespace {

// The interval poll_until sleeps between checks of its condition.
constexpr auto kPoll = std::chrono::milliseconds(20);

bool on_path(const std::string& program) {
  // Runs `command -v` in a shell; exit status 0 means the program was found on PATH.
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The pointers point into `strings`, so the result is valid only while that vector lives
// unchanged.
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  // The null pointer ends the array, as posix_spawn requires for argv and envp.
  out.push_back(nullptr);
  return out;
}

}  // namespace

bool poll_until(const std::function<bool()>& ready, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    // The condition is checked before the deadline, so it is evaluated at least once, even with a
    // zero timeout.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

std::string desktop_tools_missing() {
  // Only the first missing tool is reported, with Xvfb checked before xdotool.
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!on_path(tool)) return std::string(tool) + " is not installed (scripts/setup installs it)";
  }
  return "";
}

XDisplay::XDisplay(int width, int height) {
  int pipe_fds[2];
  // On failure server_ stays -1 and name_ stays empty, so ok() is false and the destructor does
  // nothing.
  if (pipe(pipe_fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the pipe's write end becomes fd 3, which is the fd named by `-displayfd 3`
  // below.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // For example, 1280 by 800 gives "1280x800x24", a 24-bit screen.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset: a server that resets when its last client leaves refuses
  // connections meanwhile, and xdotool leaves all the time.
  std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> args = c_strings(argv);
  const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    // posix_spawnp's pid output is not relied on after a failure; -1 makes the destructor skip
    // kill and wait.
    server_ = -1;
    ::close(pipe_fds[0]);
    return;
  }
  // The server writes its display number once it takes connections.
  std::string number;
  pollfd fd{pipe_fds[0], POLLIN, 0};
  // Each byte gets up to 20 s; a timeout, a poll error, end-of-file or the newline ends the
  // number.
  while (poll(&fd, 1, 20000) > 0) {
    char c;
    if (read(pipe_fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(pipe_fds[0]);
  // For example, "1\n" from the server gives ":1"; with no digits name_ stays empty.
  if (!number.empty()) name_ = ":" + number;
}

XDisplay::~XDisplay() {
  if (server_ <= 0) return;
  kill(server_, SIGTERM);
  int status;
  // Reaping the server leaves no zombie process behind.
  waitpid(server_, &status, 0);
}

std::string XDisplay::xdotool(const std::string& arguments) const {
  // Only xdotool's stdout comes back, because stderr is discarded.
  return shell_output("DISPLAY=" + name_ + " xdotool " + arguments + " 2>/dev/null");
}

std::vector<std::string> XDisplay::windows(const std::string& title) const {
  std::vector<std::string> out;
  // xdotool prints one window id per line; the title is shell-quoted, so regex characters reach
  // xdotool intact.
  std::istringstream lines(xdotool("search --onlyvisible --name " + shell_quote(title)));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

std::string XDisplay::wait_for_window(const std::string& title, const std::vector<std::string>& known,
                                      int timeout_ms) const {
  std::string found;
  // The lambda stores its match in `found`, which stays "" if the wait times out.
  poll_until(
      [&] {
        for (const std::string& id : windows(title)) {
          bool seen = false;
          for (const std::string& old : known) seen = seen || old == id;
          if (!seen) {
            found = id;
            return true;
          }
        }
        return false;
      },
      timeout_ms);
  return found;
}

bool XDisplay::wait_gone(const std::string& id, int timeout_ms) const {
  return poll_until(
      [&] {
        // Visible windows only: a window that hides is gone for the user.
        return xdotool("search --onlyvisible --name '.*'").find(id + "\n") == std::string::npos;
      },
      timeout_ms);
}

void XDisplay::keys(const std::string& id, const std::string& names) const {
  // `--sync` waits until the focus has moved before any key is sent; keys are sent 30 ms apart.
  xdotool("windowfocus --sync " + id + " key --delay 30 " + names);
}

void XDisplay::type(const std::string& id, const std::string& text) const {
  xdotool("windowfocus --sync " + id + " type --delay 10 " + shell_quote(text));
}

bool XDisplay::close(const std::string& id) const {
#ifdef KAVEL_HAVE_XLIB_HEADER
  // WM_DELETE_WINDOW, as a window manager sends it; Xlib is the toolkit's
  // own, loaded only here.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  // The library is loaded on every call; if it cannot be loaded, close reports failure.
  if (x11 == nullptr) return false;
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  // If any one of the five symbols is missing, no event is sent.
  if (!open_display || !intern_atom || !send_event || !flush || !close_display) return false;
  Display* display = open_display(name_.c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  // xdotool's decimal window id is parsed as the X window; std::stoul throws on text that is not a
  // number.
  event.xclient.window = std::stoul(id);
  event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
  // Format 32 means the data is read as longs: the protocol atom, then the timestamp.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // The return value only shows that the event was sent; it does not show that the window closed.
  const bool sent = send_event(display, std::stoul(id), False, NoEventMask, &event) != 0;
  // Pushes the queued event to the server before the connection is closed.
  flush(display);
  close_display(display);
  return sent;
#else
  (void)id;
  return false;
#endif
}

bool XDisplay::screenshot(const std::string& path) const {
  return std::system(("DISPLAY=" + name_ + " import -window root " + shell_quote(path)).c_str()) == 0;
}

Program::Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& output_path, const std::string& error_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so the program never waits on a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Output files are created or truncated with mode 0644.
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args = c_strings(argv);
  std::vector<char*> env = c_strings(environment);
  // A session of its own: no terminal, as when started from a file manager.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // posix_spawn does not search PATH, so argv[0] must be a path; on failure pid_ is -1.
  if (posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, args.data(), env.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  // A program that was never started, or whose status is already known, needs no kill.
  if (pid_ <= 0 || status_ >= 0) return;
  kill(pid_, SIGKILL);
  int status;
  waitpid(pid_, &status, 0);
}

int Program::wait_exit(int timeout_ms) {
  if (pid_ <= 0) return -1;
  // A child can be reaped only once, so a later call returns the stored status.
  if (status_ >= 0) return status_;
  poll_until(
      [&] {
        int status;
        // With WNOHANG, waitpid returns 0 while the child still runs.
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // For example, a child killed by SIGKILL (signal 9) gives 128 + 9 = 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeout_ms);
  // Still -1 if the program has not ended before the timeout.
  return status_;
}

}  // namespace kavel::testing
