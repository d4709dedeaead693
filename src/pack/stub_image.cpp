// Loading the stub and finding its locator slot (see stub_image.h).
#include "pack/stub_image.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "container/format.h"

namespace kavel::pack {

namespace fmt = kavel::format;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// The folder of the running executable comes from /proc/self/exe. readlink does not add a
// terminator, so its returned length builds the string. If it fails, or the path has no slash, "."
// is used.
DefaultStub default_stub() {
  std::string folder = ".";
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string path(self, size_t(length));
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) folder = path.substr(0, slash);
  }
  // A kavel-baseline that is there but unreadable is still the one meant:
  // loading it then fails rather than falling back unnoticed.
  const std::string baseline = folder + "/kavel-baseline";
  // Only existence is tested, not readability.
  if (access(baseline.c_str(), F_OK) == 0) return DefaultStub{baseline, true};
  return DefaultStub{folder + "/kavel", false};
}

// Reads the whole stub into memory in 64 KiB chunks. The search for the magic covers the whole
// file, but the first match must lie whole in the first kChunkSize bytes.
bool load_stub(const std::string& path, StubImage& stub, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot read the stub " + path + ": " + std::strerror(errno);
    return false;
  }
  stub.bytes.clear();
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    stub.bytes.insert(stub.bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) {
    error = "cannot read the stub " + path + ": " + std::strerror(errno);
    return false;
  }
  const auto* magic = reinterpret_cast<const uint8_t*>(fmt::kLocatorMagic);
  const auto found = std::search(stub.bytes.begin(), stub.bytes.end(), magic, magic + fmt::kLocatorMagicSize);
  // When the magic is absent, found is end(), and the check below catches that before offset is
  // used.
  const size_t offset = size_t(found - stub.bytes.begin());
  if (found == stub.bytes.end() || offset + fmt::kLocatorSize > fmt::kChunkSize ||
      offset + fmt::kLocatorSize > stub.bytes.size()) {
    error = path + " is not a kavel stub: it has no locator slot in its first " +
            std::to_string(fmt::kChunkSize) + " bytes";
    return false;
  }
  const uint8_t* slot = stub.bytes.data() + offset;
  // A fresh stub's slot has a zero file length and a zero run count. Either field being nonzero
  // means it was already filled by an earlier packing.
  if (fmt::get_u32(slot + fmt::locator::kFileLength) != 0 ||
      fmt::get_u16(slot + fmt::locator::kRunCount) != 0) {
    error = path + " is already a packed file; give the bare kavel executable as the stub";
    return false;
  }
  stub.slot_offset = offset;
  return true;
}

}  // namespace kavel::pack
