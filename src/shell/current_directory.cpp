// Current directory helpers. See current_directory.h.
#include "shell/current_directory.h"

#include "platform/files.h"

namespace kavel {

ResultCode save_current_directory(std::string& out) {
  return get_current_directory(out) == 0 ? kSuccess : kCannotQueryDirectory;
}

ResultCode set_current_directory(const char* path) {
  if (!path) return kSuccess;
  // There are no drives to switch here: the directory carries the whole path.
  return change_directory(path) == 0 ? kSuccess : kCannotSetDirectory;
}

}  // namespace kavel
