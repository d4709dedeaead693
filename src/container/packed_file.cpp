// Opening the packed file and finding its locator record. See container.h.
#include <cstring>

#include "container/container.h"

namespace kavel {

namespace {

// Scans `data[first .. size - 72]` for the start of a locator record.
// Returns the position, or -1.
long find_magic(const uint8_t* data, size_t first, size_t size) {
  if (size < format::kLocatorSize) return -1;
  const size_t last = size - format::kLocatorSize;
  for (size_t i = first; i <= last; ++i) {
    const void* hit = std::memchr(data + i, format::kLocatorMagic[0], last - i + 1);
    if (!hit) return -1;
    i = size_t(static_cast<const uint8_t*>(hit) - data);
    if (std::memcmp(data + i + 1, format::kLocatorMagic + 1, format::kLocatorMagicSize - 1) == 0)
      return long(i);
  }
  return -1;
}

}  // namespace

ResultCode find_locator_record(Container& c) {
  if (c.locator_found) return kSuccess;
  uint8_t* buffer = c.transfer_buffer.get();
  const size_t chunk = c.chunk_size;
  if (!buffer || chunk <= format::kLocatorSize) return kNoLocatorRecord;

  // The buffer always holds a contiguous stretch of the file starting at
  // `base`; between reads its last 72 bytes move to the front, so a record
  // that straddles two reads is seen whole, and every position is examined
  // once. The position carried over as the new front was examined already.
  uint64_t base = 0;
  size_t held = 0;
  size_t first_unexamined = 0;
  for (;;) {
    size_t got = read_up_to(c.packed_file.get(), buffer + held, chunk - held);
    if (got == 0) return kNoLocatorRecord;
    held += got;
    long at = find_magic(buffer, first_unexamined, held);
    if (at >= 0) {
      c.locator_offset = uint32_t(base + size_t(at));
      std::memcpy(c.locator, buffer + at, format::kLocatorSize);
      c.locator_found = true;
      break;
    }
    size_t keep = held < format::kLocatorSize ? held : format::kLocatorSize;
    first_unexamined = (keep == format::kLocatorSize) ? 1 : 0;
    std::memmove(buffer, buffer + held - keep, keep);
    base += held - keep;
    held = keep;
  }
  if (format::get_i16(c.locator + format::locator::kVersion) > format::kFormatVersion)
    return kVersionTooNew;
  return kSuccess;
}

ResultCode open_packed_file(Container& c, const char* path) {
  ResultCode result = alloc_transfer_buffer(c);
  if (result != kSuccess) return result;
  return adopt_packed_file(c, open_for_reading(path));
}

ResultCode adopt_packed_file(Container& c, UniqueFd file) {
  ResultCode result = alloc_transfer_buffer(c);
  if (result != kSuccess) return result;
  c.packed_file = std::move(file);
  if (!c.packed_file.valid()) return kCannotOpenPackedFile;
  const int64_t size = file_size(c.packed_file.get());
  c.file_size = size > 0 ? uint64_t(size) : 0;
  seek_to(c.packed_file.get(), 0);
  return find_locator_record(c);
}

void close_packed_file(Container& c) { c.packed_file.reset(); }

}  // namespace kavel
