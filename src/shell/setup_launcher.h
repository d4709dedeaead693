// Starting the product's setup program once the product is unpacked. The
// setup program's name, from the packed file, names a file below the
// destination directory; a name that would lead out of it (absolute, or
// with a ".." component) is refused like a missing program. A name ending in
// ".sh", ".cmd" or ".bat" runs under /bin/sh, anything else is executed
// directly; the arguments text is split into words as a shell would split
// it and is never run as shell code. The program starts in its own
// directory and inherits our environment. An unattended run waits for it
// and reports a failure; otherwise it is not waited for, and in a terminal
// it takes the terminal over once our own screen is gone.
#pragma once

#include <string>

#include "container/product_record.h"
#include "platform/message.h"

namespace kavel {

struct DeliveryState;

// Return codes of the lookup, as the user sees them in STR_SETUP_NOT_RUN.
enum : int {
  kSetupFileNotFound = 2,  // no such file, or a name that leaves the destination
  kSetupPathNotFound = 3,  // a directory on the way is missing
  kSetupAccessDenied = 5,
};

// Finds the setup program `name` below `destination`. On success (0) gives
// its full name and the directory it is started in; otherwise a code of the
// list above, or the errno of the failing query.
int locate_setup_program(const std::string& destination, const std::string& name,
                         std::string& full_name, std::string& start_directory);

enum class SetupOutcome {
  kStarted,     // started (or handed to the terminal), or waited for and it succeeded
  kNotStarted,  // it could not be found or started
  kFailed,      // waited for, it ended with a non-zero status or by a signal
};

// Starts the setup program, reporting every failure itself in a message box
// owned by `owner` (STR_SETUP_NOT_RUN when it cannot be found; a failed run with its
// status). In a terminal the start is left in state.pending_setup for the
// program's very last step. When the settings ask to wait, waits for it.
SetupOutcome start_setup_program(DeliveryState& state, Hwnd owner, const SetupProgram& setup);

// The text shown when the setup program ran and failed; `wait_status` as
// waitpid gives it.
std::string setup_failure_text(int wait_status);

// The text shown when the setup program was found but could not be started.
std::string setup_start_failure_text(int error, const std::string& program);

}  // namespace kavel
