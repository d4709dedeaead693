// The setup program launcher. See setup_launcher.h.
#include "shell/setup_launcher.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "container/member_name.h"
#include "platform/msgbox.h"
#include "platform/printable_text.h"
#include "platform/session.h"
#include "platform/shell_words.h"
#include "resources/string_ids.h"
#include "shell/delivery_state.h"
#include "dialogs/message_boxes.h"

namespace kavel {

namespace {

// Turns the errno of a failed stat into the codes the user sees. For ENOENT, an existing start
// directory means the file itself is missing (2); otherwise a directory on the way is missing (3).
// Any errno not listed is returned unchanged.
int lookup_failure(int error, const std::string& start_directory) {
  struct stat status;
  switch (error) {
    case ENOENT:
      return ::stat(start_directory.c_str(), &status) == 0 ? kSetupFileNotFound : kSetupPathNotFound;
    case ENOTDIR:
      return kSetupPathNotFound;
    case EACCES:
      return kSetupAccessDenied;
    default:
      return error;
  }
}

// The setup program we wait for, to which a signal to us is passed on.
void note_setup_pid(DeliveryState& state, pid_t pid) {
  // setup_pid is written only while signal_mutex is held, so a reader holding the same lock sees a
  // whole pid, old or new.
  std::lock_guard lock(state.signal_mutex);
  state.setup_pid = pid;
}

}  // namespace

int locate_setup_program(const std::string& destination, const std::string& name,
                         std::string& full_name, std::string& start_directory) {
  // The same rule as for every member's name: a name that is absolute,
  // carries a drive, or would climb out of the destination names nothing.
  std::string relative;
  // A name that member_relative_path refuses, or one that names the destination itself ("."), is
  // reported as a missing file.
  if (!member_relative_path(name.c_str(), relative) || relative == ".") return kSetupFileNotFound;
  full_name = destination;
  // For example, destination "/home/u/prod" and name "bin/setup.sh" give
  // "/home/u/prod/bin/setup.sh", started in "/home/u/prod/bin". The slash added here means
  // find_last_of below always finds one.
  if (full_name.empty() || full_name.back() != '/') full_name += '/';
  full_name += relative;
  start_directory = full_name.substr(0, full_name.find_last_of('/'));
  // Empty only when the last slash is the first character, as in "/x", whose directory is "/".
  if (start_directory.empty()) start_directory = "/";
  struct stat status;
  // errno is passed on straight after stat, before any other call can change it.
  if (::stat(full_name.c_str(), &status) != 0) return lookup_failure(errno, start_directory);
  return 0;
}

std::string setup_start_failure_text(int error, const std::string& program) {
  // The program name goes through printable_text, so an odd name from the packed file cannot
  // garble the message.
  return "Could not start the setup program, rc=" + std::to_string(error) + " (" + std::strerror(error) +
         ").\nFailing File: " + printable_text(program);
}

std::string setup_failure_text(int wait_status) {
  // A run ended by a signal is reported with that signal's number and name; any other status is
  // reported by its exit code.
  if (WIFSIGNALED(wait_status)) {
    const int signal_number = WTERMSIG(wait_status);
    return "The setup program failed: it was ended by signal " + std::to_string(signal_number) + " (" +
           strsignal(signal_number) + ").";
  }
  return "The setup program failed with status " + std::to_string(WEXITSTATUS(wait_status)) + ".";
}

SetupOutcome start_setup_program(DeliveryState& state, Hwnd owner, const SetupProgram& setup) {
  std::string full_name;
  std::string start_directory;
  const int found = locate_setup_program(state.destination_directory, setup.name, full_name, start_directory);
  if (found != 0) {
    show_string_d(owner, STR_SETUP_NOT_RUN, found, MB_OK | MB_INFORMATION);
    return SetupOutcome::kNotStarted;
  }
  SetupCommand command;
  const ShellWordsStatus split =
      setup_command(full_name, setup.has_arguments ? setup.arguments : std::string(), command);
  if (split != ShellWordsStatus::kOk) {
    show_message(owner,
                 "Could not start the setup program: in its arguments " + std::string(describe(split)) +
                     ".\nFailing File: " + printable_text(full_name),
                 MB_OK | MB_INFORMATION, MSG_SETUP_NOT_STARTED);
    return SetupOutcome::kNotStarted;
  }
  // In a terminal nothing is run here: the start is recorded, reported as started, and
  // run_in_terminal performs the exec after the terminal is shut down.
  if (state.settings.session_mode == SessionMode::kTerminal) {
    // The terminal is ours until our screen is gone; the program's last
    // step hands it over.
    state.pending_setup = {true, command.program, command.argv, start_directory};
    return SetupOutcome::kStarted;
  }
  // What we printed so far comes before anything the program prints.
  std::fflush(nullptr);
  int wait_status = 0;
  // A detached start leaves wait_status at 0, so the failure check below applies only to a run
  // that was waited for. The callback records the pid so that a signal can be passed on while we
  // wait.
  const int started =
      state.settings.wait_for_setup
          ? run_and_wait(command.program, command.argv, start_directory, wait_status,
                         [&state](pid_t pid) { note_setup_pid(state, pid); })
          : start_detached(command.program, command.argv, start_directory, state.settings.session_mode);
  // The pid is cleared once the run ends or fails to start, so a later signal is not passed to a
  // process that is gone.
  note_setup_pid(state, 0);
  if (started != 0) {
    show_message(owner, setup_start_failure_text(started, command.program), MB_OK | MB_INFORMATION,
                 MSG_SETUP_NOT_STARTED);
    return SetupOutcome::kNotStarted;
  }
  if (wait_status != 0) {
    show_message(owner, setup_failure_text(wait_status), MB_OK | MB_ERROR, MSG_SETUP_FAILED);
    return SetupOutcome::kFailed;
  }
  return SetupOutcome::kStarted;
}

}  // namespace kavel
