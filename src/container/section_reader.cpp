// The section reader. See section_reader.h.
#include "container/section_reader.h"

#include <cstring>

namespace kavel {

ResultCode read_section_header(Container& c, uint32_t run_start, uint64_t start, Section& section) {
  const int fd = c.packed_file.get();
  const uint8_t* header = section.head;
  const uint64_t left = start < c.file_size ? c.file_size - start : 0;
  const size_t wanted = left < kSectionHeadSize ? size_t(left) : kSectionHeadSize;
  section.head_size = read_at(fd, start, section.head, wanted);
  if (section.head_size < format::kSectionHeaderSize) return kShortRead;
  if (std::memcmp(header, format::kSectionMagic, format::kSectionMagicSize) != 0) return kCorrupted;
  section.start = start;
  section.type = format::get_u16(header + format::section::kType);
  section.reserved = format::get_u32(header + format::section::kReserved);
  section.next = uint64_t(run_start) + format::get_u32(header + format::section::kEnd);
  // A section holds at least its header and ends within the file: a walk
  // can only go forward, and only as far as the file goes.
  if (section.next < start + format::kSectionHeaderSize || section.next > c.file_size) return kCorrupted;
  return kSuccess;
}

ResultCode walk_section_run(Container& c, uint32_t run_start, uint32_t count, const SectionHandler& handle) {
  c.run_start = run_start;
  uint64_t position = run_start;
  for (uint32_t i = 0; i < count; ++i) {
    Section section;
    ResultCode result = read_section_header(c, run_start, position, section);
    if (result != kSuccess) return result;
    seek_to(c.packed_file.get(), section.body_offset(0));
    result = handle(section);
    position = section.next;
    if (result != kSuccess) return result;
  }
  return kSuccess;
}

}  // namespace kavel
