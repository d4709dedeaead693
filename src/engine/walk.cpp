// The walk over a product run. See walk.h.
#include "engine/walk.h"

#include <string>

#include "container/section_reader.h"
#include "engine/directory_record.h"
#include "engine/member_extraction.h"

namespace kavel {

namespace {

ResultCode read_product_record_body(Container& c) {
  const size_t size = format::kProductRecordSize;
  return read_up_to(c.packed_file.get(), c.product_record, size) == size ? kSuccess : kShortRead;
}

ResultCode handle_section(Container& c, Engine& engine, uint16_t type) {
  switch (type) {
    case format::kDirectoryRecord:
      return extract_directory_record(c, engine);
    case format::kMember76:
    case format::kMember84:
    case format::kMember84Replace:
    case format::kMemberExtended:
      return extract_member(c, engine, type);
    case format::kProductRecordType:
      return read_product_record_body(c) == kSuccess
                 ? kSuccess
                 : note_problem(engine, kShortRead, "a product record", "is cut short");
    case format::kPassedOver4:
    case format::kPassedOver5:
    case format::kPassedOver6:
      return kSuccess;
    default:
      return note_problem(engine, kCorrupted, "a section", "has the unknown record type " + std::to_string(type));
  }
}

}  // namespace

ResultCode walk_product_run(Engine& engine, Container& c) {
  const uint16_t count = product_run_count(c);
  if (count == 0) return kNoSections;
  engine.remaining_sections = count;
  const ResultCode result = walk_section_run(c, product_run_start(c), count, [&](const Section& section) -> ResultCode {
    const ResultCode handled = handle_section(c, engine, section.type);
    --engine.remaining_sections;
    return handled;
  });
  if (result == kShortRead) note_problem(engine, result, "a section", "is cut short");
  if (result == kCorrupted) note_problem(engine, result, "a section", "is damaged: no section magic, or it ends outside the file");
  return result;
}

}  // namespace kavel
