// Parsing and checking the packer's command line (see pack_options.h).
#include "pack/pack_options.h"

#include <string_view>

#include "container/format.h"

namespace kavel::pack {

namespace fmt = kavel::format;

namespace {

// Each field keeps a terminating NUL, so the longest text is one byte less than its field.
constexpr size_t kMaxId = fmt::kProductIdField - 1;
constexpr size_t kMaxDescription = fmt::kProductDescriptionField - 1;
// The delivery reads the setup name and arguments into 260-byte buffers.
constexpr size_t kMaxSetupText = 259;

// Bytes below 0x20 and DEL are refused. Bytes 0x80 and up pass, so multibyte UTF-8 text is
// allowed.
bool has_control_character(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Length is counted in bytes. The message names the range: min 1, max 8 and a 10-byte id give
// "--id takes 1 to 8 characters, not 10", and min 0 gives "takes up to ...". On the first failure
// it returns false with `error` set.
bool check_text(const char* option, const std::string& text, size_t min, size_t max, std::string& error) {
  if (text.size() < min || text.size() > max) {
    error = std::string(option) + " takes " + (min > 0 ? std::to_string(min) + " to " : "up to ") +
            std::to_string(max) + " characters, not " + std::to_string(text.size());
    return false;
  }
  if (has_control_character(text)) {
    error = std::string(option) + " must not contain control characters";
    return false;
  }
  return true;
}

// Only one digit from 1 to 9 is accepted; "0", "10" and " 6" are refused. Storing without
// compression is therefore reached only through --store.
bool parse_level(const std::string& text, int& level, std::string& error) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '9') {
    error = "--level takes a number from 1 to 9, not \"" + text + "\"";
    return false;
  }
  level = text[0] - '0';
  return true;
}

// This runs after every argument is read, so the checks see final values whatever the option
// order. Id and setup name are checked only when given, because empty selects a default.
// Description and setup arguments may be empty.
bool check_options(const PackOptions& options, bool level_given, std::string& error) {
  if (!options.id.empty() && !check_text("--id", options.id, 1, kMaxId, error)) return false;
  if (!check_text("--description", options.description, 0, kMaxDescription, error)) return false;
  if (!options.setup_name.empty() &&
      !check_text("--setup", options.setup_name, 1, kMaxSetupText, error)) {
    return false;
  }
  if (!check_text("--setup-args", options.setup_arguments, 0, kMaxSetupText, error)) return false;
  // Setup arguments given alone would have no program to be passed to.
  if (!options.setup_arguments.empty() && options.setup_name.empty()) {
    error = "--setup-args needs --setup";
    return false;
  }
  // `level_given` is tested rather than `options.level`, because an explicit --level 6 equals the
  // default.
  if (options.store && level_given) {
    error = "--store and --level exclude each other";
    return false;
  }
  return true;
}

}  // namespace

const char* pack_usage_line() { return "usage: kavel-pack [options] SOURCE_DIR OUTPUT (see --help)"; }

const char* pack_help_text() {
  return "usage: kavel-pack [options] SOURCE_DIR OUTPUT\n"
         "       kavel-pack --check | --list | --info PACKED\n"
         "\n"
         "Packs the directory tree SOURCE_DIR into OUTPUT, a packed file that delivers\n"
         "the product when it is run. The same tree always gives the same bytes.\n"
         "\n"
         "options:\n"
         "  --id ID             product id, 1 to 8 characters; the delivery remembers\n"
         "                      where it unpacked under it (default: the first 8\n"
         "                      characters of SOURCE_DIR's name)\n"
         "  --description TEXT  product name shown to the user, up to 50 characters\n"
         "                      (default: the id)\n"
         "  --setup NAME        file in SOURCE_DIR to start after unpacking\n"
         "  --setup-args TEXT   arguments for the setup program\n"
         "  --store             store files without compressing them\n"
         "  --level N           compression level, 1 (fastest) to 9 (smallest); default 6\n"
         "  --follow            pack what symbolic links point to; without it a link\n"
         "                      in SOURCE_DIR is refused\n"
         "  --stub PATH         delivery program to build on (default: kavel-baseline\n"
         "                      beside kavel-pack, which runs on x86-64 Linux with glibc\n"
         "                      2.17 or newer; where scripts/baseline has not built it,\n"
         "                      the kavel beside kavel-pack, which needs this system's\n"
         "                      C library or a newer one, with a warning)\n"
         "  --quiet             no progress and no summary\n"
         "  --check PACKED      test a packed file as a delivery would, writing nothing\n"
         "                      (exit 0, or 3 and its first problem)\n"
         "  --list PACKED       list a packed file's directories and files\n"
         "  --info PACKED       show a packed file's product, setup program and digest\n"
         "  --help              show this help\n"
         "  --version           show the version\n"
         "\n"
         "SOURCE_DATE_EPOCH, when set, is the time of every file changed after it.\n"
         "Exit status: 0 done, 1 packing failed (nothing is left behind), 2 bad usage,\n"
         "3 the packed file checked, listed or shown is corrupted or unreadable.\n";
}

// Arguments are scanned left to right. --help and --version return at once, even when later
// arguments are bad. Options may stand before, between or after the positional arguments. A
// repeated value option keeps its last value.
CommandLineOutcome parse_pack_options(int argc, const char* const* argv, PackOptions& options,
                                      std::string& error) {
  bool level_given = false;
  bool options_ended = false;
  CommandLineOutcome inspection = CommandLineOutcome::kPack;
  std::string positional[2];
  int positional_count = 0;

  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A positional argument is anything not starting with '-', an empty argument, a lone "-", or
    // everything after "--". A third positional is refused at once.
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      if (positional_count == 2) {
        error = "too many arguments";
        return CommandLineOutcome::kUsageError;
      }
      positional[positional_count++] = std::string(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") return CommandLineOutcome::kShowHelp;
    if (argument == "--version") return CommandLineOutcome::kShowVersion;
    if (argument == "--store") { options.store = true; continue; }
    if (argument == "--quiet") { options.quiet = true; continue; }
    if (argument == "--follow") { options.follow_links = true; continue; }
    // These three only choose the mode; the packed file to inspect comes from the positional
    // arguments.
    if (argument == "--check" || argument == "--list" || argument == "--info") {
      if (inspection != CommandLineOutcome::kPack) {
        error = "only one of --check, --list and --info may be given";
        return CommandLineOutcome::kUsageError;
      }
      inspection = argument == "--check"  ? CommandLineOutcome::kCheck
                   : argument == "--list" ? CommandLineOutcome::kList
                                          : CommandLineOutcome::kInfo;
      continue;
    }

    // The options that take a value, as "--name VALUE" or "--name=VALUE".
    const size_t equals = argument.find('=');
    // Without '=', find returns npos and substr keeps the whole argument. So "--id=abc" and "--id
    // abc" both give the name "--id".
    const std::string name(argument.substr(0, equals));
    std::string* target = nullptr;
    std::string level_text;
    if (name == "--id") target = &options.id;
    else if (name == "--description") target = &options.description;
    else if (name == "--setup") target = &options.setup_name;
    else if (name == "--setup-args") target = &options.setup_arguments;
    else if (name == "--stub") target = &options.stub_path;
    else if (name == "--level") { target = &level_text; level_given = true; }
    else {
      // Short options other than -h also end up here.
      error = "unknown option " + std::string(argument);
      return CommandLineOutcome::kUsageError;
    }
    // With '=' the value may be empty ("--id="). Otherwise the next argument is taken whole, even
    // when it starts with '-': "--description --quiet" sets the description to "--quiet".
    if (equals != std::string_view::npos) {
      *target = std::string(argument.substr(equals + 1));
    } else if (i + 1 < argc) {
      *target = argv[++i];
    } else {
      error = name + " needs a value";
      return CommandLineOutcome::kUsageError;
    }
    // `level_text` lives only for this iteration. Each --level is parsed as it is met: an invalid
    // one fails at once, and among valid ones the last wins.
    if (target == &level_text && !parse_level(level_text, options.level, error)) {
      return CommandLineOutcome::kUsageError;
    }
    // An empty setup name or stub path is refused here. An empty description or empty setup
    // arguments stay allowed. An empty id is caught just below, with the wording check_text would
    // use.
    if ((target == &options.setup_name || target == &options.stub_path) && target->empty()) {
      error = name + " needs a value";
      return CommandLineOutcome::kUsageError;
    }
    if (target == &options.id && target->empty()) {
      error = "--id takes 1 to 8 characters, not 0";
      return CommandLineOutcome::kUsageError;
    }
  }
  // In inspection mode the packing options are parsed but not checked, and exactly one positional
  // argument is required.
  if (inspection != CommandLineOutcome::kPack) {
    if (positional_count != 1) {
      error = "--check, --list and --info take one packed file";
      return CommandLineOutcome::kUsageError;
    }
    options.inspected = positional[0];
    return inspection;
  }
  // A third positional was already refused in the loop, so the count here is 0, 1 or 2.
  if (positional_count < 2) {
    error = positional_count == 0 ? "SOURCE_DIR and OUTPUT are missing" : "OUTPUT is missing";
    return CommandLineOutcome::kUsageError;
  }
  options.source_dir = positional[0];
  options.output = positional[1];
  // Options are checked only for packing, after both paths are stored.
  if (!check_options(options, level_given, error)) return CommandLineOutcome::kUsageError;
  return CommandLineOutcome::kPack;
}

}  // namespace kavel::pack
