// The member stream reader. See member_stream.h.
#include "container/member_stream.h"

#include <zlib.h>

#include <new>

#include "container/crc32.h"
#include "container/format.h"
#include "platform/files.h"

namespace kavel {

struct MemberStream {
  z_stream inflater{};
  bool inflater_ready = false;
  std::unique_ptr<uint8_t[]> input;
  int status = kStreamInProgress;
  bool end_of_input = false;
  int packed_file = -1;
  uint64_t position = 0;       // where the next refill reads
  uint32_t crc = kCrc32Initial;
  uint32_t input_budget = 0;   // bytes after the size field (or the resuming point) this stream may take
  uint32_t expected_size = 0;
  uint32_t delivered_before = 0;  // bytes delivered before a resumed stream took over
};

void MemberStreamDeleter::operator()(MemberStream* stream) const {
  if (stream && stream->inflater_ready) inflateEnd(&stream->inflater);
  delete stream;
}

namespace {

// Refills the empty input buffer, never asking for more than the budget
// leaves. Returns false when the file reported a read error.
bool refill(MemberStream& s) {
  uint32_t consumed = uint32_t(s.inflater.total_in);
  uint32_t remaining = s.input_budget - consumed;  // wraps like the unsigned budget it is
  size_t request = remaining < format::kStreamInputBuffer ? remaining : format::kStreamInputBuffer;
  int error = 0;
  size_t got = read_at(s.packed_file, s.position, s.input.get(), request, &error);
  s.position += got;
  s.inflater.next_in = s.input.get();
  s.inflater.avail_in = uInt(got);
  if (got == 0) {
    s.end_of_input = true;
    if (error != 0) {
      s.status = kStreamFileError;
      return false;
    }
  }
  return true;
}

// The next input byte (0 to 255), or -1 when the input has run out. Only the
// CRC-32 trailer is taken this way.
int next_input_byte(MemberStream& s) {
  if (s.end_of_input) return -1;
  if (s.inflater.avail_in == 0) {
    refill(s);
    if (s.inflater.avail_in == 0) return -1;
  }
  --s.inflater.avail_in;
  return *s.inflater.next_in++;
}

// At the end of the deflate data: the trailer must equal the CRC-32 of what
// was delivered, and the output its announced size.
void check_trailer(MemberStream& s) {
  uint32_t trailer = 0;
  for (int i = 0; i < 4; ++i) {
    int byte = next_input_byte(s);
    if (byte < 0) {
      s.status = kStreamDataError;
      return;
    }
    trailer |= uint32_t(byte) << (8 * i);
  }
  if (trailer != s.crc || uint32_t(s.inflater.total_out) + s.delivered_before != s.expected_size)
    s.status = kStreamDataError;
}

}  // namespace

namespace {

// A stream with its input buffer and a raw inflater (a 32 KiB window, no
// zlib or gzip framing); null when memory or the inflater cannot be had.
MemberStreamPtr new_stream(int packed_file) {
  MemberStreamPtr stream(new (std::nothrow) MemberStream);
  if (!stream) return nullptr;
  stream->crc = kCrc32Initial;
  stream->input.reset(new (std::nothrow) uint8_t[format::kStreamInputBuffer]);
  if (!stream->input) return nullptr;
  stream->inflater.next_in = stream->input.get();
  stream->inflater.avail_in = 0;
  if (inflateInit2(&stream->inflater, -15) != Z_OK) return nullptr;
  stream->inflater_ready = true;
  stream->packed_file = packed_file;
  return stream;
}

}  // namespace

MemberStreamPtr member_stream_open(int packed_file, uint64_t offset, uint32_t stored_size,
                                   uint32_t* expected_size) {
  MemberStreamPtr stream = new_stream(packed_file);
  if (!stream) return nullptr;
  stream->input_budget = stored_size - 4;

  // A size field cut off by the end of the file announces nothing, which the
  // caller treats as a member it cannot write.
  uint8_t size_field[4];
  uint32_t size = 0;
  const size_t got = read_at(packed_file, offset, size_field, 4);
  if (got == 4) size = format::get_u32(size_field);
  stream->position = offset + got;
  stream->expected_size = size;
  *expected_size = size;
  return stream;
}

MemberStreamPtr member_stream_resume(int packed_file, uint64_t offset, uint64_t end, const uint8_t* window,
                                     size_t window_size, uint32_t delivered, uint32_t crc, uint32_t expected) {
  MemberStreamPtr stream = new_stream(packed_file);
  if (!stream) return nullptr;
  if (window_size > 0 && inflateSetDictionary(&stream->inflater, window, uInt(window_size)) != Z_OK) return nullptr;
  stream->position = offset;
  stream->input_budget = end > offset ? uint32_t(end - offset) : 0;
  stream->crc = crc;
  stream->delivered_before = delivered;
  stream->expected_size = expected;
  return stream;
}

long member_stream_read(MemberStream* s, uint8_t* buffer, size_t length) {
  if (!s) return kStreamNoStream;
  if (s->status == kStreamDataError || s->status == kStreamFileError) return -1;
  if (s->status == kStreamEnded) return 0;

  s->inflater.next_out = buffer;
  s->inflater.avail_out = uInt(length);
  uint8_t* output_start = buffer;
  while (s->inflater.avail_out > 0) {
    if (s->inflater.avail_in == 0 && !s->end_of_input) {
      if (!refill(*s)) break;
    }
    s->status = inflate(&s->inflater, Z_NO_FLUSH);
    if (s->status == Z_STREAM_END) {
      s->crc = crc32_update(s->crc, output_start, size_t(s->inflater.next_out - output_start));
      output_start = s->inflater.next_out;
      check_trailer(*s);
    }
    if (s->status != Z_OK || s->end_of_input) break;
  }
  s->crc = crc32_update(s->crc, output_start, size_t(s->inflater.next_out - output_start));
  return long(length - s->inflater.avail_out);
}

uint64_t member_stream_input_end(const MemberStream* stream) { return stream ? stream->position : 0; }

uint32_t member_stream_crc(const MemberStream* stream) { return stream ? stream->crc : 0; }

int member_stream_status(const MemberStream* stream) {
  return stream ? stream->status : kStreamNoStream;
}

int member_stream_close(MemberStreamPtr stream, ResultCode* result) {
  *result = kSuccess;
  if (!stream) return kStreamNoStream;
  int outcome = 0;
  if (stream->inflater_ready) {
    outcome = inflateEnd(&stream->inflater);
    stream->inflater_ready = false;
  }
  if (stream->status < 0) outcome = stream->status;
  return outcome;
}

}  // namespace kavel
