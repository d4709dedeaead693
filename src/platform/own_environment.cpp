// The program's own environment variables. See own_environment.h.
#include "platform/own_environment.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// The process's environment, walked entry by entry below.
extern char** environ;

namespace kavel {

namespace {

// "NAME=value" as set_own_variable set each one.
std::vector<std::string>& own_entries() {
  static std::vector<std::string> entries;
  return entries;
}

}  // namespace

void set_own_variable(const char* name, const char* value) {
  // A value the user set is neither changed nor recorded, so it still reaches the programs the
  // delivery starts.
  if (std::getenv(name) != nullptr) return;
  if (::setenv(name, value, 1) != 0) return;
  own_entries().push_back(std::string(name) + "=" + value);
}

std::vector<char*> started_program_environment() {
  const std::vector<std::string>& own = own_entries();
  std::vector<char*> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    // Whole "NAME=value" strings are compared, so an own variable whose value was later changed no
    // longer matches and is passed on.
    if (std::find(own.begin(), own.end(), *entry) == own.end()) result.push_back(*entry);
  }
  // execve needs the list to end in a null pointer.
  result.push_back(nullptr);
  return result;
}

}  // namespace kavel
