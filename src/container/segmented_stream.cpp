// Segmented decoding of large member streams. See segmented_stream.h.
#include "container/segmented_stream.h"

#include <libdeflate.h>

#include <cstring>
#include <new>

#include "container/crc32.h"
#include "container/format.h"
#include "platform/files.h"

namespace kavel {

namespace {

constexpr size_t kWindow = 32768;
// The most of the stream one segment may take, and give: a flush spacing's
// worth of output is at most a little more than the spacing in either.
constexpr size_t kSegmentInput = 2 * format::kFlushSpacing;
constexpr size_t kSegmentOutput = 2 * format::kFlushSpacing;
// A stored block's header in front of the window: its type byte, LEN, NLEN.
constexpr size_t kStoredHeader = 5;
constexpr size_t kPrefix = kStoredHeader + kWindow;
// Behind a segment: an empty stored block marked final.
constexpr uint8_t kFinalBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
// A stored block's LEN and NLEN as a sync flush ends it.
constexpr uint8_t kFlushMark[4] = {0x00, 0x00, 0xFF, 0xFF};
// Cuts tried for one segment before the rest is left to inflate: a file
// whose stored data is full of the mark must not make this quadratic.
constexpr int kCutsTried = 8;

}  // namespace

SegmentedStream::SegmentedStream(int packed_file, uint64_t offset, uint32_t stored_size)
    : fd_(packed_file),
      position_(offset + 4),
      end_(offset + stored_size),
      input_(kPrefix + kSegmentInput + sizeof kFinalBlock),
      output_(kWindow + kSegmentOutput) {
  uint8_t size_field[4];
  if (read_at(fd_, offset, size_field, 4) == 4) announced_ = format::get_u32(size_field);
  decompressor_ = libdeflate_alloc_decompressor();
  if (!usable()) status_ = kStreamNoMemory;
}

SegmentedStream::~SegmentedStream() {
  if (decompressor_) libdeflate_free_decompressor(decompressor_);
}

bool SegmentedStream::usable() const { return decompressor_ && input_ && output_; }

int SegmentedStream::status() const { return inflater_ ? member_stream_status(inflater_.get()) : status_; }

long SegmentedStream::read(uint8_t* buffer, size_t length) {
  if (inflater_) {
    const long count = member_stream_read(inflater_.get(), buffer, length);
    crc_ = member_stream_crc(inflater_.get());
    return count;
  }
  if (status_ == kStreamDataError || status_ == kStreamFileError || status_ == kStreamNoMemory) return -1;
  if (status_ == kStreamEnded || status_ == kStreamNoProgress) return 0;
  size_t placed = 0;
  while (placed < length) {
    if (ready_begin_ == ready_end_) {
      if (ended_) {
        status_ = end_status_;
        break;
      }
      if (!decode_next_segment()) {
        if (inflater_) {
          const long count = member_stream_read(inflater_.get(), buffer + placed, length - placed);
          crc_ = member_stream_crc(inflater_.get());
          if (count > 0) placed += size_t(count);
          if (placed == 0) return count;
        }
        break;
      }
      continue;
    }
    const size_t take = ready_end_ - ready_begin_ < length - placed ? ready_end_ - ready_begin_ : length - placed;
    std::memcpy(buffer + placed, output_.get() + ready_begin_, take);
    ready_begin_ += take;
    placed += take;
  }
  return long(placed);
}

int SegmentedStream::close() {
  if (inflater_) {
    ResultCode ignored;
    return member_stream_close(std::move(inflater_), &ignored);
  }
  return status_ < 0 ? status_ : 0;
}

// Decodes the segment that starts at position_, or hands the rest of the
// stream to inflate. False when no bytes are ready (the end, a failure, or
// inflate's turn).
bool SegmentedStream::decode_next_segment() {
  // The window: the 32 KiB delivered last, moved to the front of the output.
  const size_t window = ready_end_ < kWindow ? ready_end_ : kWindow;
  std::memmove(output_.get(), output_.get() + ready_end_ - window, window);
  window_ = window;
  ready_begin_ = ready_end_ = window_;

  if (position_ >= end_) {
    status_ = kStreamNoProgress;  // the stored bytes ran out before the deflate data ended
    return false;
  }
  const uint64_t left = end_ - position_;
  const size_t wanted = left < kSegmentInput ? size_t(left) : kSegmentInput;
  int error = 0;
  const size_t got = read_at(fd_, position_, input_.get() + kPrefix, wanted, &error);
  if (got == 0) {
    status_ = error != 0 ? kStreamFileError : kStreamNoProgress;
    return false;
  }
  if (window_ > 0) {
    uint8_t* block = input_.get() + kPrefix - window_ - kStoredHeader;
    block[0] = 0x00;  // not final, stored
    format::put_u16(block + 1, uint16_t(window_));
    format::put_u16(block + 3, uint16_t(~window_));
    std::memcpy(block + kStoredHeader, output_.get(), window_);
  }
  const uint8_t* segment = input_.get() + kPrefix;
  int tried = 0;
  for (size_t at = 0; at + sizeof kFlushMark <= got && tried < kCutsTried; ++at) {
    const void* found = std::memchr(segment + at, 0x00, got - at);
    if (!found) break;
    at = size_t(static_cast<const uint8_t*>(found) - segment);
    if (at + sizeof kFlushMark > got) break;
    if (std::memcmp(segment + at, kFlushMark, sizeof kFlushMark) != 0) continue;
    ++tried;
    if (try_segment(at + sizeof kFlushMark, true)) return true;
    if (status_ == kStreamNoMemory) break;  // the segment outgrew the output: no later cut fits either
  }
  status_ = kStreamInProgress;
  // The whole rest of the stream is here: it may end in this segment.
  if (got == left && try_segment(got, false)) return true;
  fall_back_to_inflate();
  return false;
}

// Decodes `length` bytes of segment behind the window: with
// `final_block_needed` up to a cut, else to the deflate data's own end.
bool SegmentedStream::try_segment(size_t length, bool final_block_needed) {
  uint8_t* segment = input_.get() + kPrefix;
  uint8_t* start = window_ > 0 ? segment - window_ - kStoredHeader : segment;
  size_t in_size = size_t(segment + length - start);
  uint8_t kept[sizeof kFinalBlock];
  if (final_block_needed) {
    std::memcpy(kept, segment + length, sizeof kFinalBlock);
    std::memcpy(segment + length, kFinalBlock, sizeof kFinalBlock);
    in_size += sizeof kFinalBlock;
  }
  size_t consumed = 0;
  size_t produced = 0;
  const libdeflate_result result = libdeflate_deflate_decompress_ex(
      decompressor_, start, in_size, output_.get(), kWindow + kSegmentOutput, &consumed, &produced);
  if (final_block_needed) std::memcpy(segment + length, kept, sizeof kFinalBlock);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) status_ = kStreamNoMemory;
  if (result != LIBDEFLATE_SUCCESS || produced < window_) return false;
  const size_t fresh = produced - window_;
  if (final_block_needed) {
    // A true cut uses every byte given and ends on the spacing.
    if (consumed != in_size || fresh == 0 || (uint64_t(decoded_) + fresh) % format::kFlushSpacing != 0) return false;
    position_ += length;
  } else {
    // The deflate data ended: the CRC-32 trailer must follow inside the stored bytes.
    const size_t used = consumed - size_t(segment - start);
    ended_ = true;
    end_status_ = kStreamDataError;
    if (length - used >= 4 && uint64_t(decoded_) + fresh == announced_) {
      const uint32_t crc = crc32_update(crc_, output_.get() + window_, fresh);
      if (format::get_u32(segment + used) == crc) end_status_ = kStreamEnded;
    }
    position_ = end_;
  }
  crc_ = crc32_update(crc_, output_.get() + window_, fresh);
  decoded_ += uint32_t(fresh);
  ready_end_ = produced;
  ++segments_;
  return true;
}

void SegmentedStream::fall_back_to_inflate() {
  inflater_ = member_stream_resume(fd_, position_, end_, output_.get(), window_, decoded_, crc_, announced_);
  if (!inflater_) status_ = kStreamNoMemory;
}

}  // namespace kavel
