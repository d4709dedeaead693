// Entry of the packer: reads the command line, packs, and reports.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pack/pack_options.h"
#include "pack/pack_progress.h"
#include "pack/packed_output.h"
#include "pack/packer.h"
#include "shell/inspect.h"

int main(int argc, char** argv) {
  using namespace kavel::pack;
  PackOptions options;
  std::string error;
  switch (parse_pack_options(argc, argv, options, error)) {
    case CommandLineOutcome::kShowHelp:
      std::fputs(pack_help_text(), stdout);
      return 0;
    case CommandLineOutcome::kShowVersion:
      std::printf("kavel-pack %s\n", KAVEL_VERSION);
      return 0;
    case CommandLineOutcome::kUsageError:
      std::fprintf(stderr, "kavel-pack: %s\n%s\n", error.c_str(), pack_usage_line());
      return 2;
    case CommandLineOutcome::kCheck:
      return kavel::check_packed_file(options.inspected.c_str(), options.inspected.c_str(), stdout);
    case CommandLineOutcome::kList:
      return kavel::list_packed_file(options.inspected.c_str(), options.inspected.c_str(), stdout, stderr);
    case CommandLineOutcome::kInfo:
      return kavel::describe_packed_file(options.inspected.c_str(), options.inspected.c_str(), stdout,
                                         stderr);
    case CommandLineOutcome::kPack:
      break;
  }
  install_interrupt_cleanup();
  PackSummary summary;
  if (!pack_product(options, !options.quiet && isatty(STDERR_FILENO), summary, error)) {
    std::fprintf(stderr, "kavel-pack: %s\n", error.c_str());
    return 1;
  }
  if (!options.quiet) {
    char input[32];
    char output[32];
    format_byte_count(summary.input_bytes, input, sizeof input);
    format_byte_count(summary.output_bytes, output, sizeof output);
    std::printf("%s: %llu files in %llu directories, %s packed into %s\n", options.output.c_str(),
                static_cast<unsigned long long>(summary.files),
                static_cast<unsigned long long>(summary.directories), input, output);
  }
  return 0;
}
