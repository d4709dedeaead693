// The stub every packed file starts with: the kavel executable, whose image
// reserves a 72-byte slot for the locator record early in the file. The
// packer copies the stub and fills the slot it finds here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavel::pack {

struct StubImage {
  std::vector<uint8_t> bytes;
  size_t slot_offset = 0;  // where the locator record goes
};

// The stub used when --stub names none.
struct DefaultStub {
  std::string path;
  // True for kavel-baseline, the stub built against an old C library whose
  // packed files run on any x86-64 Linux with glibc 2.17 or newer. False for
  // the kavel built on this system, which needs its C library or a newer one.
  bool portable = false;
};

// kavel-baseline beside the running kavel-pack when it is there, else the
// kavel beside it.
DefaultStub default_stub();

// Reads the stub at `path` and finds its slot: the first occurrence of the
// locator magic, which must lie whole within the first chunk a reader scans.
// Refuses a file without such a slot, and a stub that is already a packed
// file. Returns false with `error` set.
bool load_stub(const std::string& path, StubImage& stub, std::string& error);

}  // namespace kavel::pack
