// Encoders for the records a packed file is made of: section headers,
// directory records, member entry headers, the product record, the
// setup-program record and the locator record. Each returns the exact bytes
// the reader expects; layouts and offsets come from container/format.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavel::pack {

using Bytes = std::vector<uint8_t>;

// The date and time texts of a member entry header ("MM/DD/YYYY",
// "HH:MM.SS"), already in local time with even seconds.
struct MemberTime {
  std::string date;
  std::string time;
};

// What a member entry header says about one file.
struct MemberHeaderFields {
  std::string stored_name;  // ".\SUB\FILE", at most 259 bytes
  uint32_t stored_size = 0; // data bytes (method 0) or member stream length (method 1)
  uint32_t mode = 0;        // permission bits; only 0777 is kept
  MemberTime time;
  uint8_t method = 0;       // format::kStored or format::kDeflated
};

// The 20-byte section header. `section_end` counts from the run start.
Bytes encode_section_header(uint16_t record_type, uint32_t section_end);

// Writes `section_end` into an already encoded section header.
void patch_section_end(uint8_t* header, uint32_t section_end);

// The body of a directory record (type 1): 16-byte header, name, NUL.
Bytes encode_directory_record(const std::string& stored_name);

// The 76-byte member entry header of record type 2 followed by the name.
Bytes encode_member_header(const MemberHeaderFields& fields);

// Writes the stored size and storage method into an encoded member header.
void patch_member_header(uint8_t* header, uint32_t stored_size, uint8_t method);

// The 262-byte product record (type 9 body). Id and description must fit
// their fields (8 and 50 bytes).
Bytes encode_product_record(const std::string& id, const std::string& description);

// The setup-program record's body behind its section header: u16 reserved,
// counted name, counted arguments. An empty name or empty arguments are
// written as the absent mark, since a counted text of length 0 does not read.
Bytes encode_setup_record(const std::string& name, const std::string& arguments);

// Where the parts of the packed data lie, as the locator record tells it.
struct LocatorFields {
  uint32_t file_length = 0;
  uint32_t run_start = 0;
  uint16_t run_count = 0;
  uint32_t run_size = 0;
  uint32_t product_record = 0;
  uint32_t setup_record = 0;
};

// The 72-byte locator record with a zero digest.
Bytes encode_locator(const LocatorFields& fields);

}  // namespace kavel::pack
