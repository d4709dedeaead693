// Member entries and their data. See member_entry.h.
#include "engine/member_entry.h"

#include <cstring>

#include "container/crc32.h"
#include "container/member_stream.h"
#include "engine/progress.h"

namespace kavel {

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
    size_t got = read_at(c.packed_file.get(), entry.data_offset + outcome.written, buffer, chunk);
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
  MemberStreamPtr stream = member_stream_open(c.packed_file.get(), entry.data_offset, entry.stored_size, &expected);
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

// Hands decoded bytes on in chunks of the chunk size, counting for each its
// share of the stored size (`ratio` stored bytes to a decoded one), as the
// streaming path does. False once the sink failed or the progress stopped
// the run; the outcome says which and how much was written.
bool deliver_in_chunks(Container& c, Engine& engine, const DataSink& sink, const uint8_t* data, size_t size,
                       double ratio, CopyOutcome& outcome) {
  for (size_t done = 0; done < size;) {
    const size_t count = size - done < c.chunk_size ? size - done : c.chunk_size;
    if (!deliver(sink, outcome, data + done, count)) return false;
    done += count;
    const ResultCode r = progress_bytes(engine, c, uint32_t(double(count) * ratio));
    if (r != kSuccess) {
      outcome.result = r;
      outcome.written = uint32_t(outcome.produced);
      return false;
    }
  }
  return true;
}

// A member decoded whole, handed on.
CopyOutcome deliver_decoded(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink,
                            const uint8_t* data, uint32_t size, uint32_t crc) {
  CopyOutcome outcome;
  if (!deliver_in_chunks(c, engine, sink, data, size, double(entry.stored_size) / double(size), outcome)) {
    return outcome;
  }
  outcome.written = entry.stored_size;
  outcome.crc = crc;
  return outcome;
}

// A compressed member within the bound: one read, one decode, and only a
// member that decoded whole and checked is handed on.
CopyOutcome copy_whole(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink) {
  if (!engine.whole_decoder) engine.whole_decoder = std::make_unique<WholeMemberDecoder>();
  engine.whole_stream.resize(entry.stored_size);
  engine.whole_output.resize(entry.announced);
  const size_t got = read_at(c.packed_file.get(), entry.data_offset, engine.whole_stream.data(), entry.stored_size);
  uint32_t crc = 0;
  if (!engine.whole_decoder->decode(engine.whole_stream.data(), got, engine.whole_output.data(), entry.announced,
                                    &crc)) {
    CopyOutcome outcome;
    outcome.result = kMemberIncomplete;
    outcome.damaged = true;
    return outcome;
  }
  return deliver_decoded(c, engine, entry, sink, engine.whole_output.data(), entry.announced, crc);
}

// The data as the decoders give it, in pieces handed on in chunks of the
// chunk size: a compressed member's chunks count their share of the stored
// size, as in the walk's own decoding.
CopyOutcome copy_decoded(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink,
                         DecodeJob* job) {
  MemberDecoders& decoders = *engine.decoders;
  CopyOutcome outcome;
  const bool compressed = entry.method == format::kDeflated;
  const double ratio = compressed && entry.announced > 0 ? double(entry.stored_size) / double(entry.announced) : 1.0;
  for (DecodedPiece piece = decoders.next_piece(job); !piece.end; piece = decoders.next_piece(job)) {
    if (!deliver_in_chunks(c, engine, sink, piece.data, piece.size, ratio, outcome)) return outcome;
    decoders.piece_done(job);
  }
  const DecodeEnd end = decoders.end_of(job);
  outcome.crc = end.crc;
  if (compressed) {
    outcome.written = end.complete ? entry.stored_size : uint32_t(outcome.produced);
    outcome.damaged = end.damaged || !end.complete;
  } else {
    outcome.written = uint32_t(outcome.produced);
  }
  return outcome;
}

}  // namespace

CopyOutcome copy_member_data(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink,
                             DecodeJob* job) {
  if (job) return copy_decoded(c, engine, entry, sink, job);
  switch (entry.method) {
    case format::kStored:
      return copy_stored(c, engine, entry, sink);
    case format::kDeflated:
      if (decoded_whole(entry.stored_size, entry.announced)) return copy_whole(c, engine, entry, sink);
      return copy_compressed(c, engine, entry, sink);
    default:
      return CopyOutcome{};  // an unknown method copies nothing
  }
}

}  // namespace kavel
