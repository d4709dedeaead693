// Packed-file validation. See validation.h.
#include "container/validation.h"

#include <cstring>

#include "container/md5.h"

namespace kavel {

void digest_packed_file(Container& c, uint8_t digest[16], int packed_file, uint64_t digest_position) {
  const int64_t measured = file_size(packed_file);
  const uint64_t size = measured > 0 ? uint64_t(measured) : 0;
  seek_to(packed_file, 0);
  Md5 md5;
  const uint64_t chunk = c.chunk_size;
  const size_t request = size_t(size > chunk ? chunk : size);
  // The bar is fed a total four chunks short of the file (two for small
  // files), so it may be zero or negative.
  const int64_t total = size > 2 * chunk ? int64_t(size) - int64_t(4 * chunk) : int64_t(size) - int64_t(2 * chunk);
  uint64_t done = 0;
  uint8_t* buffer = c.transfer_buffer.get();
  for (;;) {
    if (c.stop_validation != nullptr && c.stop_validation->load()) break;
    size_t got = request > 0 ? read_up_to(packed_file, buffer, request) : 0;
    if (got == 0) break;
    // The stored digest is hashed as zeros, wherever the chunk borders fall.
    const uint64_t first = done, end = done + got;
    const uint64_t zero_from = digest_position > first ? digest_position : first;
    const uint64_t zero_to = digest_position + 16 < end ? digest_position + 16 : end;
    if (zero_from < zero_to) std::memset(buffer + (zero_from - first), 0, size_t(zero_to - zero_from));
    done = end;
    if (c.progress_callback) c.progress_callback(int64_t(done), total);
    md5.update(buffer, got);
  }
  md5.finish(digest);
}

ResultCode validate_packed_file(Container& c) {
  uint8_t* stored = locator_digest(c);
  if (std::memcmp(stored, c.validated_digest, 16) == 0) return kSuccess;
  uint8_t previously_validated[16];
  std::memcpy(previously_validated, c.validated_digest, 16);
  std::memcpy(c.validated_digest, stored, 16);
  std::memset(stored, 0, 16);
  digest_packed_file(c, stored, c.packed_file.get(), uint64_t(c.locator_offset) + format::locator::kDigest);
  const bool stopped = c.stop_validation != nullptr && c.stop_validation->load();
  if (stopped || std::memcmp(stored, c.validated_digest, 16) != 0) {
    std::memcpy(stored, c.validated_digest, 16);
    // A digest that failed is not a validated one: asking again must not
    // find it equal and pass the corrupted file.
    std::memcpy(c.validated_digest, previously_validated, 16);
    return stopped ? kCancelled : kCorrupted;
  }
  return kSuccess;
}

bool carries_digest(const Container& c) {
  const uint8_t* digest = c.locator + format::locator::kDigest;
  for (size_t i = 0; i < format::locator::kDigestSize; ++i) {
    if (digest[i] != 0) return true;
  }
  return false;
}

}  // namespace kavel
