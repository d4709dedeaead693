// The user's home directory.
#include "platform/home_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kavel {

std::string home_directory() {
  const char* home = std::getenv("HOME");
  // An empty or relative $HOME is passed over in favour of the password database.
  if (home != nullptr && home[0] == '/') return home;
  passwd entry;
  passwd* found = nullptr;
  // The entry's strings must fit in these 16384 bytes. When getpwuid_r fails or finds no entry,
  // the result is empty.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return std::string();
}

}  // namespace kavel
