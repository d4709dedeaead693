// Signal handling for the terminal renderer. See terminal_signals.h.
#include "ui/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kavel {

namespace {

// Everything a handler touches is prepared before the handlers go in.
int g_pipe[2] = {-1, -1};
// Set by install_terminal_signals before any handler goes in; restore_terminal_now writes to it
// from a handler.
int g_tty_fd = -1;
termios g_saved{};
// A fixed buffer, so that the fatal handler writes the restore text without allocating.
char g_restore[1024];
size_t g_restore_length = 0;
// 1 while the terminal is ours. It is sig_atomic_t because handlers and the renderer's thread both
// read and change it.
volatile sig_atomic_t g_owned = 0;

constexpr int kNoted[] = {SIGINT, SIGWINCH};
constexpr int kFatal[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_old_noted[std::size(kNoted)];
struct sigaction g_old_fatal[std::size(kFatal)];
struct sigaction g_old_stop;
bool g_installed = false;

// Uses only write(), so handlers can call it. It retries on EINTR, moves past partial writes, and
// gives up on any other error or on a write of zero bytes.
void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// Saves and puts back errno, so the code the signal interrupted does not see a changed errno. The
// pipe is non-blocking, so this write never blocks.
void note(char what) {
  int saved_errno = errno;
  if (g_pipe[1] >= 0) {
    ssize_t ignored = write(g_pipe[1], &what, 1);
    (void)ignored;  // a full pipe already holds a note
  }
  errno = saved_errno;
}

// Only SIGINT and SIGWINCH are routed here, so any signal other than SIGINT notes 'W'.
void on_noted(int sig) { note(sig == SIGINT ? 'I' : 'W'); }

// SA_NODEFER leaves the signal unblocked inside this handler, so the raise below takes effect at
// once rather than after the handler returns.
void on_fatal(int sig) {
  restore_terminal_now();
  // SA_RESETHAND put the default action back; this ends the process as the
  // signal would have.
  raise(sig);
}

// Only notes the stop; the default stop does not happen here, so the renderer can give the
// terminal back first.
void on_stop(int) { note('Z'); }

}  // namespace

void restore_terminal_now() {
  if (!g_owned) return;
  // Cleared before writing, so a second fatal signal that arrives during the restore returns at
  // once instead of writing twice.
  g_owned = 0;
  write_all(g_tty_fd, g_restore, g_restore_length);
  // TCSADRAIN waits until the restore bytes are sent before the modes change.
  tcsetattr(g_tty_fd, TCSADRAIN, &g_saved);
}

void terminal_given_back() { g_owned = 0; }

void terminal_taken_again() { g_owned = 1; }

bool install_terminal_signals(int tty_fd, const termios& saved, const std::string& restore) {
  // A repeated install keeps the first terminal, modes and restore text.
  if (g_installed) return true;
  // Non-blocking so the handler's write never waits and take_signal_notes' loop ends when the pipe
  // is empty.
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  g_tty_fd = tty_fd;
  g_saved = saved;
  // A restore text longer than 1024 bytes keeps only its first 1024.
  g_restore_length = std::min(restore.size(), sizeof g_restore);
  std::memcpy(g_restore, restore.data(), g_restore_length);
  // Set before the handlers go in, so a fatal signal that comes right after installation still
  // restores.
  g_owned = 1;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls that these notes interrupt instead of failing them with EINTR.
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_noted;
  for (size_t i = 0; i < std::size(kNoted); ++i) sigaction(kNoted[i], &action, &g_old_noted[i]);
  action.sa_handler = on_stop;
  sigaction(SIGTSTP, &action, &g_old_stop);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  action.sa_handler = on_fatal;
  for (size_t i = 0; i < std::size(kFatal); ++i) sigaction(kFatal[i], &action, &g_old_fatal[i]);
  g_installed = true;
  return true;
}

void uninstall_terminal_signals() {
  if (!g_installed) return;
  for (size_t i = 0; i < std::size(kNoted); ++i) sigaction(kNoted[i], &g_old_noted[i], nullptr);
  for (size_t i = 0; i < std::size(kFatal); ++i) sigaction(kFatal[i], &g_old_fatal[i], nullptr);
  sigaction(SIGTSTP, &g_old_stop, nullptr);
  // Cleared so that restore_terminal_now does nothing once the handlers are gone.
  g_owned = 0;
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_installed = false;
}

int terminal_signal_fd() { return g_pipe[0]; }

SignalNotes take_signal_notes() {
  SignalNotes notes;
  char buffer[64];
  for (;;) {
    // Reads until the pipe is empty, where read fails; several equal notes collapse into one flag.
    ssize_t got = g_pipe[0] >= 0 ? read(g_pipe[0], buffer, sizeof buffer) : -1;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == 'I') notes.interrupt = true;
      if (buffer[i] == 'W') notes.resize = true;
      if (buffer[i] == 'Z') notes.stop = true;
    }
  }
  return notes;
}

}  // namespace kavel
