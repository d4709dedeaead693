// The space a destination must offer. See required_space.h.
#include "dialogs/required_space.h"

#include <limits>

#include "dialogs/destination_dialog.h"

namespace kavel {

uint64_t with_margin(uint64_t bytes) {
  if (bytes / 100 > std::numeric_limits<uint64_t>::max() / 120 - 2) return std::numeric_limits<uint64_t>::max();
  // bytes * 120 / 100 without the overflow of the product.
  return bytes / 100 * 120 + (bytes % 100) * 120 / 100;
}

uint64_t required_space(const DestinationRequest& request, uint64_t block_size) {
  return request.space_needed ? request.space_needed(block_size) : request.required_size;
}

}  // namespace kavel
