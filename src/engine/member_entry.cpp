// Member entries and their data. See member_entry.h.
#include "engine/member_entry.h"

#include <cstring>

#include "container/crc32.h"
#include "container/member_stream.h"
#include "engine/progress.h"

namespace kavel {

MemberLayout member_layout(uint16_t record_type) {
  switch (record_type) {
    case format::kMemberExtended:
      return {format::kMemberHeader100, format::kExtendedShift, format::kExtendedNameBuffer};
    case format::kMember76:
      return {format::kMemberHeader76, 0, format::kMemberNameBuffer};
    default:
      return {format::kMemberHeader84, 0, format::kMemberNameBuffer};
  }
}

ResultCode read_member_entry(Container& c, const MemberLayout& layout, MemberEntry& entry) {
  namespace m = format::member;
  uint8_t header[format::kMemberHeader100];
  const int fd = c.packed_file.get();
  const size_t shift = layout.shift;
  if (read_up_to(fd, header, layout.header_size) != layout.header_size) return kShortRead;
  entry.stored_size = format::get_u32(header + shift + m::kStoredSize);
  entry.attributes = format::get_u32(header + shift + m::kAttributes);
  std::memcpy(entry.date, header + shift + m::kDate, m::kDateSize);
  std::memcpy(entry.time, header + shift + m::kTime, m::kTimeSize);
  entry.method = header[shift + m::kMethod];
  const int name_length = format::get_i16(header + shift + m::kNameLength);
  // A length the name buffer cannot hold is damage, never a reason to write
  // past the buffer.
  if (name_length < 0 || size_t(name_length) >= layout.name_buffer) return kShortRead;
  char name[format::kMemberNameBuffer];
  if (read_up_to(fd, name, size_t(name_length)) != size_t(name_length)) return kShortRead;
  name[name_length] = '\0';
  entry.name.assign(name);
  return kSuccess;
}

namespace {

// Hands a piece to the sink and counts it. False when the sink failed.
bool deliver(const DataSink& sink, CopyOutcome& outcome, const uint8_t* data, size_t size) {
  if (sink) {
    const int error = sink(data, size);
    if (error != 0) {
      outcome.result = kMemberIncomplete;
      outcome.write_error = error;
      return false;
    }
  }
  outcome.produced += size;
  return true;
}

CopyOutcome copy_stored(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink) {
  CopyOutcome outcome;
  const uint32_t chunk_size = uint32_t(c.chunk_size);
  uint8_t* buffer = c.transfer_buffer.get();
  uint32_t chunk = entry.stored_size < chunk_size ? entry.stored_size : chunk_size;
  uint32_t crc = kCrc32Initial;
  while (chunk > 0) {
    size_t got = read_up_to(c.packed_file.get(), buffer, chunk);
    if (got == 0) break;
    if (!deliver(sink, outcome, buffer, got)) return outcome;
    crc = crc32_update(crc, buffer, got);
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
  outcome.crc = crc;
  return outcome;
}

CopyOutcome copy_compressed(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink) {
  CopyOutcome outcome;
  uint32_t expected = 0;
  MemberStreamPtr stream = member_stream_open(c.packed_file.get(), entry.stored_size, &expected);
  if (!stream || expected == 0) {
    outcome.result = kMemberIncomplete;
    outcome.damaged = true;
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
    if (!deliver(sink, outcome, buffer, size_t(count))) return outcome;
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
  // where the deflate data ends: read on to there, handing nothing more on.
  if (complete) {
    while (member_stream_read(stream.get(), buffer, chunk_size) > 0) outcome.damaged = true;
  }
  outcome.crc = member_stream_crc(stream.get());
  ResultCode ignored;
  if (member_stream_close(std::move(stream), &ignored) < 0 || !complete) outcome.damaged = true;
  return outcome;
}

}  // namespace

CopyOutcome copy_member_data(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink) {
  switch (entry.method) {
    case format::kStored:
      return copy_stored(c, engine, entry, sink);
    case format::kDeflated:
      return copy_compressed(c, engine, entry, sink);
    default:
      return CopyOutcome{};  // an unknown method copies nothing
  }
}

}  // namespace kavel
