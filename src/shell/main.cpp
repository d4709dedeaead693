// Entry of the delivery program, the stub of every packed file.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/command_line.h"
#include "container/inspect.h"
#include "engine/check_report.h"
#include "shell/program.h"
#include "shell/start_up.h"

namespace {

// The packed file is the running program's own file.
constexpr const char* kOwnFile = "/proc/self/exe";

// The path shown to the user: the link target of /proc/self/exe, or that link's own name when it
// cannot be read.
std::string own_file_name() {
  const std::string path = kavel::query_program_path();
  return path.empty() ? std::string(kOwnFile) : path;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kavel;
  // Every action except kDeliver is answered here and returns, so asking for help, the version or
  // a listing never starts a delivery.
  const CommandLine line = parse_command_line(argc, argv);
  switch (line.action) {
    case CommandAction::kHelp: {
      // An empty product name prints no "delivers" line, only the help text.
      const std::string product = packed_product_name(kOwnFile);
      if (!product.empty()) std::printf("%s delivers %s.\n\n", own_file_name().c_str(), product.c_str());
      std::fputs(command_help_text(), stdout);
      return 0;
    }
    case CommandAction::kVersion: {
      const std::string product = packed_product_name(kOwnFile);
      if (!product.empty()) std::printf("%s\n", product.c_str());
      std::printf("kavel %s\n", KAVEL_VERSION);
      return 0;
    }
    case CommandAction::kUsageError:
      std::fprintf(stderr, "kavel: %s\n%s\n", line.error.c_str(), command_usage_line());
      return 2;
    case CommandAction::kCheck:
      // Check, list and info read the file that is actually running, through /proc/self/exe, but
      // their output names it by the path the user knows.
      return check_packed_file(kOwnFile, own_file_name().c_str(), stdout);
    case CommandAction::kList:
      return list_packed_file(kOwnFile, own_file_name().c_str(), stdout, stderr);
    case CommandAction::kInfo:
      return describe_packed_file(kOwnFile, own_file_name().c_str(), stdout, stderr);
    case CommandAction::kDeliver:
      break;
  }
  // Only kDeliver leaves the switch and reaches the interactive or unattended delivery.
  return run_program(line);
}
