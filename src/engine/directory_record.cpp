// Directory records and removal paths. See directory_record.h.
#include "engine/directory_record.h"

#include <errno.h>

#include <cstring>

#include "engine/member_name.h"

namespace kavel {

namespace {

void create_directory(Engine& engine, const std::string& relative, ResultCode& result) {
  const int error = make_directory_beneath(engine.destination_dir.get(), relative.c_str());
  if (error == 0) {
    if (engine.unpacked.active) engine.unpacked.directories.insert(relative);
    return;
  }
  if (error == ENOENT) result = kPathNotFound;
  else if (error == ELOOP || error == EXDEV) result = kCorrupted;
  // Anything else, above all a directory that exists already, is no failure:
  // the destination's own record meets exactly that.
}

// Removes the directory and then each ancestor below the removal directory
// that has become empty, stopping at the first that cannot go. A rollback
// removes only directories its unpacking created.
void remove_directory_and_empty_ancestors(Engine& engine, std::string relative) {
  for (;;) {
    if (engine.rolling_back && engine.unpacked.directories.count(relative) == 0) return;
    if (remove_directory_beneath(engine.removal_dir.get(), relative.c_str()) != 0) return;
    const size_t slash = relative.rfind('/');
    if (slash == std::string::npos) return;
    relative.resize(slash);
  }
}

}  // namespace

ResultCode extract_directory_record(Container& c, Engine& engine) {
  uint8_t header[format::kDirectoryHeaderSize];
  const int fd = c.packed_file.get();
  if (read_up_to(fd, header, sizeof header) != sizeof header) return kShortRead;
  const int name_length = format::get_i16(header + format::kDirectoryNameLength);
  if (name_length < 0 || size_t(name_length) > format::kDirectoryNameBuffer) return kShortRead;
  char name[format::kDirectoryNameBuffer + 1];
  if (read_up_to(fd, name, size_t(name_length)) != size_t(name_length)) return kShortRead;
  name[name_length] = '\0';  // the stored NUL normally ends it earlier

  std::string relative;
  if (!member_relative_path(name, relative)) return kCorrupted;
  ResultCode result = kSuccess;
  if (engine.has_destination) {
    create_directory(engine, relative, result);
  } else if (!engine.delete_pass && engine.has_removal_directory && engine.removal_dir.valid()) {
    remove_directory_and_empty_ancestors(engine, relative);
  }
  return result;
}

bool removal_path(std::string& out, const std::string& removal_directory, const char* name) {
  std::string relative;
  if (!member_relative_path(name, relative)) return false;
  out = removal_directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += relative;
  return true;
}

}  // namespace kavel
