// What a product takes once it is unpacked: the uncompressed size of each
// of its files and the number of directories it makes. The packed size says
// little about it (a compressed product unpacks to several times its size),
// so the destination dialog asks for this figure, rounded to the
// destination's blocks, instead.
//
// The walk reads only section headers, member entry headers and, for a
// compressed member, the four bytes of its stream that give its size. It
// opens the packed file for itself, so it needs no open handle.
#pragma once

#include <cstdint>
#include <vector>

#include "container/container.h"

namespace kavel {

struct UnpackedFootprint {
  std::vector<uint32_t> file_sizes;  // uncompressed bytes, one entry per file member
  uint64_t directories = 0;          // distinct directories, the product's top one included
};

// Walks the product run of the packed file at `path` with the section
// reader. Returns 5000; what open_packed_file returns when the file cannot
// be opened or holds no locator record; 5011 when a header, name or stream
// size is cut short; or 5106 when a section is out of frame or of an
// unknown type.
ResultCode read_unpacked_footprint(const char* path, UnpackedFootprint& footprint);

// The bytes the footprint occupies on a file system that allocates in
// blocks of `block_size` bytes: every file rounded up to whole blocks (an
// empty file takes none), every directory one block. A block size of 0
// counts bytes as they are. Saturates rather than wrapping.
uint64_t space_on_disk(const UnpackedFootprint& footprint, uint64_t block_size);

}  // namespace kavel
