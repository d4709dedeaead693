// Choosing how the delivery runs. See program.h.
#include "shell/program.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/volumes.h"
#include "platform/session.h"
#include "shell/delivery_signals.h"
#include "shell/delivery_state.h"
#include "shell/setup_launcher.h"
#include "shell/start_up.h"
#include "shell/unattended.h"
#include "ui/desktop/desktop_renderer.h"
#include "ui/headless/headless_renderer.h"
#include "ui/terminal/terminal_renderer.h"
#include "ui/terminal/terminal_signals.h"

namespace kavel {

namespace {

void fill_common(DeliveryState& state, const CommandLine& line) {
  state.no_execute = line.no_setup;
  state.packed_file_path = query_program_path();
  // The running program's own file, whatever is at its path by now; the
  // delivery reads nothing else.
  state.container.packed_file = open_for_reading("/proc/self/exe");
  state.settings.profile = user_profile();
  state.settings.home = system_volume_sources().home;
}

// A delivery that a signal ended says so on standard error, after the
// terminal is given back.
void say_how_a_signal_ended(const DeliveryState& state) {
  const int signal_number = state.ending_signal.load();
  if (signal_number == 0) return;
  std::fprintf(stderr, "kavel: ended by %s; %s\n", signal_name(signal_number).c_str(), state.signal_outcome.c_str());
  std::fflush(stderr);
}

int run_unattended(const CommandLine& line) {
  DeliveryState state;
  fill_common(state, line);
  state.settings.session_mode = SessionMode::kHeadless;
  // Nothing draws on our standard output here, so the file names go there.
  state.settings.announce = line.quiet ? nullptr : stdout;
  state.settings.remove_only = line.remove;
  UnattendedRun run;
  run.remove = line.remove;
  run.target = absolute_target(line.target);
  run.quiet = line.quiet;
  // Nobody watches the screen of an unattended run.
  state.settings.wait_for_setup = !line.no_wait;
  HeadlessRenderer user(HeadlessOptions{.follow_changes = false});
  script_unattended_user(user, state, run);
  DeliverySignals signals(state, nullptr);
  signals.install({SIGINT, SIGTERM, SIGHUP});
  const int status = run_delivery(state, &user);
  signals.uninstall();
  std::fflush(stdout);
  end_unattended_run(run, status);
  say_how_a_signal_ended(state);
  return status;
}

// A person answers in the terminal. Once our screen is gone, the setup
// program (if one is to start) takes the terminal over in our place.
int run_in_terminal(const CommandLine& line, TerminalRenderer& terminal) {
  DeliveryState state;
  fill_common(state, line);
  state.settings.session_mode = SessionMode::kTerminal;
  // The terminal is our screen: file names printed there would tear it.
  state.settings.announce = nullptr;
  // Ctrl-C stays the terminal's: it asks whether to cancel.
  DeliverySignals signals(state, [] { restore_terminal_now(); });
  signals.install({SIGTERM, SIGHUP});
  const int status = run_delivery(state, &terminal);
  signals.uninstall();
  terminal.shutdown();
  say_how_a_signal_ended(state);
  if (!state.pending_setup.pending) return status;
  const PendingSetup& setup = state.pending_setup;
  const int error = exec_in_terminal(setup.program, setup.argv, setup.start_directory);
  std::fprintf(stderr, "kavel: %s\n", setup_start_failure_text(error, setup.program).c_str());
  return kExitStartFailed;
}

// A person answers in windows. Nobody may be watching the terminal we were
// started from, if any: a signal rolls back like an unattended run's, and
// the setup program starts on its own, with no terminal.
int run_on_desktop(const CommandLine& line, DesktopRenderer& desktop) {
  DeliveryState state;
  fill_common(state, line);
  state.settings.session_mode = SessionMode::kDesktop;
  state.settings.announce = nullptr;
  DeliverySignals signals(state, nullptr);
  signals.install({SIGINT, SIGTERM, SIGHUP});
  const int status = run_delivery(state, &desktop);
  signals.uninstall();
  desktop.shutdown();
  say_how_a_signal_ended(state);
  return status;
}

}  // namespace

int run_program(const CommandLine& line) {
  if (line.has_target || line.remove) return run_unattended(line);
  if (line.ui == UiChoice::kHeadless) {
    std::fprintf(stderr,
                 "kavel: --ui=headless asks nobody; give --target DIR to unpack unattended, "
                 "or --remove to remove an earlier delivery\n");
    return kExitUsage;
  }
  std::string reason;
  if (line.ui != UiChoice::kTerminal) {
    std::unique_ptr<DesktopRenderer> desktop = make_desktop_renderer(&reason);
    if (desktop) return run_on_desktop(line, *desktop);
    // Falling back is silent unless windows were asked for by name.
    if (line.ui == UiChoice::kDesktop) std::fprintf(stderr, "kavel: no desktop: %s\n", reason.c_str());
  }
  std::unique_ptr<TerminalRenderer> terminal = make_terminal_renderer(&reason);
  if (terminal) return run_in_terminal(line, *terminal);
  std::fprintf(stderr,
               "kavel: %s\n"
               "This delivery asks where to unpack and needs a terminal or a display.\n"
               "Run it in a terminal, or unattended with --target DIR.\n",
               reason.c_str());
  return kExitUsage;
}

}  // namespace kavel
