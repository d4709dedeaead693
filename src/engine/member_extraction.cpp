// File member handlers. See member_extraction.h.
#include "engine/member_extraction.h"

#include <sys/stat.h>

#include <cstring>

#include "container/member_name.h"
#include "engine/file_identity.h"
#include "engine/file_times.h"
#include "engine/member_entry.h"
#include "engine/output_file.h"
#include "engine/progress.h"

namespace kavel {

namespace {

const char* damage_words(const CopyOutcome& outcome, const MemberEntry& entry) {
  if (entry.method != format::kStored && entry.method != format::kDeflated) return "its storage method is unknown";
  if (outcome.damaged) return "its compressed data is damaged (size or CRC-32 does not match)";
  return "its data ends before its stored size";
}

// The stored mode lives in the attributes' high 16 bits; only the
// permission bits are applied, never set-user-id, set-group-id or sticky.
// Without a stored mode the file keeps the umask's default.
void apply_permissions(int fd, uint32_t attributes) {
  if ((attributes >> 16) != 0) set_permissions(fd, mode_t(attributes >> 16) & 0777);
}

// The file as the unpack leaves it, for a later removal or the rollback:
// what was written and the time just set, asked of the system only when
// setting the time failed.
FileIdentity identity_of(int fd, const CopyOutcome& outcome, const MemberEntry& entry, time_t modified,
                         bool times_set) {
  FileIdentity identity;
  identity.size = outcome.produced;
  identity.modified = modified;
  struct stat st;
  if (!times_set && fstat(fd, &st) == 0) {
    identity.size = uint64_t(st.st_size);
    identity.modified = st.st_mtime;
  }
  identity.crc = outcome.crc;
  identity.check_crc = entry.method == format::kDeflated;
  return identity;
}

ResultCode unpack_member(Container& c, Engine& engine, const MemberEntry& entry, const std::string& relative,
                         DecodeJob* job) {
  ResultCode result = progress_member(engine, entry.name.c_str());
  if (result != kSuccess) return result;
  OutputFile out;
  int error = 0;
  result = open_output_file(engine.root.get(), relative, out, &error);
  if (result != kSuccess) {
    return note_problem(engine, result, entry.name,
                        std::string("cannot be created: ") + std::strerror(error));
  }
  // The file is not yet under its name: its permission bits go on first.
  apply_permissions(out.fd.get(), entry.attributes);
  const int fd = out.fd.get();
  const CopyOutcome outcome = copy_member_data(
      c, engine, entry, [fd](const uint8_t* data, size_t size) { return write_all(fd, data, size); }, job);
  if (outcome.result != kSuccess || !outcome.complete(entry)) {
    discard_output_file(out);
    if (outcome.result == kCancelled) return kCancelled;
    if (outcome.write_error != 0) {
      return note_problem(engine, kMemberIncomplete, entry.name,
                          std::string("cannot be written: ") + std::strerror(outcome.write_error));
    }
    return note_problem(engine, kMemberIncomplete, entry.name, damage_words(outcome, entry));
  }
  const time_t modified = member_time(entry.date, entry.time);
  const bool times_set = set_times(fd, modified) == 0;
  const FileIdentity identity = identity_of(fd, outcome, entry, modified, times_set);
  std::string kept_aside;
  result = commit_output_file(out, kept_aside);
  if (result != kSuccess) return note_problem(engine, result, entry.name, "cannot be given its name");
  engine.unpacked.files.add(entry.name, identity, kept_aside);
  return progress_member_done(engine);
}

// As an unpack into an empty directory would meet it: the member's
// directory must have been made by an earlier record, and its name must not
// be one.
ResultCode check_member(Container& c, Engine& engine, const MemberEntry& entry, const std::string& relative,
                        DecodeJob* job) {
  if (engine.check_directories.count(relative_parent(relative)) == 0) {
    return note_problem(engine, kCannotCreateOutputFile, entry.name,
                        "cannot be created: no directory record made its directory");
  }
  if (engine.check_directories.count(relative) != 0) {
    return note_problem(engine, kCannotCreateOutputFile, entry.name,
                        "cannot be created: a directory record took its name");
  }
  const CopyOutcome outcome = copy_member_data(c, engine, entry, nullptr, job);
  if (outcome.result != kSuccess || !outcome.complete(entry))
    return note_problem(engine, kMemberIncomplete, entry.name, damage_words(outcome, entry));
  engine.check_files.insert(relative);
  return kSuccess;
}

// The file pass of a removal: the file goes only while it is exactly what
// this member unpacks to.
ResultCode remove_member(Container& c, Engine& engine, const MemberEntry& entry, const std::string& relative) {
  progress_removal(engine, entry.name.c_str(), engine.remaining_sections, product_run_count(c));
  ParentDirectory parent = open_parent_beneath(engine.root.get(), relative.c_str());
  if (parent.dir < 0) return kSuccess;  // nothing there to delete
  if (entry_kind(parent.dir, parent.leaf.c_str()) == EntryKind::kMissing) return kSuccess;
  FileIdentity expected;
  expected.modified = member_time(entry.date, entry.time);
  const CopyOutcome outcome = copy_member_data(c, engine, entry, nullptr);
  expected.size = outcome.produced;
  expected.crc = outcome.crc;
  expected.check_crc = entry.method == format::kDeflated;
  // A file the user has made read-only stays, as any file that cannot be
  // deleted stays.
  const bool whole = outcome.result == kSuccess && outcome.complete(entry);
  if (!whole || !writable_beneath(engine.root.get(), relative.c_str()) ||
      file_state(parent.dir, parent.leaf, expected, c.transfer_buffer.get(), c.chunk_size) !=
          FileState::kUnchanged) {
    engine.kept.push_back(entry.name);
    return kSuccess;
  }
  remove_in(parent.dir, parent.leaf.c_str());
  return kSuccess;
}

}  // namespace

ResultCode note_problem(Engine& engine, ResultCode result, const std::string& name, const std::string& what) {
  if (engine.problem.empty()) engine.problem = name + ": " + what;
  return result;
}

ResultCode extract_member(Container& c, Engine& engine, const Section& section, DecodeJob* job) {
  MemberEntry entry;
  ResultCode result = read_member_entry(section, member_layout(section.type), entry);
  if (result != kSuccess) return note_problem(engine, result, "a member entry", "is cut short");
  std::string relative;
  if (!member_relative_path(entry.name.c_str(), relative) || relative == ".") {
    // An unsafe name is refused before anything is shown or written for it.
    return note_problem(engine, kCorrupted, entry.name, "is not a safe name below the destination");
  }
  switch (engine.mode) {
    case EngineMode::kUnpack:
      return unpack_member(c, engine, entry, relative, job);
    case EngineMode::kCheck:
      return check_member(c, engine, entry, relative, job);
    case EngineMode::kRemoveFiles:
      return remove_member(c, engine, entry, relative);
    case EngineMode::kRemoveDirectories:
      return progress_removal(engine, entry.name.c_str(), engine.remaining_sections, product_run_count(c));
    case EngineMode::kIdle:
      break;
  }
  return kSuccess;
}

}  // namespace kavel
