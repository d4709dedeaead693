// The fuzz targets. See fuzz_targets.h.
#include "fuzz/fuzz_targets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "container/container.h"
#include "container/product_record.h"
#include "container/validation.h"
#include "engine/check.h"
#include "platform/profile.h"
#include "container/inspect.h"
#include "engine/check_report.h"

namespace kavel::fuzz {

namespace {

namespace fs = std::filesystem;

// One scratch directory for the whole process, removed when it ends; each
// input starts afresh in it.
struct ScratchDirectory {
  // mkdtemp replaces the trailing XXXXXX in the buffer in place, so after the call `pattern` names
  // the directory it made; if it fails no input can run, so the process aborts.
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  // Only the error_code overload is used, so a failed removal at exit never throws out of the
  // destructor.
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string path;
};

// A function-local static: the directory is made on the first call and removed by its destructor
// when the process exits, so every ScratchEntry path lies inside one directory.
const std::string& scratch() {
  static const ScratchDirectory directory;
  return directory.path;
}

// Clears its path both on construction and on destruction, so each input starts without anything
// an earlier input left there, and leaves nothing behind itself.
struct ScratchEntry {
  explicit ScratchEntry(const std::string& name) : path(scratch() + "/" + name) { clear(); }
  ~ScratchEntry() { clear(); }
  void clear() const {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string path;
};

// An empty input still creates an empty file, because the write is skipped only when size is zero;
// a failed open or a short write aborts, which libFuzzer reports as a crash.
void write_input(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

// Each reader runs only when the open succeeds; the readers' results are ignored, since the target
// only needs them to return.
void read_records(const std::string& path) {
  Container c;
  if (open_packed_file(c, path.c_str()) != kSuccess) return;
  validate_packed_file(c);
  read_product_record(c);
  SetupProgram setup;
  find_setup_program(c, setup);
}

void inspect(const std::string& path) {
  // Every report and error text goes to /dev/null, so the fuzzer's output stays quiet while all
  // three inspection paths still run.
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) std::abort();
  list_packed_file(path.c_str(), "input", nowhere, nowhere);
  describe_packed_file(path.c_str(), "input", nowhere, nowhere);
  check_packed_file(path.c_str(), "input", nowhere);
  std::fclose(nowhere);
}

// The engine in its checking mode: the whole walk of a delivery, every
// member decoded, nothing written.
void check(const std::string& path) {
  Container c;
  if (open_packed_file(c, path.c_str()) != kSuccess) return;
  check_delivery(c);
}

}  // namespace

// The order matters only for coverage: raw record reading first, then the three command-line
// answers, then the engine's full checking walk, all on the same written file.
void packed_file(const uint8_t* data, size_t size) {
  ScratchEntry input("input.run");
  write_input(input.path, data, size);
  read_records(input.path);
  inspect(input.path);
  check(input.path);
}

void profile(const uint8_t* data, size_t size) {
  ScratchEntry folder("profile");
  // ScratchEntry has just cleared this path, so mkdir fails only on a real error, which aborts.
  if (::mkdir(folder.path.c_str(), 0700) != 0) std::abort();
  ProfileFile file{folder.path + "/profile.ini"};
  write_input(file.path, data, size);
  // Nine reads: every pairing of a present name, an empty name and a one-letter name for both the
  // section and the key.
  for (const char* app : {"ORCHARD", "", "A"}) {
    for (const char* key : {"PKG.RUN", "", "K"}) read_profile_value(file, app, key);
  }
  // The 64-byte buffer and its size are passed together, so a long stored value has to be cut to
  // fit.
  char buffer[64];
  query_profile_string(file, "ORCHARD", "PKG.RUN", "default", buffer, sizeof buffer);
  write_profile_string(file, "ORCHARD", "PKG.RUN", "/tmp/dest");
  // Null key and value are passed on purpose, to take the writer through its null-argument
  // handling after the first write.
  write_profile_string(file, "A", nullptr, nullptr);
  read_profile_value(file, "ORCHARD", "PKG.RUN");
}

}  // namespace kavel::fuzz
