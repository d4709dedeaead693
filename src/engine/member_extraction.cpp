// File member handlers. See member_extraction.h.
#include "engine/member_extraction.h"

#include <sys/stat.h>

#include <cstring>

#include "container/member_stream.h"
#include "engine/file_times.h"
#include "engine/output_file.h"
#include "engine/progress.h"

namespace kavel {

namespace {

// The fields of a member entry header the extraction uses.
struct MemberEntry {
  uint32_t stored_size = 0;
  uint32_t attributes = 0;
  char date[format::member::kDateSize + 1] = {};
  char time[format::member::kTimeSize + 1] = {};
  uint8_t method = 0;
  std::string name;
};

// Reads the entry header (`header_size` bytes, its fields `shift` bytes
// further on than in the 76-byte layout) and the name, which with its NUL
// must fit `name_buffer` bytes. Returns 5000 or 5011.
ResultCode read_member_entry(Container& c, size_t header_size, size_t shift, size_t name_buffer,
                             MemberEntry& entry) {
  namespace m = format::member;
  uint8_t header[format::kMemberHeader100];
  const int fd = c.packed_file.get();
  if (read_up_to(fd, header, header_size) != header_size) return kShortRead;
  entry.stored_size = format::get_u32(header + shift + m::kStoredSize);
  entry.attributes = format::get_u32(header + shift + m::kAttributes);
  std::memcpy(entry.date, header + shift + m::kDate, m::kDateSize);
  std::memcpy(entry.time, header + shift + m::kTime, m::kTimeSize);
  entry.method = header[shift + m::kMethod];
  const int name_length = format::get_i16(header + shift + m::kNameLength);
  // A length the name buffer cannot hold is damage, never a reason to write
  // past the buffer.
  if (name_length < 0 || size_t(name_length) >= name_buffer) return kShortRead;
  char name[format::kMemberNameBuffer];
  if (read_up_to(fd, name, size_t(name_length)) != size_t(name_length)) return kShortRead;
  name[name_length] = '\0';
  entry.name.assign(name);
  return kSuccess;
}

// How the copy of a member's data ended.
struct CopyOutcome {
  ResultCode result = kSuccess;  // 5010 for a failed write, 5109 for a cancel
  uint32_t written = 0;          // counts the stored size once a stream is complete
  bool damaged = false;          // the member stream failed its checks
};

CopyOutcome copy_stored(Container& c, Engine& engine, OutputFile& out, const MemberEntry& entry) {
  CopyOutcome outcome;
  const uint32_t chunk_size = uint32_t(c.chunk_size);
  uint8_t* buffer = c.transfer_buffer.get();
  uint32_t chunk = entry.stored_size < chunk_size ? entry.stored_size : chunk_size;
  while (chunk > 0) {
    size_t got = read_up_to(c.packed_file.get(), buffer, chunk);
    if (got == 0) break;
    if (write_all(out.fd.get(), buffer, got) != 0) {
      outcome.result = kMemberIncomplete;
      return outcome;
    }
    outcome.written += uint32_t(got);
    ResultCode r = progress_bytes(engine, c, uint32_t(got));
    if (r != kSuccess) {
      outcome.result = r;
      return outcome;
    }
    if (outcome.written == entry.stored_size) break;
    const uint32_t left = entry.stored_size - outcome.written;
    chunk = left < chunk_size ? left : chunk_size;
  }
  return outcome;
}

CopyOutcome copy_compressed(Container& c, Engine& engine, OutputFile& out, const MemberEntry& entry) {
  CopyOutcome outcome;
  uint32_t expected = 0;
  MemberStreamPtr stream = member_stream_open(c.packed_file.get(), entry.stored_size, &expected);
  if (!stream || expected == 0) {
    outcome.result = kMemberIncomplete;
    return outcome;
  }
  const uint32_t chunk_size = uint32_t(c.chunk_size);
  uint8_t* buffer = c.transfer_buffer.get();
  const double ratio = double(entry.stored_size) / double(expected);
  uint32_t produced = 0;
  uint32_t chunk = expected < chunk_size ? expected : chunk_size;
  bool complete = false;
  while (chunk > 0) {
    long count = member_stream_read(stream.get(), buffer, chunk);
    if (count <= 0) break;
    if (write_all(out.fd.get(), buffer, size_t(count)) != 0) {
      outcome.result = kMemberIncomplete;
      return outcome;
    }
    produced += uint32_t(count);
    ResultCode r = progress_bytes(engine, c, uint32_t(double(count) * ratio));
    if (r != kSuccess) {
      outcome.result = r;
      outcome.written = produced;
      return outcome;
    }
    if (produced == expected) {
      complete = true;
      break;
    }
    const uint32_t left = expected - produced;
    chunk = left < chunk_size ? left : chunk_size;
  }
  outcome.written = complete ? entry.stored_size : produced;
  // All bytes announced are out, but the size and CRC-32 are checked only
  // where the deflate data ends: read on to there, writing nothing more.
  if (complete) {
    while (member_stream_read(stream.get(), buffer, chunk_size) > 0) {
    }
  }
  ResultCode ignored;
  if (member_stream_close(std::move(stream), &ignored) < 0) outcome.damaged = true;
  return outcome;
}

CopyOutcome copy_member_data(Container& c, Engine& engine, OutputFile& out, const MemberEntry& entry) {
  switch (entry.method) {
    case format::kStored:
      return copy_stored(c, engine, out, entry);
    case format::kDeflated:
      return copy_compressed(c, engine, out, entry);
    default:
      return CopyOutcome{};  // an unknown method copies nothing
  }
}

// The stored mode lives in the attributes' high 16 bits; only the
// permission bits are applied, never set-user-id, set-group-id or sticky.
// Without a stored mode the file keeps the umask's default.
void apply_permissions(const OutputFile& out, uint32_t attributes) {
  const mode_t mode = mode_t(attributes >> 16) & 0777;
  if ((attributes >> 16) != 0) set_permissions(out.fd.get(), mode);
}

void finish_file(OutputFile& out, const MemberEntry& entry) {
  apply_permissions(out, entry.attributes);
  set_file_times(out.fd.get(), entry.date, entry.time);
  close_output_file(out);
}

bool incomplete(const CopyOutcome& outcome, const MemberEntry& entry) {
  return outcome.damaged || outcome.written != entry.stored_size;
}

}  // namespace

ResultCode extract_member(Container& c, Engine& engine, size_t header_size, bool always_replace) {
  MemberEntry entry;
  ResultCode result = read_member_entry(c, header_size, 0, format::kMemberNameBuffer, entry);
  if (result != kSuccess) return result;
  const OverwriteMode mode = always_replace ? OverwriteMode::kReplace : engine.overwrite;
  ResultCode open_status = kSuccess;
  OutputFile out = open_output_file(engine, entry.name.c_str(), entry.name.size(), mode, &open_status);
  if (open_status == kCorrupted) return kCorrupted;  // an unsafe name is not announced
  // Even a member that is skipped is announced.
  result = progress_member(engine, c, entry.name.c_str(), entry.stored_size);
  if (!out.is_open()) return open_status == kCannotCreateOutputFile ? open_status : result;
  if (result != kSuccess) return result;

  CopyOutcome outcome = copy_member_data(c, engine, out, entry);
  if (outcome.result != kSuccess) return outcome.result;  // `out` closes, its times unset
  finish_file(out, entry);
  if (incomplete(outcome, entry)) return kMemberIncomplete;
  return progress_member_done(engine, entry.stored_size);
}

ResultCode extract_extended_member(Container& c, Engine& engine) {
  MemberEntry entry;
  ResultCode result = read_member_entry(c, format::kMemberHeader100, format::kExtendedShift,
                                        format::kExtendedNameBuffer, entry);
  if (result != kSuccess) return result;
  ResultCode open_status = kSuccess;
  OutputFile out =
      open_output_file(engine, entry.name.c_str(), entry.name.size(), engine.overwrite, &open_status);
  if (!out.is_open()) return open_status;  // skipped members of this type are not announced
  result = progress_member(engine, c, entry.name.c_str(), entry.stored_size);
  if (result != kSuccess) return result;

  CopyOutcome outcome = copy_member_data(c, engine, out, entry);
  if (outcome.result != kSuccess) return outcome.result;
  result = progress_member_done(engine, entry.stored_size);
  if (result != kSuccess) return result;
  if (incomplete(outcome, entry)) return kMemberIncomplete;  // closed with its times unset
  finish_file(out, entry);
  return result;
}

}  // namespace kavel
