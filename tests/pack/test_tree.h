// Helpers for tests that pack real trees: a temporary directory that removes
// itself, files written with a given mode and time, and running the real
// programs with their output captured.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/text_file.h"

namespace kavel::testing {

namespace fs = std::filesystem;

// A fresh directory below /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kavel-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

using kavel::test::read_text;
using kavel::test::write_text;

// Writes `content` to `path` (creating parent directories) with `mode`, and
// sets its modification time to `mtime` when that is not 0.
inline void write_file(const fs::path& path, const std::string& content, mode_t mode = 0644,
                       time_t mtime = 0) {
  write_text(path, content);
  chmod(path.c_str(), mode);
  if (mtime != 0) {
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

// Text that deflate shrinks well, `size` bytes, different for each seed.
inline std::string text_content(size_t size, unsigned seed = 1) {
  std::string text;
  unsigned line = seed;
  while (text.size() < size) text += "line " + std::to_string(line++) + " of the product's notes\n";
  text.resize(size);
  return text;
}

// Bytes deflate cannot shrink (a fixed pseudo-random sequence).
inline std::string random_content(size_t size, uint32_t seed = 7) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = char(state >> 24);
  }
  return bytes;
}

struct CommandResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

inline std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `arguments` (the program first) through the shell with `prefix`
// (environment assignments, setpriv ...) in front, capturing its output.
inline CommandResult run_command(const std::vector<std::string>& arguments,
                                 const std::string& prefix = "") {
  TempDir capture;
  std::string command = prefix.empty() ? "" : prefix + " ";
  for (const std::string& argument : arguments) command += shell_quote(argument) + " ";
  command += "</dev/null >" + shell_quote((capture / "out").string()) + " 2>" +
             shell_quote((capture / "err").string());
  const int raw = std::system(command.c_str());
  CommandResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.out = read_text(capture / "out");
  result.err = read_text(capture / "err");
  return result;
}

// Runs kavel-pack with `arguments`, on the kavel of this build: the
// baseline stub kavel-pack takes by default may be older, and is not
// built with this build's sanitizers. A later --stub in `arguments` wins.
inline CommandResult run_pack(const std::vector<std::string>& arguments,
                              const std::string& prefix = "") {
  std::vector<std::string> full{KAVEL_PACK_BIN, "--stub", KAVEL_BIN};
  full.insert(full.end(), arguments.begin(), arguments.end());
  return run_command(full, prefix);
}

// Names in a directory, to prove that nothing was left behind.
inline std::vector<std::string> directory_names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace kavel::testing
