// Product record and setup-program lookup. See product_record.h.
#include "container/product_record.h"

#include <cstring>

#include "container/section_reader.h"
#include "container/validation.h"

namespace kavel {

namespace {

ResultCode read_product_record_body(Container& c) {
  const size_t size = format::kProductRecordSize;
  return read_up_to(c.packed_file.get(), c.product_record, size) == size ? kSuccess : kShortRead;
}

// Copies a text field that should hold a NUL but may not: never more than
// the field, always terminated.
void copy_text_field(char* out, const uint8_t* field, size_t field_size) {
  size_t length = strnlen(reinterpret_cast<const char*>(field), field_size);
  std::memcpy(out, field, length);
  out[length] = '\0';
}

}  // namespace

ResultCode read_product_section(Container& c) {
  const uint32_t offset = product_record_offset(c);
  if (offset == 0) return kNoProductRecord;
  // The record is a run of one section. A section of another type where the
  // locator says the product record lies is damage, like a missing magic.
  ResultCode result = walk_section_run(c, offset, 1, [&c](const Section& section) -> ResultCode {
    if (section.type != format::kProductRecordType) return kCorrupted;
    return read_product_record_body(c);
  });
  if (result != kSuccess) return result;
  static_assert(sizeof(Container::product_id) > format::kProductIdField);
  static_assert(sizeof(Container::product_description) > format::kProductDescriptionField);
  copy_text_field(c.product_id, c.product_record + format::kProductIdOffset, format::kProductIdField);
  copy_text_field(c.product_description, c.product_record + format::kProductDescriptionOffset,
                  format::kProductDescriptionField);
  return kSuccess;
}

namespace {

ResultCode read_setup_record(int fd, uint32_t offset, SetupProgram& setup) {
  if (offset == 0) return kNoSetupProgram;
  if (seek_to(fd, offset) != 0) return kShortRead;
  uint8_t header[format::kSectionHeaderSize];
  if (read_up_to(fd, header, sizeof header) != sizeof header) return kShortRead;
  if (std::memcmp(header, format::kSectionMagic, format::kSectionMagicSize) != 0) return kCorrupted;
  uint8_t reserved[2];
  if (read_up_to(fd, reserved, sizeof reserved) != sizeof reserved) return kShortRead;
  if (!read_counted_string(fd, setup.name)) return kShortRead;
  if (setup.name[0] == format::kAbsentMark) {
    setup.name.clear();
    setup.arguments.clear();
    setup.has_arguments = false;
    return kNoSetupProgram;
  }
  if (!read_counted_string(fd, setup.arguments)) return kShortRead;
  setup.has_arguments = setup.arguments[0] != format::kAbsentMark;
  if (!setup.has_arguments) setup.arguments.clear();
  return kSuccess;
}

}  // namespace

ResultCode read_product_record(Container& c) {
  if (!c.packed_file.valid()) return kCannotOpenPackedFile;
  ResultCode result = validate_packed_file(c);
  if (result == kSuccess) result = read_product_section(c);
  return result;
}

ResultCode read_product_record(Container& c, const char* path) {
  ResultCode result = open_packed_file(c, path);
  if (result == kSuccess) result = read_product_record(c);
  return result;
}

ResultCode find_setup_program(Container& c, SetupProgram& setup) {
  if (!c.packed_file.valid()) return kCannotOpenPackedFile;
  return read_setup_record(c.packed_file.get(), setup_record_offset(c), setup);
}

bool read_counted_string(int fd, std::string& text) {
  uint8_t length_field[2];
  if (read_up_to(fd, length_field, 2) != 2) return false;
  const int length = format::get_i16(length_field);
  // Lengths that a 260-byte text buffer cannot hold are refused, as is 0.
  if (length <= 0 || length > 259) return false;
  char bytes[260];
  if (read_up_to(fd, bytes, size_t(length)) != size_t(length)) return false;
  bytes[length] = '\0';
  text.assign(bytes);
  return true;
}

}  // namespace kavel
