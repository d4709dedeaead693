// A file member as the walk meets it: its entry header and name, taken from
// the section's head, and its data, copied or decompressed in chunks of the
// chunk size into whatever the mode wants (an output file, or nothing when
// only checking). The CRC-32 of the data is taken on the way. Compressed
// members within the whole-member bound are read in one read and decoded in
// one call; larger ones stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "container/container.h"
#include "container/section_reader.h"
#include "engine/engine.h"
#include "engine/member_decoders.h"

namespace kavel {

// How a record type lays its member entry out.
struct MemberLayout {
  size_t header_size = 0;  // 76, 84 or 100
  size_t shift = 0;        // 24 for the 100-byte header, whose fields lie further on
  size_t name_buffer = 0;  // 260, or 256 for the 100-byte header; the NUL included
};
MemberLayout member_layout(uint16_t record_type);

// The fields of a member entry header the engine uses.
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

// Receives each piece of a member's data; returns 0 or an errno.
using DataSink = std::function<int(const uint8_t* data, size_t size)>;

// How the copy of a member's data ended.
struct CopyOutcome {
  ResultCode result = kSuccess;  // 5010 for a failed write, 5109 for a cancel
  uint32_t written = 0;          // counts the stored size once a stream is complete
  uint64_t produced = 0;         // bytes handed to the sink
  uint32_t crc = 0;              // CRC-32 of those bytes
  bool damaged = false;          // the member stream failed its checks
  int write_error = 0;           // the sink's errno, when it failed
  // The data is whole: every byte the entry announces, checked.
  bool complete(const MemberEntry& entry) const { return !damaged && written == entry.stored_size; }
};

// Copies (method 0) or decompresses (method 1) the member's data into
// `sink`, reporting progress and watching for a cancel; an unknown method
// copies nothing. A compressed member is read to the end of its deflate
// data, so that its size and CRC-32 are checked. With a `job` the data
// comes from the engine's decoders, else it is read and decoded here.
CopyOutcome copy_member_data(Container& c, Engine& engine, const MemberEntry& entry, const DataSink& sink,
                             DecodeJob* job = nullptr);

}  // namespace kavel
