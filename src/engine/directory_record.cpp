// Directory records and removal paths. See directory_record.h.
#include "engine/directory_record.h"

#include <errno.h>

#include <cstring>

#include "container/member_name.h"
#include "engine/member_extraction.h"

namespace kavel {

namespace {

// Creates one directory below the destination root. Only a directory it made itself goes into the
// unpack record, so a rollback never removes one that was already there.
ResultCode create_directory(Engine& engine, const std::string& name, const std::string& relative) {
  if (relative == ".") return kSuccess;  // the destination itself, which exists
  ParentDirectory parent = open_parent_beneath(engine.root.get(), relative.c_str());
  // errno is taken at once, before any later call can change it; 0 means the parent was opened.
  int error = parent.dir < 0 ? errno : 0;
  if (error == 0 && make_directory_beneath(parent.dir, parent.leaf.c_str()) == 0) {
    engine.unpacked.directories.push_back(relative);
    return kSuccess;
  }
  // The directory could not be made, so the kind of entry now at the leaf decides whether that is
  // a failure.
  if (error == 0) {
    switch (entry_kind(parent.dir, parent.leaf.c_str())) {
      case EntryKind::kDirectory:
        return kSuccess;  // there already, as the destination's own record always is
      case EntryKind::kSymbolicLink:
        return note_problem(engine, kCorrupted, name, "is a symbolic link in the destination");
      // The leaf is absent even though creating it failed, so this is reported below as a missing
      // parent.
      case EntryKind::kMissing:
        error = ENOENT;
        break;
      default:
        return note_problem(engine, kCannotCreateOutputFile, name, "cannot be created: a file has its name");
    }
  }
  // Both errors are read as the path running through a symbolic link, which is reported as a
  // damaged package rather than a disk failure.
  if (error == ELOOP || error == EXDEV)
    return note_problem(engine, kCorrupted, name, "lies beyond a symbolic link in the destination");
  if (error == ENOENT || error == ENOTDIR)
    return note_problem(engine, kPathNotFound, name, "cannot be created: its parent directory does not exist");
  return note_problem(engine, kCannotCreateOutputFile, name, std::string("cannot be created: ") + std::strerror(error));
}

// Checks the record against the model without touching the disk. A directory is accepted only when
// its parent was entered earlier, so records must come parent first. A second record for the same
// directory is no failure, since the set keeps one copy.
ResultCode check_directory(Engine& engine, const std::string& name, const std::string& relative) {
  if (relative == ".") return kSuccess;
  if (engine.check_directories.count(relative_parent(relative)) == 0)
    return note_problem(engine, kPathNotFound, name, "cannot be created: its parent directory does not exist");
  if (engine.check_files.count(relative) != 0)
    return note_problem(engine, kCannotCreateOutputFile, name, "cannot be created: a file has its name");
  engine.check_directories.insert(relative);
  return kSuccess;
}

// Removes the directory and then each ancestor below the removal directory
// that has become empty, stopping at the first that cannot go.
void remove_directory_and_empty_ancestors(Engine& engine, std::string relative) {
  // Each pass removes one level and drops the last component: "a/b/c", then "a/b", then "a". A
  // removal that fails, such as one of a directory still holding entries, ends the climb.
  while (relative != ".") {
    if (remove_directory_beneath(engine.root.get(), relative.c_str()) != 0) return;
    const size_t slash = relative.rfind('/');
    // Once no slash is left, a top-level directory was the last one; the removal directory itself
    // is never removed here.
    if (slash == std::string::npos) return;
    relative.resize(slash);
  }
}

}  // namespace

ResultCode extract_directory_record(const Section& section, Engine& engine) {
  const uint8_t* header = section.body();
  const size_t available = section.body_size();
  if (available < format::kDirectoryHeaderSize)
    return note_problem(engine, kShortRead, "a directory record", "is cut short");
  // The length is a signed 16-bit field, and a negative or oversized value would run past the
  // fixed name buffer.
  const int name_length = format::get_i16(header + format::kDirectoryNameLength);
  if (name_length < 0 || size_t(name_length) > format::kDirectoryNameBuffer)
    return note_problem(engine, kShortRead, "a directory record", "has a name length out of bounds");
  if (available < format::kDirectoryHeaderSize + size_t(name_length))
    return note_problem(engine, kShortRead, "a directory record", "is cut short");
  // The extra byte leaves room for the terminating NUL when the name fills the whole buffer.
  char name[format::kDirectoryNameBuffer + 1];
  std::memcpy(name, header + format::kDirectoryHeaderSize, size_t(name_length));
  name[name_length] = '\0';  // the stored NUL normally ends it earlier

  std::string relative;
  if (!member_relative_path(name, relative))
    return note_problem(engine, kCorrupted, name, "is not a safe name below the destination");
  switch (engine.mode) {
    case EngineMode::kUnpack:
      return create_directory(engine, name, relative);
    case EngineMode::kCheck:
      return check_directory(engine, name, relative);
    case EngineMode::kRemoveDirectories:
      remove_directory_and_empty_ancestors(engine, relative);
      return kSuccess;
    // In kIdle and kRemoveFiles a directory record does nothing.
    default:
      return kSuccess;
  }
}

// For example, "/opt/app" and ".\bin\tool" give "/opt/app/bin/tool".
bool removal_path(std::string& out, const std::string& removal_directory, const char* name) {
  std::string relative;
  if (!member_relative_path(name, relative)) return false;
  out = removal_directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += relative;
  return true;
}

}  // namespace kavel
