// The delivery program's command line: what the user asked the packed file
// to do, and the options the delivery remembers for later. Parsing knows
// nothing of what the actions do.
#pragma once

#include <string>

namespace kavel {

enum class CommandAction {
  kDeliver,     // no action option: the delivery itself
  kCheck,       // --check
  kList,        // --list
  kInfo,        // --info
  kHelp,        // --help
  kVersion,     // --version
  kUsageError,  // an unknown option or a missing value; see `error`
};

enum class UiChoice { kAutomatic, kDesktop, kTerminal, kHeadless };

struct CommandLine {
  CommandAction action = CommandAction::kDeliver;
  std::string error;            // for kUsageError, one sentence
  bool no_setup = false;        // "/nx" in any case: nothing after a successful unpack
  bool has_target = false;      // --target DIR: unpack there without asking
  std::string target;
  bool remove = false;          // --remove: delete an earlier delivery
  bool quiet = false;           // --quiet
  bool no_wait = false;         // --no-wait: an unattended run does not wait for the setup program
  UiChoice ui = UiChoice::kAutomatic;  // --ui=desktop|terminal|headless
};

// Reads argv[1] on. Options may come in any order; a second action option
// or anything not listed here is a usage error.
CommandLine parse_command_line(int argc, const char* const* argv);

// The one-line usage reminder shown with a usage error.
const char* command_usage_line();

// The --help text.
const char* command_help_text();

}  // namespace kavel
