// Signals during a delivery. See delivery_signals.h.
#include "shell/delivery_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/window.h"
#include "shell/delivery_flow.h"
#include "shell/delivery_state.h"

namespace kavel {

namespace {

// The pipe's write end, all the handler touches.
volatile sig_atomic_t g_write_end = -1;

// Each note is two bytes: the signal's number and whether another process
// sent it (a signal from the terminal reached the whole foreground group).
void on_signal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const bool sent = info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE);
  const unsigned char note[2] = {static_cast<unsigned char>(signal_number), static_cast<unsigned char>(sent)};
  if (g_write_end >= 0) {
    ssize_t ignored = ::write(g_write_end, note, sizeof note);
    (void)ignored;  // a full pipe already holds a note
  }
  errno = saved_errno;
}

}  // namespace

std::string signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal_number);
  }
}

DeliverySignals::DeliverySignals(DeliveryState& state, std::function<void()> restore)
    : state_(state), restore_(std::move(restore)) {}

DeliverySignals::~DeliverySignals() { uninstall(); }

bool DeliverySignals::install(std::initializer_list<int> signals) {
  if (installed_) return true;
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return false;
  // The handler must never block; the watcher reads blocking.
  ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  g_write_end = pipe_[1];
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (...) {
    close_pipe();
    return false;
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  action.sa_sigaction = on_signal;
  for (int signal_number : signals) {
    struct sigaction old {};
    ::sigaction(signal_number, nullptr, &old);
    // A signal ignored when we started (nohup, a background job) stays ignored.
    if (old.sa_handler == SIG_IGN && (old.sa_flags & SA_SIGINFO) == 0) continue;
    ::sigaction(signal_number, &action, nullptr);
    saved_.emplace_back(signal_number, old);
  }
  installed_ = true;
  return true;
}

void DeliverySignals::uninstall() {
  if (!installed_) return;
  // Once a signal ends the run, a later one must not end the process by
  // itself before the run's own exit status (128 + the first) is given.
  const bool ending = state_.ending_signal.load() != 0;
  for (const auto& [signal_number, old] : saved_) {
    if (ending) {
      ::signal(signal_number, SIG_IGN);
    } else {
      ::sigaction(signal_number, &old, nullptr);
    }
  }
  saved_.clear();
  // A zero note ends the watcher.
  const unsigned char stop[2] = {0, 0};
  while (::write(pipe_[1], stop, sizeof stop) < 0 && errno == EINTR) {
  }
  watcher_.join();
  close_pipe();
  installed_ = false;
}

void DeliverySignals::close_pipe() {
  g_write_end = -1;
  ::close(pipe_[0]);
  ::close(pipe_[1]);
  pipe_[0] = pipe_[1] = -1;
}

void DeliverySignals::watch() {
  for (;;) {
    unsigned char note[2];
    const ssize_t got = ::read(pipe_[0], note, sizeof note);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof note) || note[0] == 0) return;
    take(note[0], note[1] != 0);
  }
}

void DeliverySignals::take(int signal_number, bool sent_by_a_process) {
  std::lock_guard lock(state_.signal_mutex);
  // A signal already ends this run: whatever phase its rollback and ending
  // have reached, a later one must not cut them short.
  if (state_.ending_signal.load() != 0) return;
  switch (state_.signal_phase) {
    case SignalPhase::kDelivering:
      state_.ending_signal = signal_number;
      post_msg(state_.client, WM_COMMAND, CMD_SIGNAL_RECEIVED, signal_number);
      return;
    case SignalPhase::kSetupRunning:
      // A signal from the terminal reached the setup program as it reached us.
      if (sent_by_a_process && state_.setup_pid > 0) ::kill(state_.setup_pid, signal_number);
      return;
    case SignalPhase::kIdle:
      break;
  }
  // Nothing of ours is half done: end as the signal would have. The lock is
  // held, so no writing starts meanwhile.
  if (restore_) restore_();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  for (;;) ::pause();
}

}  // namespace kavel
