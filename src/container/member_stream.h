// The member stream reader: turns a compressed file member (u32 size, raw
// deflate data, u32 CRC-32) read from the open packed file into the file's
// bytes, in pieces of the caller's choosing, and checks size and CRC-32 when
// the deflate data ends.
//
// The reader keeps its own 32,768-byte input buffer and never takes more
// from the file than the member's stored size allows (the input budget), so
// a member stored with spare bytes behind its stream reads correctly. Its
// statuses are zlib's: 0 in progress, 1 ended and checked, negative failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "container/result_code.h"

namespace kavel {

struct MemberStream;  // the reader's state, owned through MemberStreamPtr

struct MemberStreamDeleter {
  void operator()(MemberStream* stream) const;
};
using MemberStreamPtr = std::unique_ptr<MemberStream, MemberStreamDeleter>;

enum : int {
  kStreamInProgress = 0,
  kStreamEnded = 1,         // end of the deflate data, size and CRC-32 matched
  kStreamFileError = -1,    // the packed file reported a read error
  kStreamNoStream = -2,     // also zlib's inconsistent-stream status
  kStreamDataError = -3,    // bad deflate data, wrong CRC-32 or size
  kStreamNoMemory = -4,
  kStreamNoProgress = -5,   // the input ran out before the deflate data ended
};

// Opens the stream that starts at file offset `offset` of `packed_file`,
// whose member entry gives `stored_size` bytes to it. Reads the 4-byte size
// field into `*expected_size` (0 when the file ends inside it). Returns no
// stream (and leaves `*expected_size` alone) when memory or the inflater
// cannot be had. The stream reads at offsets of its own and leaves the file
// position alone, so several streams may read one descriptor at once; the
// handle is not owned.
MemberStreamPtr member_stream_open(int packed_file, uint64_t offset, uint32_t stored_size,
                                   uint32_t* expected_size);

// Opens a stream that resumes a member's deflate data at a block boundary
// at file offset `offset`, whose stored bytes end at `end`: `window` holds
// the up to 32 KiB delivered just before it, `delivered` bytes with CRC-32
// `crc` were delivered so far of the `expected` the size field announced.
// Reads on and checks the end as member_stream_open's stream does.
MemberStreamPtr member_stream_resume(int packed_file, uint64_t offset, uint64_t end, const uint8_t* window,
                                     size_t window_size, uint32_t delivered, uint32_t crc, uint32_t expected);

// The file offset behind the last byte the stream has read.
uint64_t member_stream_input_end(const MemberStream* stream);

// Places up to `length` bytes of the file's data in `buffer`. Returns the
// number placed (a count below `length` does not by itself mean the end),
// 0 once the end has been reached and checked, -2 for no stream, -1 once the
// stream has failed with a data or file error.
long member_stream_read(MemberStream* stream, uint8_t* buffer, size_t length);

// The CRC-32 of the bytes delivered so far; 0 for no stream.
uint32_t member_stream_crc(const MemberStream* stream);

// The stream's status (see the enum above); -2 for no stream.
int member_stream_status(const MemberStream* stream);

// Releases the stream and sets `*result` to 5000. Returns the stream's
// outcome: 0 when it ended cleanly or was closed early without error, its
// negative status when it failed, -2 for no stream. The packed file stays
// open wherever the last refill left it.
int member_stream_close(MemberStreamPtr stream, ResultCode* result);

}  // namespace kavel
