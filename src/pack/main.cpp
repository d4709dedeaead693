// Entry of the packer: reads the command line, packs, and reports.
#include <gnu/libc-version.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pack/pack_options.h"
#include "pack/pack_progress.h"
#include "pack/packed_output.h"
#include "pack/packer.h"
#include "pack/stub_image.h"
#include "container/inspect.h"
#include "engine/check_report.h"

namespace {

// Without --stub the packed file carries kavel-baseline, which runs on any
// glibc 2.17 or newer. Where it was not built, the stub built on this system
// is used, and the vendor must know that users with an older C library
// cannot run the result.
void choose_default_stub(kavel::pack::PackOptions& options) {
  if (!options.stub_path.empty()) return;
  const kavel::pack::DefaultStub stub = kavel::pack::default_stub();
  options.stub_path = stub.path;
  if (stub.portable) return;
  std::fprintf(stderr,
               "kavel-pack: warning: no kavel-baseline beside kavel-pack (scripts/baseline builds it);\n"
               "  the packed file carries %s, built against this system's C library,\n"
               "  and runs only where glibc %s or newer is installed\n",
               stub.path.c_str(), gnu_get_libc_version());
}

}  // namespace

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
  choose_default_stub(options);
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
