// Member entries. See member_header.h.
#include "container/member_header.h"

#include <cstring>

namespace kavel {

MemberLayout member_layout(uint16_t record_type) {
  switch (record_type) {
    case format::kMemberExtended:
      return {format::kMemberHeader100, format::kExtendedShift, format::kExtendedNameBuffer};
    case format::kMember76:
      return {format::kMemberHeader76, 0, format::kMemberNameBuffer};
    default:
      return {format::kMemberHeader84, 0, format::kMemberNameBuffer};
  }
}

ResultCode read_member_entry(const Section& section, const MemberLayout& layout, MemberEntry& entry) {
  namespace m = format::member;
  const uint8_t* header = section.body();
  const size_t available = section.body_size();
  const size_t shift = layout.shift;
  if (available < layout.header_size) return kShortRead;
  entry.stored_size = format::get_u32(header + shift + m::kStoredSize);
  entry.attributes = format::get_u32(header + shift + m::kAttributes);
  std::memcpy(entry.date, header + shift + m::kDate, m::kDateSize);
  std::memcpy(entry.time, header + shift + m::kTime, m::kTimeSize);
  entry.method = header[shift + m::kMethod];
  const int name_length = format::get_i16(header + shift + m::kNameLength);
  // A length the name buffer cannot hold is damage, never a reason to read
  // past the buffer.
  if (name_length < 0 || size_t(name_length) >= layout.name_buffer) return kShortRead;
  const size_t data_start = layout.header_size + size_t(name_length);
  if (available < data_start) return kShortRead;
  // The name ends at its length or at a NUL inside it.
  const char* name = reinterpret_cast<const char*>(header + layout.header_size);
  entry.name.assign(name, strnlen(name, size_t(name_length)));
  entry.data_offset = section.body_offset(data_start);
  entry.announced = available >= data_start + 4 ? format::get_u32(header + data_start) : 0;
  return kSuccess;
}

}  // namespace kavel
