// Output files of the engine. See output_file.h.
#include "engine/output_file.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>

#include "engine/member_name.h"

namespace kavel {

namespace {

// The first pass of a removal deletes the member's file. A rollback deletes
// only what its unpacking wrote; a removal in a later run deletes what the
// package names, except a file the user has made read-only, which stays as
// any file that cannot be deleted stays.
void delete_for_removal(Engine& engine, const std::string& relative) {
  if (!engine.removal_dir.valid()) return;
  if (engine.rolling_back) {
    if (engine.unpacked.files.count(relative) == 0) return;
  } else if (!writable_beneath(engine.removal_dir.get(), relative.c_str())) {
    return;
  }
  remove_file_beneath(engine.removal_dir.get(), relative.c_str());
}

}  // namespace

OutputFile open_output_file(Engine& engine, const char* name, size_t name_length, OverwriteMode mode,
                            ResultCode* result) {
  OutputFile file;
  const std::string stored(name, strnlen(name, name_length));
  std::string relative;
  if (!member_relative_path(stored.c_str(), relative) || relative == ".") {
    *result = kCorrupted;
    return file;
  }
  if (engine.delete_pass) delete_for_removal(engine, relative);
  if (!engine.has_destination) {
    *result = kSuccess;
    return file;
  }
  const int root = engine.destination_dir.get();
  if (mode == OverwriteMode::kKeep) {
    UniqueFd existing(open_beneath(root, relative.c_str(), O_RDONLY));
    if (existing.valid()) {
      *result = kSuccess;
      return file;
    }
  }
  file.fd.reset(open_beneath(root, relative.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (!file.fd.valid()) {
    // A symbolic link on the way (or at the name) would lead the file out of
    // the destination; that is the packed data's doing, not the disk's.
    *result = (errno == ELOOP || errno == EXDEV) ? kCorrupted : kCannotCreateOutputFile;
    return file;
  }
  if (engine.unpacked.active) engine.unpacked.files.insert(relative);
  file.relative_path = std::move(relative);
  return file;
}

void close_output_file(OutputFile& file) { file.fd.reset(); }

}  // namespace kavel
