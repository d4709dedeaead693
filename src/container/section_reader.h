// The one reader of section runs. A run is a sequence of sections, each a
// 20-byte header (magic, section end, record type) and a body; the header's
// section end counts from the run's first section, so the next section lies
// at run start + section end, however much of the body a handler read.
//
// Packed data is outside input, so the framing is checked before a section
// is handed on: a header that lacks the magic, or whose section end does not
// lie behind its own header and within the file, is damage (5106). Every
// section therefore moves the walk forward, and no run count can make a
// walk revisit a section or leave the file.
#pragma once

#include <cstdint>
#include <functional>

#include "container/container.h"

namespace kavel {

// The most of a section that any record needs in front of its data: the
// header, the longest member entry with its name, and a member stream's size
// field. A section's opening is read this much at once.
inline constexpr size_t kSectionHeadSize = format::kSectionHeaderSize + format::kMemberHeader100 +
                                           format::kMemberNameBuffer + 4;
static_assert(kSectionHeadSize >= format::kSectionHeaderSize + format::kProductRecordSize);
static_assert(kSectionHeadSize >= format::kSectionHeaderSize + format::kDirectoryHeaderSize +
                                      format::kDirectoryNameBuffer);

// One section as the walk meets it.
struct Section {
  uint64_t start = 0;  // file offset of its header
  uint64_t next = 0;   // file offset of the section behind it
  uint16_t type = 0;
  uint32_t reserved = 0;
  // The bytes from its header on, read in the same read: kSectionHeadSize,
  // fewer only where the file ends (never cut at the section end, which
  // leaves the records' own bounds to them).
  uint8_t head[kSectionHeadSize] = {};
  size_t head_size = 0;

  // The record's bytes behind the header, as far as they were read.
  const uint8_t* body() const { return head + format::kSectionHeaderSize; }
  size_t body_size() const { return head_size - format::kSectionHeaderSize; }
  // The file offset of the record's byte `offset` behind the header.
  uint64_t body_offset(size_t offset) const { return start + format::kSectionHeaderSize + offset; }
};

// Reads the header at file offset `start` of a run that begins at
// `run_start`, with the section's head, in one read that leaves the file
// position alone. Returns 5000, 5011 when the header cannot be read whole,
// 5106 when it lacks the magic or its section end is out of bounds.
ResultCode read_section_header(Container& c, uint32_t run_start, uint64_t start, Section& section);

// Called for each section, with the file positioned behind its header for
// records read from the file; its result ends the walk unless it is 5000.
using SectionHandler = std::function<ResultCode(const Section&)>;

// Walks `count` sections from `run_start`: reads and checks each header,
// hands the section to `handle`, and moves on to the next section whatever
// the handler read. Stops at the first result other than 5000 and returns
// it; 5000 when every section passed. The Container's run start is set for
// the handlers.
ResultCode walk_section_run(Container& c, uint32_t run_start, uint32_t count, const SectionHandler& handle);

}  // namespace kavel
