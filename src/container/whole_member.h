// Decoding a member stream held whole in memory. Most members are small:
// their stored bytes are read in one read and inflated in one call with
// libdeflate, about twice as fast as zlib's inflate in pieces. Members whose
// stream or output exceed the bound stream through member_stream.h instead,
// so memory stays bounded for any member size.
#pragma once

#include <cstddef>
#include <cstdint>

struct libdeflate_decompressor;

namespace kavel {

// The largest stream, and the largest output, a member may have to be
// decoded whole.
inline constexpr uint32_t kWholeMemberLimit = 4u << 20;

// Whether a compressed member with `stored_size` stored bytes that
// announces `announced` bytes is decoded whole. An announced size of 0 is
// damage, which the streaming path reports.
inline bool decoded_whole(uint32_t stored_size, uint32_t announced) {
  return announced > 0 && announced <= kWholeMemberLimit && stored_size <= kWholeMemberLimit;
}

class WholeMemberDecoder {
 public:
  WholeMemberDecoder();
  ~WholeMemberDecoder();
  WholeMemberDecoder(const WholeMemberDecoder&) = delete;
  WholeMemberDecoder& operator=(const WholeMemberDecoder&) = delete;

  // Decodes the member stream in `stream` (the u32 size field, the raw
  // deflate data, the u32 CRC-32; `size` bytes, its stored size or fewer
  // where the file ended) into `out`, which holds `announced` bytes. True
  // when the deflate data ends inside the stream with its trailer behind
  // it, and yields exactly `announced` bytes whose CRC-32 is the trailer.
  // `*crc` gets the CRC-32 of the bytes decoded. False also when no
  // decompressor could be had.
  bool decode(const uint8_t* stream, size_t size, uint8_t* out, uint32_t announced, uint32_t* crc);

 private:
  libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace kavel
