// Output files of the engine. See output_file.h.
#include "engine/output_file.h"

#include <errno.h>

namespace kavel {

namespace {

bool is_link_error(int error) { return error == ELOOP || error == EXDEV; }

// The name is taken: a file or a link there is set aside and the new file
// goes in its place; anything else keeps the name.
ResultCode replace_at_name(OutputFile& file, std::string& kept_aside) {
  const int dir = file.parent.dir;
  const char* name = file.parent.leaf.c_str();
  // What is at the name now decides, not what was there when writing began.
  const EntryKind now = entry_kind(dir, name);
  if (now == EntryKind::kRegular || now == EntryKind::kSymbolicLink) {
    if (rename_aside(dir, name, kKeptAsidePrefix, kept_aside) != 0) return kCannotCreateOutputFile;
  } else if (now != EntryKind::kMissing) {
    return kCannotCreateOutputFile;
  }
  if (rename_in(dir, file.partial.c_str(), name, false) != 0) {
    if (!kept_aside.empty()) rename_in(dir, kept_aside.c_str(), name, false);
    kept_aside.clear();
    return kCannotCreateOutputFile;
  }
  return kSuccess;
}

}  // namespace

ResultCode open_output_file(int root, const std::string& relative, OutputFile& file, int* error) {
  *error = 0;
  file.relative = relative;
  file.parent = open_parent_beneath(root, relative.c_str());
  if (file.parent.dir < 0) {
    *error = errno;
    // A symbolic link on the way would lead the file out of the
    // destination; that is the packed data's doing, not the disk's.
    return is_link_error(*error) ? kCorrupted : kCannotCreateOutputFile;
  }
  const int dir = file.parent.dir;
  switch (entry_kind(dir, file.parent.leaf.c_str())) {
    case EntryKind::kMissing:
      break;
    case EntryKind::kRegular:
      // A file the user has made read-only is kept, as it would be if it
      // were rewritten in place.
      if (!writable_beneath(dir, file.parent.leaf.c_str())) {
        *error = EACCES;
        return kCannotCreateOutputFile;
      }
      file.replaces = true;
      break;
    case EntryKind::kSymbolicLink:
      *error = ELOOP;
      return kCorrupted;
    case EntryKind::kDirectory:
      *error = EISDIR;
      return kCannotCreateOutputFile;
    case EntryKind::kOther:
      // A FIFO would hang the delivery, a device would take the data.
      *error = EEXIST;
      return kCannotCreateOutputFile;
  }
  file.fd = create_unique_file(dir, kPartialPrefix, file.partial, 0666);
  if (!file.fd.valid()) {
    *error = errno;
    return kCannotCreateOutputFile;
  }
  return kSuccess;
}

ResultCode commit_output_file(OutputFile& file, std::string& kept_aside) {
  kept_aside.clear();
  file.fd.reset();
  // Most names are free: a rename that never replaces takes them at once.
  // Only when something holds the name does it matter what that is.
  const int error = rename_in(file.parent.dir, file.partial.c_str(), file.parent.leaf.c_str(), false);
  const ResultCode result = error == 0        ? kSuccess
                            : error == EEXIST ? replace_at_name(file, kept_aside)
                                              : kCannotCreateOutputFile;
  if (result != kSuccess) {
    discard_output_file(file);
    return result;
  }
  file.partial.clear();
  return kSuccess;
}

void discard_output_file(OutputFile& file) {
  file.fd.reset();
  if (!file.partial.empty() && file.parent.dir >= 0) remove_in(file.parent.dir, file.partial.c_str());
  file.partial.clear();
}

}  // namespace kavel
