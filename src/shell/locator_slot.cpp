// The locator record's slot in the stub's own image.
//
// A packed file finds its locator record as the first occurrence of the
// locator magic in the file, and the first chunk read (61,440 bytes) should
// find it. An ordinary constant would land in .rodata, megabytes into a
// statically linked image and behind other copies of the magic, so the slot
// lives in an ELF note section, which the linker places right behind the
// program headers. kavel-pack finds the slot by its magic and fills it in.
//
// Untouched, the slot is a valid record of an empty product: a bare stub
// behaves as a packed file that carries nothing.
#include <cstdint>

#include "container/format.h"

namespace {

struct LocatorNote {
  uint32_t name_size;
  uint32_t desc_size;
  uint32_t type;
  char name[8];
  uint8_t locator[kavel::format::kLocatorSize];
};
static_assert(sizeof(LocatorNote) == 20 + kavel::format::kLocatorSize);

}  // namespace

extern "C" {
__attribute__((section(".note.kavel"), used, aligned(4)))
const LocatorNote kavel_locator_slot = {
    6, kavel::format::kLocatorSize, 0x4b56,
    {'K', 'a', 'v', 'e', 'l', 0, 0, 0},
    {'!', '~', 'K', '~', 'V', '~', 'X', 0,   // magic, reserved
     kavel::format::kFormatVersion, 0,         // format version
     kavel::format::kLocatorSize, 0},          // record length; the rest is zero
};
}
