// Product record and setup-program lookup. See product_record.h.
#include "container/product_record.h"

#include <cstring>

#include "container/validation.h"
#include "engine/section_dispatch.h"

namespace kavel {

namespace {

// Copies a text field that should hold a NUL but may not: never more than
// the field, always terminated.
void copy_text_field(char* out, const uint8_t* field, size_t field_size) {
  size_t length = strnlen(reinterpret_cast<const char*>(field), field_size);
  std::memcpy(out, field, length);
  out[length] = '\0';
}

ResultCode read_product_section(Container& c) {
  const uint32_t offset = product_record_offset(c);
  if (offset == 0) return kNoProductRecord;
  c.run_start = offset;
  if (seek_to(c.packed_file.get(), offset) != 0) return kShortRead;
  // The record is read through the general dispatcher by an engine that has
  // no destination and no removal directory: should another kind of section
  // lie here, its handler creates and deletes nothing.
  Engine idle;
  idle.announce = nullptr;
  ResultCode result = dispatch_section(c, idle);
  if (result != kSuccess) return result;
  static_assert(sizeof(Container::product_id) > format::kProductIdField);
  static_assert(sizeof(Container::product_description) > format::kProductDescriptionField);
  copy_text_field(c.product_id, c.product_record + format::kProductIdOffset, format::kProductIdField);
  copy_text_field(c.product_description, c.product_record + format::kProductDescriptionOffset,
                  format::kProductDescriptionField);
  return kSuccess;
}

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

ResultCode read_product_record(Container& c, const char* path) {
  ResultCode result = open_packed_file(c, path);
  if (result == kSuccess) result = validate_packed_file(c);
  if (result == kSuccess) result = read_product_section(c);
  close_packed_file(c);
  return result;
}

ResultCode find_setup_program(const Container& c, const char* path, SetupProgram& setup) {
  UniqueFd fd = open_for_reading(path);
  if (!fd.valid()) return kCannotOpenPackedFile;
  return read_setup_record(fd.get(), setup_record_offset(c), setup);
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
