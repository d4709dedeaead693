// The space a destination must offer for the product: what its files take
// once unpacked on the destination's file system (each file rounded up to
// whole blocks, each directory one block), with a fifth on top as a margin
// for what the file system keeps beside the data. The same figure is shown
// as "Space Required" and decides the low-space warning.
#pragma once

#include <cstdint>

namespace kavel {

struct DestinationRequest;

// The block size assumed where the destination cannot be measured.
inline constexpr uint64_t kDefaultBlockSize = 4096;

// `bytes` with the 20 % margin on top, saturating rather than wrapping.
uint64_t with_margin(uint64_t bytes);

// The bytes `request` needs on a file system with `block_size`-byte blocks:
// what its space_needed says; without one, its required_size as it stands.
uint64_t required_space(const DestinationRequest& request, uint64_t block_size);

}  // namespace kavel
