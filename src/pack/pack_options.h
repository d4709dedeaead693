// The packer's command line: what it may say, how it is checked, and the
// help text that documents it.
#pragma once

#include <string>

namespace kavel::pack {

struct PackOptions {
  std::string inspected;       // the packed file of --check, --list or --info
  std::string source_dir;
  std::string output;
  std::string stub_path;       // empty: kavel-baseline, else kavel, beside kavel-pack
  std::string id;              // empty: derived from SOURCE_DIR's name
  std::string description;     // empty: the same as the id
  std::string setup_name;      // empty: the packed file names no setup program
  std::string setup_arguments;
  bool store = false;          // no compression
  int level = 6;               // zlib level when compressing
  bool quiet = false;
  bool follow_links = false;
};

enum class CommandLineOutcome {
  kPack,
  kCheck,  // --check PACKED: prove a packed file intact
  kList,   // --list PACKED: list what it holds
  kInfo,   // --info PACKED: say what it is
  kShowHelp,
  kShowVersion,
  kUsageError,
};

// Reads the arguments (argv[1] on) into `options`. On kUsageError `error`
// says what is wrong in one sentence.
CommandLineOutcome parse_pack_options(int argc, const char* const* argv, PackOptions& options,
                                      std::string& error);

// The --help text.
const char* pack_help_text();

// The one-line reminder shown after a usage error.
const char* pack_usage_line();

}  // namespace kavel::pack
