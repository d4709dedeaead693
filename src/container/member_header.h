// A member entry as a section's head holds it: the entry header, the name
// and, for a compressed member, the size field that opens its stream. The
// engine, and the walk that sizes the destination, read members through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "container/format.h"
#include "container/result_code.h"
#include "container/section_reader.h"

namespace kavel {

// How a record type lays its member entry out.
struct MemberLayout {
  size_t header_size = 0;  // 76, 84 or 100
  size_t shift = 0;        // 24 for the 100-byte header, whose fields lie further on
  size_t name_buffer = 0;  // 260, or 256 for the 100-byte header; the NUL included
};
MemberLayout member_layout(uint16_t record_type);

// The fields of a member entry header that its readers use.
struct MemberEntry {
  uint32_t stored_size = 0;
  uint32_t attributes = 0;
  char date[format::member::kDateSize + 1] = {};
  char time[format::member::kTimeSize + 1] = {};
  uint8_t method = 0;
  std::string name;        // as stored
  uint64_t data_offset = 0;  // file offset of the member's data, behind the name
  // A compressed member's size field, the first 4 bytes of its data; 0 when
  // the file ends inside it.
  uint32_t announced = 0;
};

// Takes the entry header and the name from the section's head. Returns
// 5000, or 5011 when either is cut short or the name length is negative or
// too long for the layout's name buffer.
ResultCode read_member_entry(const Section& section, const MemberLayout& layout, MemberEntry& entry);

}  // namespace kavel
