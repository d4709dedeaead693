// The fuzz targets. See fuzz_targets.h.
#include "fuzz/fuzz_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "container/container.h"
#include "container/product_record.h"
#include "container/validation.h"
#include "engine/engine.h"
#include "platform/profile.h"
#include "shell/inspect.h"

namespace kavel::fuzz {

namespace {

namespace fs = std::filesystem;

// One scratch directory for the whole process; each input starts it afresh.
const std::string& scratch() {
  static const std::string path = [] {
    std::string pattern = (fs::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return path;
}

struct ScratchEntry {
  explicit ScratchEntry(const std::string& name) : path(scratch() + "/" + name) { clear(); }
  ~ScratchEntry() { clear(); }
  void clear() const {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string path;
};

void write_input(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void read_records(const std::string& path) {
  Container c;
  if (open_packed_file(c, path.c_str()) != kSuccess) return;
  validate_packed_file(c);
  (void)carries_digest(c);
  SetupProgram setup;
  find_setup_program(c, path.c_str(), setup);
  Container records;
  read_product_record(records, path.c_str());
}

void inspect(const std::string& path) {
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) std::abort();
  list_packed_file(path.c_str(), "input", nowhere, nowhere);
  describe_packed_file(path.c_str(), "input", nowhere, nowhere);
  std::fclose(nowhere);
}

// The engine's walk as a delivery makes it, into a directory of its own,
// then the removal of what it wrote.
void walk(const std::string& path) {
  ScratchEntry output("out");
  if (::mkdir(output.path.c_str(), 0700) != 0) std::abort();
  const int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Engine engine;
  engine.announce = nullptr;
  Container c;
  run_engine(engine, c, path.c_str(), output.path.c_str(), "");
  Container again;
  run_engine(engine, again, path.c_str(), nullptr, output.path.c_str());
  if (cwd >= 0) {
    [[maybe_unused]] const int ignored = ::fchdir(cwd);
    ::close(cwd);
  }
}

}  // namespace

void packed_file(const uint8_t* data, size_t size) {
  ScratchEntry input("input.run");
  write_input(input.path, data, size);
  read_records(input.path);
  inspect(input.path);
  walk(input.path);
}

void profile(const uint8_t* data, size_t size) {
  ScratchEntry folder("profile");
  if (::mkdir(folder.path.c_str(), 0700) != 0) std::abort();
  ProfileFile file{folder.path + "/profile.ini"};
  write_input(file.path, data, size);
  for (const char* app : {"ORCHARD", "", "A"}) {
    for (const char* key : {"PKG.RUN", "", "K"}) read_profile_value(file, app, key);
  }
  char buffer[64];
  query_profile_string(file, "ORCHARD", "PKG.RUN", "default", buffer, sizeof buffer);
  write_profile_string(file, "ORCHARD", "PKG.RUN", "/tmp/dest");
  write_profile_string(file, "A", nullptr, nullptr);
  read_profile_value(file, "ORCHARD", "PKG.RUN");
}

}  // namespace kavel::fuzz
