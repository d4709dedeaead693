// Stored names as relative paths. See member_name.h.
#include "container/member_name.h"

#include <cctype>
#include <cstring>

namespace kavel {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool starts_with_drive(const char* name) {
  return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

}  // namespace

bool member_relative_path(const char* name, std::string& relative) {
  if (name[0] == '\0' || is_separator(name[0]) || starts_with_drive(name)) return false;
  if (std::strcmp(name, ".") == 0) {
    relative.assign(1, '.');
    return true;
  }
  // The path is never longer than the name; build it in place.
  std::string path(std::strlen(name), '\0');
  size_t used = 0;
  const char* at = name;
  bool leading = true;
  for (;;) {
    const char* end = at;
    while (*end && !is_separator(*end)) ++end;
    const size_t length = size_t(end - at);
    if (length == 0) return false;                               // empty component
    if (length == 2 && at[0] == '.' && at[1] == '.') return false;
    const bool dot = length == 1 && at[0] == '.';
    // The "." of the leading ".\" is the destination itself; a "." anywhere
    // else names nothing a packer writes, so it is refused like ".." rather
    // than guessed at.
    if (dot && !leading) return false;
    if (!dot) {
      if (used > 0) path[used++] = '/';
      std::memcpy(&path[used], at, length);
      used += length;
    }
    leading = false;
    if (*end == '\0') break;
    at = end + 1;
  }
  if (used == 0) return false;
  path.resize(used);
  relative = std::move(path);
  return true;
}

std::string relative_parent(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string(".") : relative.substr(0, slash);
}

}  // namespace kavel
