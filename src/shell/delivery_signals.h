// SIGINT, SIGTERM and SIGHUP while a delivery runs. A signal that arrives
// while the product is being written is a confirmed Cancel: the worker stops
// at its next cancel check, what this run wrote is rolled back, and the
// program ends with 128 + the signal's number; further signals do not
// interrupt the rollback. While an unattended run waits for the setup
// program, a signal sent to us is passed on to it. At any other time the
// signal ends the process as it would have, the terminal given back first.
//
// Nothing is decided in the handler: it writes the signal's number to a
// pipe, and a watcher thread of ours reads it and decides under the
// delivery's lock, posting to the main thread what the flow must do.
#pragma once

#include <csignal>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace kavel {

struct DeliveryState;

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
std::string signal_name(int signal_number);

class DeliverySignals {
 public:
  // `restore` gives the terminal back before the process ends on a signal
  // (may be empty). The state must outlive the installation.
  DeliverySignals(DeliveryState& state, std::function<void()> restore);
  ~DeliverySignals();
  DeliverySignals(const DeliverySignals&) = delete;
  DeliverySignals& operator=(const DeliverySignals&) = delete;

  // Installs handlers for `signals` and starts the watcher. One installation
  // per process at a time. False when the pipe or the thread cannot be made.
  bool install(std::initializer_list<int> signals);
  // Puts the earlier handlers back and ends the watcher. Safe to call twice.
  void uninstall();

 private:
  void watch();
  void take(int signal_number, bool sent_by_a_process);
  void close_pipe();

  DeliveryState& state_;
  std::function<void()> restore_;
  std::vector<std::pair<int, struct sigaction>> saved_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
  bool installed_ = false;
};

}  // namespace kavel
