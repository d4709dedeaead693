// A file member's data as the walk meets it (its entry is parsed by
// container/member_header.h), copied or decompressed in chunks of the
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
#include "container/member_header.h"
#include "engine/engine.h"
#include "engine/member_decoders.h"

namespace kavel {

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
