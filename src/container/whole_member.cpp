// Whole-member decoding. See whole_member.h.
#include "container/whole_member.h"

#include <libdeflate.h>

#include "container/crc32.h"
#include "container/format.h"

namespace kavel {

// The decompressor is allocated once and reused for every decode; if allocation fails it stays
// null, and decode then returns false.
WholeMemberDecoder::WholeMemberDecoder() : decompressor_(libdeflate_alloc_decompressor()) {}

WholeMemberDecoder::~WholeMemberDecoder() {
  if (decompressor_) libdeflate_free_decompressor(decompressor_);
}

bool WholeMemberDecoder::decode(const uint8_t* stream, size_t size, uint8_t* out, uint32_t announced,
                                uint32_t* crc) {
  *crc = kCrc32Initial;
  // Eight bytes are the least that hold the 4-byte size field and the 4-byte CRC trailer.
  if (!decompressor_ || size < 8) return false;
  const uint8_t* data = stream + 4;
  const size_t data_size = size - 4;
  size_t consumed = 0;
  size_t produced = 0;
  // Output beyond the announced size does not fit: that is damage too.
  const libdeflate_result status =
      libdeflate_deflate_decompress_ex(decompressor_, data, data_size, out, announced, &consumed, &produced);
  if (status != LIBDEFLATE_SUCCESS) return false;
  *crc = crc32_update(kCrc32Initial, out, produced);
  // `consumed` marks where the deflate data ended, and the full trailer must follow it. For
  // example, with size 100, data_size is 96; if consumed is 90, 6 bytes remain and the CRC is read
  // at data + 90.
  if (data_size - consumed < 4) return false;
  return produced == announced && format::get_u32(data + consumed) == *crc &&
         format::get_u32(stream) == announced;
}

}  // namespace kavel
