// CRC-32 of member streams (the ISO 3309 / ITU-T V.42 CRC that zip and gzip
// use, zlib's crc32). Every unpacked byte passes through it, so it comes from
// libdeflate, whose carry-less-multiply code runs several times faster than
// zlib's table code and keeps the check off the unpacking's critical path.
#pragma once

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>

namespace kavel {

// The CRC-32 of no data; continue from it with crc32_update.
inline constexpr uint32_t kCrc32Initial = 0;

// Extends `crc`, the CRC-32 of the bytes so far, by `size` more bytes.
inline uint32_t crc32_update(uint32_t crc, const void* data, size_t size) {
  return libdeflate_crc32(crc, data, size);
}

}  // namespace kavel
