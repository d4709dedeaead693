// Decoding a member stream too large to hold whole, with libdeflate, in
// bounded memory. Our packer ends a deflate block with a sync flush (an
// empty stored block: 00 00 FF FF on a byte boundary) behind every
// format::kFlushSpacing bytes of a large file, so the stream can be cut there
// into segments decoded one after another in one call each: a segment is
// given the 32 KiB that precede it as a stored block in front and an empty
// final block behind. A cut is taken only where the segment decodes, uses
// exactly its bytes and ends on a whole multiple of the spacing; where none
// is found (a stream made otherwise, or damage), the rest goes through
// zlib's inflate, primed with the same 32 KiB (member_stream.h). The
// reader's contract is member_stream_read's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "container/member_stream.h"
#include "platform/page_buffer.h"

struct libdeflate_decompressor;

namespace kavel {

class SegmentedStream {
 public:
  // The stream whose size field is at file offset `offset` of `packed_file`
  // and to which the member entry gives `stored_size` bytes. The file is
  // read at offsets of its own; the descriptor is not owned.
  SegmentedStream(int packed_file, uint64_t offset, uint32_t stored_size);
  ~SegmentedStream();
  SegmentedStream(const SegmentedStream&) = delete;
  SegmentedStream& operator=(const SegmentedStream&) = delete;

  // The size field (0 when the file ends inside it); false when memory or
  // a decompressor could not be had.
  uint32_t announced() const { return announced_; }
  bool usable() const;

  // As member_stream_read: up to `length` bytes; 0 once the end has been
  // reached and checked; -1 once the stream failed.
  long read(uint8_t* buffer, size_t length);
  int status() const;
  uint32_t crc() const { return crc_; }
  // As member_stream_close's outcome: 0, or the failed status.
  int close();

  // How many segments were decoded in one call each (for the tests).
  uint32_t segments() const { return segments_; }

 private:
  bool decode_next_segment();
  bool try_segment(size_t length, bool final_block_needed);
  void fall_back_to_inflate();

  int fd_;
  uint64_t position_;     // the next segment's first byte, on a block boundary
  uint64_t end_;          // behind the member's stored bytes
  uint32_t announced_ = 0;
  uint32_t decoded_ = 0;  // bytes decoded so far, of which crc_ is the CRC-32
  uint32_t crc_ = 0;
  int status_ = kStreamInProgress;
  int end_status_ = kStreamEnded;  // becomes the status once the last segment's bytes are read
  uint32_t segments_ = 0;

  libdeflate_decompressor* decompressor_ = nullptr;
  PageBuffer input_;   // the window as a stored block, then the segment, then room for the final block
  PageBuffer output_;  // the window, then the segment's bytes
  size_t window_ = 0;                  // bytes of window at the front of output_
  size_t ready_begin_ = 0;             // the segment's bytes not yet read: [ready_begin_, ready_end_)
  size_t ready_end_ = 0;
  bool ended_ = false;                 // the deflate data's end was met; the last bytes are being read
  MemberStreamPtr inflater_;           // the rest of the stream, once no cut was found
};

}  // namespace kavel
