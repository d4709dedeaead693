// The section dispatcher. See section_dispatch.h.
#include "engine/section_dispatch.h"

#include <cstring>

#include "engine/directory_record.h"
#include "engine/member_extraction.h"

namespace kavel {

namespace {

// Copies exactly the fixed-size product record body into the Container, giving 5011 when fewer
// bytes arrive; the dispatcher's seek afterwards does not depend on how much was read.
ResultCode read_product_record_body(Container& c) {
  const size_t size = format::kProductRecordSize;
  return read_up_to(c.packed_file.get(), c.product_record, size) == size ? kSuccess : kShortRead;
}

// Both 84-byte-header member types use the same header layout and differ only in the replace flag
// passed to extract_member. The passed-over types read nothing, so the dispatcher's seek alone
// skips their bodies.
ResultCode handle_section(Container& c, Engine& engine, uint16_t type) {
  switch (type) {
    case format::kDirectoryRecord:
      return extract_directory_record(c, engine);
    case format::kMember76:
      return extract_member(c, engine, format::kMemberHeader76, false);
    case format::kMember84:
      return extract_member(c, engine, format::kMemberHeader84, false);
    case format::kMember84Replace:
      return extract_member(c, engine, format::kMemberHeader84, true);
    case format::kMemberExtended:
      return extract_extended_member(c, engine);
    case format::kProductRecordType:
      return read_product_record_body(c);
    case format::kPassedOver4:
    case format::kPassedOver5:
    case format::kPassedOver6:
      return kSuccess;
    default:
      return kCorrupted;  // no handler, type 14 included
  }
}

}  // namespace

ResultCode dispatch_section(Container& c, Engine& engine) {
  uint8_t header[format::kSectionHeaderSize];
  const int fd = c.packed_file.get();
  // A header cut short fails before the magic is looked at.
  if (read_up_to(fd, header, sizeof header) != sizeof header) return kShortRead;
  if (std::memcmp(header, format::kSectionMagic, format::kSectionMagicSize) != 0) return kCorrupted;
  // The end field is relative to the run start, and is widened to 64 bits before the addition so
  // that the sum cannot wrap.
  const uint16_t type = format::get_u16(header + format::section::kType);
  const uint32_t end = format::get_u32(header + format::section::kEnd);
  // The handler's result is returned as is, but the seek below still runs on failure.
  ResultCode result = handle_section(c, engine, type);
  // The next section lies at run start + section end, however much of this
  // one the handler read.
  seek_to(fd, uint64_t(c.run_start) + end);
  return result;
}

}  // namespace kavel
