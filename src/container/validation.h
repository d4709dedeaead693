// Proving the packed file intact: its locator record carries the MD5 digest
// of the whole file, computed with the digest's own 16 bytes taken as zero.
// Validation recomputes it and compares, reporting progress once per chunk.
#pragma once

#include <cstdint>

#include "container/container.h"

namespace kavel {

// Returns 5000 when the file is intact (or its stored digest equals the one
// already validated in this run, in which case nothing is read), 5106 when
// the computed digest differs, 5109 when the container's stop flag ended it. A stored digest of 16 zero bytes passes
// without reading, since nothing has been validated yet. Precondition: the
// packed file is open and its locator record found (open_packed_file).
ResultCode validate_packed_file(Container& c);

// Whether the locator record carries a digest: 16 zero bytes mean none, and
// then nothing but the members' own checks can prove the file intact.
bool carries_digest(const Container& c);

// Writes into `digest` the MD5 of the whole file behind `packed_file`, with
// the 16 bytes at `digest_position` taken as zero, reading from the start in
// chunks of the chunk size through the transfer buffer and calling the
// progress callback after each chunk. A read that ends early ends the hash,
// as does the container's stop flag.
void digest_packed_file(Container& c, uint8_t digest[16], int packed_file, uint64_t digest_position);

}  // namespace kavel
