// The footprint walk. See unpacked_footprint.h.
#include "container/unpacked_footprint.h"

#include <unistd.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace kavel {

namespace fmt = kavel::format;

namespace {

bool read_at(int fd, uint64_t offset, void* buffer, size_t size) {
  return ::pread(fd, buffer, size, off_t(offset)) == ssize_t(size);
}

// A stored name as a directory path: "/" between components, no leading
// ".\" and no trailing separator; "" is the product's top directory.
std::string directory_key(std::string name) {
  name.resize(std::strlen(name.c_str()));
  for (char& ch : name) {
    if (ch == '\\') ch = '/';
  }
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  if (name == ".") name.clear();
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// Every directory above `file` (a member name, already a key).
void add_parents(std::set<std::string>& directories, const std::string& file) {
  for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    directories.insert(file.substr(0, slash));
  }
}

ResultCode read_directory(int fd, uint64_t body, std::set<std::string>& directories) {
  uint8_t header[fmt::kDirectoryHeaderSize];
  if (!read_at(fd, body, header, sizeof header)) return kShortRead;
  const int16_t length = fmt::get_i16(header + fmt::kDirectoryNameLength);
  if (length <= 0 || size_t(length) > fmt::kDirectoryNameBuffer) return kShortRead;
  std::string name(size_t(length), '\0');
  if (!read_at(fd, body + sizeof header, name.data(), name.size())) return kShortRead;
  const std::string key = directory_key(name);
  add_parents(directories, key);
  directories.insert(key);
  return kSuccess;
}

ResultCode read_member(int fd, uint64_t body, uint16_t type, std::set<std::string>& directories,
                       UnpackedFootprint& footprint) {
  const size_t shift = type == fmt::kMemberExtended ? fmt::kExtendedShift : 0;
  const size_t header_size = type == fmt::kMemberExtended ? fmt::kMemberHeader100
                             : type == fmt::kMember76     ? fmt::kMemberHeader76
                                                          : fmt::kMemberHeader84;
  uint8_t header[fmt::kMemberHeader100] = {};
  if (!read_at(fd, body, header, header_size)) return kShortRead;
  const int16_t length = fmt::get_i16(header + shift + fmt::member::kNameLength);
  if (length < 0 || size_t(length) >= fmt::kMemberNameBuffer) return kShortRead;
  std::string name(size_t(length), '\0');
  if (!read_at(fd, body + header_size, name.data(), name.size())) return kShortRead;
  add_parents(directories, directory_key(name));
  uint32_t size = fmt::get_u32(header + shift + fmt::member::kStoredSize);
  if (header[shift + fmt::member::kMethod] == fmt::kDeflated) {
    // A compressed member's stream opens with its uncompressed size.
    uint8_t field[4];
    if (!read_at(fd, body + header_size + name.size(), field, sizeof field)) return kShortRead;
    size = fmt::get_u32(field);
  }
  footprint.file_sizes.push_back(size);
  return kSuccess;
}

uint64_t add_saturating(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

ResultCode read_unpacked_footprint(const Container& c, const char* path, UnpackedFootprint& footprint) {
  footprint = {};
  const UniqueFd file = open_for_reading(path);
  if (!file.valid()) return kCannotOpenPackedFile;
  const int fd = file.get();
  const uint64_t run_start = product_run_start(c);
  std::set<std::string> directories = {""};
  uint64_t position = run_start;
  for (uint32_t i = 0; i < product_run_count(c); ++i) {
    uint8_t header[fmt::kSectionHeaderSize];
    if (!read_at(fd, position, header, sizeof header)) return kShortRead;
    if (std::memcmp(header, fmt::kSectionMagic, fmt::kSectionMagicSize) != 0) return kCorrupted;
    const uint16_t type = fmt::get_u16(header + fmt::section::kType);
    const uint64_t body = position + sizeof header;
    ResultCode result = kSuccess;
    switch (type) {
      case fmt::kDirectoryRecord:
        result = read_directory(fd, body, directories);
        break;
      case fmt::kMember76:
      case fmt::kMemberExtended:
      case fmt::kMember84:
      case fmt::kMember84Replace:
        result = read_member(fd, body, type, directories, footprint);
        break;
      case fmt::kProductRecordType:
      case fmt::kPassedOver4:
      case fmt::kPassedOver5:
      case fmt::kPassedOver6:
        break;
      default:
        return kCorrupted;
    }
    if (result != kSuccess) return result;
    position = run_start + fmt::get_u32(header + fmt::section::kEnd);
  }
  footprint.directories = directories.size();
  return kSuccess;
}

uint64_t space_on_disk(const UnpackedFootprint& footprint, uint64_t block_size) {
  const uint64_t unit = block_size == 0 ? 1 : block_size;
  uint64_t total = 0;
  for (uint32_t size : footprint.file_sizes) {
    const uint64_t blocks = size / unit + (size % unit != 0 ? 1 : 0);
    total = add_saturating(total, blocks * unit);
  }
  // A directory holds at least one block of entries.
  const uint64_t directory_bytes = block_size == 0 ? 0 : block_size;
  if (directory_bytes != 0 && footprint.directories > std::numeric_limits<uint64_t>::max() / directory_bytes) {
    return std::numeric_limits<uint64_t>::max();
  }
  return add_saturating(total, footprint.directories * directory_bytes);
}

}  // namespace kavel
