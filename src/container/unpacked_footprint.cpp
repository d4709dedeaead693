// The footprint walk. See unpacked_footprint.h.
#include "container/unpacked_footprint.h"

#include "container/member_header.h"
#include "container/section_reader.h"

#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace kavel {

namespace fmt = kavel::format;

namespace {

// Takes `size` bytes of the section's head, `offset` bytes behind its
// header, moving the offset on; false where the file ended before them (the
// head is cut short only there).
bool take(const Section& section, size_t& offset, void* out, size_t size) {
  if (offset > section.body_size() || size > section.body_size() - offset) return false;
  std::memcpy(out, section.body() + offset, size);
  offset += size;
  return true;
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

// The body of a directory record, from the section's head.
ResultCode read_directory(const Section& section, std::set<std::string>& directories) {
  size_t at = 0;
  uint8_t header[fmt::kDirectoryHeaderSize];
  if (!take(section, at, header, sizeof header)) return kShortRead;
  const int16_t length = fmt::get_i16(header + fmt::kDirectoryNameLength);
  if (length <= 0 || size_t(length) > fmt::kDirectoryNameBuffer) return kShortRead;
  std::string name(size_t(length), '\0');
  if (!take(section, at, name.data(), name.size())) return kShortRead;
  const std::string key = directory_key(name);
  add_parents(directories, key);
  directories.insert(key);
  return kSuccess;
}

// A member entry's name and its file's size: the stored size, or for a
// compressed member the size field that opens its stream.
ResultCode read_member(const Section& section, std::set<std::string>& directories, UnpackedFootprint& footprint) {
  MemberEntry entry;
  const ResultCode result = read_member_entry(section, member_layout(section.type), entry);
  if (result != kSuccess) return result;
  const bool compressed = entry.method == fmt::kDeflated;
  // The size field must be there, not taken as 0 where the file ends.
  if (compressed && section.body_size() < entry.data_offset - section.body_offset(0) + 4) return kShortRead;
  add_parents(directories, directory_key(entry.name));
  footprint.file_sizes.push_back(compressed ? entry.announced : entry.stored_size);
  return kSuccess;
}

uint64_t add_saturating(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

ResultCode read_unpacked_footprint(const char* path, UnpackedFootprint& footprint) {
  footprint = {};
  Container c;
  ResultCode result = open_packed_file(c, path);
  if (result != kSuccess) return result;
  std::set<std::string> directories = {""};
  result = walk_section_run(c, product_run_start(c), product_run_count(c), [&](const Section& section) -> ResultCode {
    switch (section.type) {
      case fmt::kDirectoryRecord:
        return read_directory(section, directories);
      case fmt::kMember76:
      case fmt::kMemberExtended:
      case fmt::kMember84:
      case fmt::kMember84Replace:
        return read_member(section, directories, footprint);
      case fmt::kProductRecordType:
      case fmt::kPassedOver4:
      case fmt::kPassedOver5:
      case fmt::kPassedOver6:
        return kSuccess;
      default:
        return kCorrupted;
    }
  });
  if (result != kSuccess) return result;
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
