// Parsing the delivery program's command line (see command_line.h).
#include "shell/command_line.h"

#include <strings.h>

#include <string_view>

namespace kavel {

namespace {

// Only the first action option takes effect. A second one finds the action already changed and
// turns the line into a usage error that names it: "--check --list" ends with "not also --list".
// The false return makes the caller stop parsing.
bool set_action(CommandLine& line, CommandAction action, std::string_view option) {
  if (line.action != CommandAction::kDeliver) {
    line.action = CommandAction::kUsageError;
    line.error = "only one of --check, --list and --info may be given, not also " + std::string(option);
    return false;
  }
  line.action = action;
  return true;
}

// Starts from a fresh CommandLine, so flags gathered before the bad argument are dropped. Only the
// action and the error are set.
CommandLine usage_error(const std::string& error) {
  CommandLine line;
  line.action = CommandAction::kUsageError;
  line.error = error;
  return line;
}

}  // namespace

const char* command_usage_line() {
  return "usage: PACKED-FILE [--check | --list | --info | --target DIR | --remove] [--quiet] "
         "[--no-wait] [--ui=desktop|terminal|headless] [/nx] (see --help)";
}

const char* command_help_text() {
  return "usage: PACKED-FILE [options]\n"
         "\n"
         "A packed file delivers a product: it proves itself intact, asks where to\n"
         "unpack, unpacks, and starts the product's setup program.\n"
         "\n"
         "Looking at the packed file (no questions asked):\n"
         "  --check               test the file as a delivery would, writing nothing:\n"
         "                        exit 0, or 3 with its first problem\n"
         "  --list                list the product's directories and files\n"
         "  --info                format version, product, setup program, size, digest\n"
         "\n"
         "Delivering:\n"
         "  --target DIR          unpack into DIR without asking\n"
         "  --remove              delete the files of an earlier delivery\n"
         "  --quiet               print only what tells of a problem; a run that\n"
         "                        fails prints every message\n"
         "  --no-wait             do not wait for the setup program (unattended);\n"
         "                        by default its failure is ours (exit status 6)\n"
         "  --ui=desktop|terminal|headless\n"
         "                        how to ask: in windows, in the terminal, or nobody\n"
         "                        (default: windows when a display can be reached,\n"
         "                        else the terminal)\n"
         "  /nx                   unpack only: no record of the destination, no\n"
         "                        reminder, no setup program\n"
         "\n"
         "  --help                show this help\n"
         "  --version             show the product and the version of Kavel\n"
         "\n"
         "Exit status:\n"
         "  0  the product was unpacked (and its setup program started), or the\n"
         "     earlier delivery was removed\n"
         "  1  the program, or the setup program, could not be started\n"
         "  2  bad command line, or neither a display nor a terminal to ask on\n"
         "     (use --target DIR)\n"
         "  3  the packed file could not be read or is corrupted\n"
         "  4  unpacking failed\n"
         "  5  cancelled or declined; --remove found no earlier delivery\n"
         "  6  an unattended run's setup program failed\n"
         "  128 + N  signal N ended an unpacking; what it wrote was removed\n";
}

// Arguments are read left to right, and the first error or answer stops the loop. "--bogus --help"
// is a usage error, but "--help --bogus" shows help, because the later argument is never read.
CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Help and version answer at once, whatever else the line says.
    if (argument == "--help" || argument == "-h") {
      line.action = CommandAction::kHelp;
      return line;
    } else if (argument == "--version") {
      line.action = CommandAction::kVersion;
      return line;
    } else if (argument == "--check") {
      if (!set_action(line, CommandAction::kCheck, argument)) return line;
    } else if (argument == "--list") {
      if (!set_action(line, CommandAction::kList, argument)) return line;
    } else if (argument == "--info") {
      if (!set_action(line, CommandAction::kInfo, argument)) return line;
    } else if (strcasecmp(argv[i], "/nx") == 0) {
      line.no_setup = true;
    } else if (argument == "--remove") {
      // A flag rather than an action. Its one conflict, with --target, is checked after the loop
      // because the two may come in either order.
      line.remove = true;
    } else if (argument == "--quiet") {
      line.quiet = true;
    } else if (argument == "--no-wait") {
      line.no_wait = true;
    } else if (argument == "--target" || argument.rfind("--target=", 0) == 0) {
      // Takes both "--target DIR" and "--target=DIR". The spaced form consumes the next argument
      // whatever it is, so "--target --quiet" sets the target to "--quiet". A later --target
      // replaces an earlier one.
      if (argument == "--target") {
        if (i + 1 >= argc) return usage_error("--target needs a directory");
        line.target = argv[++i];
      } else {
        // substr(9) skips the nine characters of "--target=".
        line.target = std::string(argument.substr(9));
      }
      // Catches "--target=" and an empty next argument alike.
      if (line.target.empty()) return usage_error("--target needs a directory");
      line.has_target = true;
    } else if (argument == "--ui=desktop") {
      line.ui = UiChoice::kDesktop;
    } else if (argument == "--ui=terminal") {
      line.ui = UiChoice::kTerminal;
    } else if (argument == "--ui=headless") {
      line.ui = UiChoice::kHeadless;
    } else if (argument.rfind("--ui", 0) == 0) {
      return usage_error("--ui takes desktop, terminal or headless, as --ui=terminal");
    } else {
      return usage_error("unknown option " + std::string(argument));
    }
  }
  if (line.has_target && line.remove) return usage_error("--target and --remove exclude each other");
  return line;
}

}  // namespace kavel
