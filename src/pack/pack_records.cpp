// Byte encoders of the packed data's records (see pack_records.h).
#include "pack/pack_records.h"

#include <algorithm>
#include <cstring>

#include "container/format.h"

namespace kavel::pack {

namespace fmt = kavel::format;

namespace {

// At most field_size - 1 bytes are copied into the zeroed field, so the last byte stays NUL. A
// longer text is cut without an error.
void put_text(uint8_t* field, size_t field_size, const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), field_size - 1));
}

// Writes a two-byte length from put_u16, then the text without a NUL. An empty text becomes the
// one-byte absent mark, whose stored length is 1.
void append_counted(Bytes& out, const std::string& text) {
  const std::string stored = text.empty() ? std::string(1, fmt::kAbsentMark) : text;
  uint8_t length[2];
  fmt::put_u16(length, uint16_t(stored.size()));
  out.insert(out.end(), length, length + 2);
  out.insert(out.end(), stored.begin(), stored.end());
}

}  // namespace

// The header is zeroed, then filled with the section magic, end offset and type. The end can be
// rewritten in place with patch_section_end once the section's size is known.
Bytes encode_section_header(uint16_t record_type, uint32_t section_end) {
  Bytes header(fmt::kSectionHeaderSize, 0);
  std::memcpy(header.data(), fmt::kSectionMagic, fmt::kSectionMagicSize);
  fmt::put_u32(&header[fmt::section::kEnd], section_end);
  fmt::put_u16(&header[fmt::section::kType], record_type);
  return header;
}

void patch_section_end(uint8_t* header, uint32_t section_end) {
  fmt::put_u32(header + fmt::section::kEnd, section_end);
}

// The name length counts the trailing NUL. A 5-byte name stores 6, and the record is 16 + 6 bytes
// long.
Bytes encode_directory_record(const std::string& stored_name) {
  Bytes record(fmt::kDirectoryHeaderSize, 0);
  fmt::put_u16(&record[fmt::kDirectoryNameLength], uint16_t(stored_name.size() + 1));
  record.insert(record.end(), stored_name.begin(), stored_name.end());
  record.push_back(0);
  return record;
}

// The name follows the header unterminated, and its length counts no NUL. Stored size and method
// can be rewritten later through patch_member_header.
Bytes encode_member_header(const MemberHeaderFields& fields) {
  Bytes header(fmt::kMemberHeader76, 0);
  // Only permission bits survive the mask. Mode 0100755 keeps 0755, which ORs 0x01ED0000 into the
  // attributes.
  fmt::put_u32(&header[fmt::member::kStoredSize], fields.stored_size);
  // The mode rides in the high half of the attributes, which readers of the
  // plain format never interpret; the low half keeps the ordinary value.
  fmt::put_u32(&header[fmt::member::kAttributes],
               fmt::kPlainAttributes | ((fields.mode & 0777u) << 16));
  put_text(&header[fmt::member::kDate], fmt::member::kDateSize, fields.time.date);
  put_text(&header[fmt::member::kTime], fmt::member::kTimeSize, fields.time.time);
  fmt::put_u16(&header[fmt::member::kNameLength], uint16_t(fields.stored_name.size()));
  header[fmt::member::kMethod] = fields.method;
  header.insert(header.end(), fields.stored_name.begin(), fields.stored_name.end());
  return header;
}

void patch_member_header(uint8_t* header, uint32_t stored_size, uint8_t method) {
  fmt::put_u32(header + fmt::member::kStoredSize, stored_size);
  header[fmt::member::kMethod] = method;
}

// put_text cuts overlong texts. The option checks keep id and description within their fields
// before this point.
Bytes encode_product_record(const std::string& id, const std::string& description) {
  Bytes record(fmt::kProductRecordSize, 0);
  put_text(&record[fmt::kProductIdOffset], fmt::kProductIdField, id);
  put_text(&record[fmt::kProductDescriptionOffset], fmt::kProductDescriptionField, description);
  return record;
}

// Arguments are dropped when there is no name, so a record never carries arguments without a
// program. Both texts are then written as the absent mark.
Bytes encode_setup_record(const std::string& name, const std::string& arguments) {
  Bytes body(2, 0);  // u16 reserved
  append_counted(body, name);
  append_counted(body, name.empty() ? std::string() : arguments);
  return body;
}

// Version and record length come from the format constants. The digest area is left zero, to be
// patched once the digest is known.
Bytes encode_locator(const LocatorFields& fields) {
  Bytes record(fmt::kLocatorSize, 0);
  std::memcpy(record.data(), fmt::kLocatorMagic, fmt::kLocatorMagicSize);
  fmt::put_u16(&record[fmt::locator::kVersion], uint16_t(fmt::kFormatVersion));
  fmt::put_u16(&record[fmt::locator::kRecordLength], uint16_t(fmt::kLocatorSize));
  fmt::put_u32(&record[fmt::locator::kFileLength], fields.file_length);
  fmt::put_u32(&record[fmt::locator::kRunStart], fields.run_start);
  fmt::put_u16(&record[fmt::locator::kRunCount], fields.run_count);
  fmt::put_u32(&record[fmt::locator::kRunSize], fields.run_size);
  fmt::put_u32(&record[fmt::locator::kProductRecord], fields.product_record);
  fmt::put_u32(&record[fmt::locator::kSetupRecord], fields.setup_record);
  return record;
}

}  // namespace kavel::pack
