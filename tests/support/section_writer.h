// Hand-built packed files for tests: a locator record, sections of any type
// with any field values, member entry headers, names and member streams, so
// a test can make what a packer never writes (damaged headers, odd names,
// section ends that skip or overlap, record types without a handler).
//
// The pieces are plain byte vectors; SectionWriter lays them out as stub,
// locator record, product run, product record and setup-program record, fills
// the locator's offsets and counts and, unless told not to, its digest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavel::test {

using Bytes = std::vector<uint8_t>;

// A member entry: header fields, name and the data that follows the name.
struct MemberSpec {
  uint16_t type = 2;                     // 2, 3, 10 or 16 (sets the header size)
  std::string name = ".\\FILE.TXT";
  Bytes data;                            // stored bytes or a member stream
  std::optional<uint32_t> stored_size;   // default: data.size()
  uint8_t method = 0;                    // 0 stored, 1 compressed
  std::string date = "06/15/2001";
  std::string time = "12:34.56";
  uint32_t attributes = 0x20;
  std::optional<int16_t> name_length;    // default: name.size()
};

// A stored member (method 0) and a compressed one (method 1) of `content`.
MemberSpec stored_member(const std::string& name, const Bytes& content);
MemberSpec stored_member(const std::string& name, const std::string& content);
MemberSpec compressed_member(const std::string& name, const std::string& content);

// Section header (20 bytes) followed by `body`.
Bytes section(uint16_t type, const Bytes& body, uint32_t section_end, uint32_t reserved = 0);

// Member entry header, name and data of a file member (the section body).
Bytes member_body(const MemberSpec& member);

// A member stream of `content`: u32 size, raw deflate data, u32 CRC-32.
Bytes member_stream(const std::string& content);
Bytes member_stream(const Bytes& content);

// Body of a directory record; the stored name length counts the NUL unless
// `name_length` says otherwise.
Bytes directory_body(const std::string& name, std::optional<int16_t> name_length = std::nullopt);

// Body of a product record (262 bytes). The texts are cut to their fields
// (9 and 51 bytes) without a NUL when they fill them.
Bytes product_body(const std::string& id, const std::string& description);

// A whole setup-program record, section header included. An empty name or
// arguments text is stored as the absent mark.
Bytes setup_record(const std::string& name, const std::string& arguments);

class SectionWriter {
 public:
  // Bytes in front of the locator record (the stub's place).
  Bytes stub = Bytes(64, 'S');
  // Bytes between the locator record and the product run.
  Bytes gap;

  // Locator fields; those left empty are filled by build().
  int16_t version = 2;
  std::optional<uint32_t> run_start, run_size, product_offset, setup_offset;
  std::optional<uint16_t> run_count;
  bool zero_digest = false;  // store 16 zero bytes instead of the digest

  // Appends a section to the product run, its section end counted from the
  // run start up to its own end (or `section_end` when given).
  void add(uint16_t type, const Bytes& body, std::optional<uint32_t> section_end = std::nullopt);
  void add_member(const MemberSpec& member);
  void add_directory(const std::string& name);
  // Appends bytes to the product run as they are (no header, not counted).
  void add_raw(const Bytes& bytes);

  // A product record section and a setup-program record behind the run.
  void set_product(const std::string& id, const std::string& description);
  void set_setup(const std::string& name, const std::string& arguments);
  // Bytes after everything else.
  Bytes trailer;

  // Lays the file out: stub, locator record, gap, product run, product
  // record, setup-program record, trailer.
  Bytes build();
  // Builds and writes the file; returns its bytes.
  Bytes write(const std::string& path);

  uint32_t locator_offset() const { return uint32_t(stub.size()); }

 private:
  Bytes run_;
  uint16_t sections_ = 0;
  std::optional<Bytes> product_;
  std::optional<Bytes> setup_;
};

// Writes bytes to a file, replacing it.
void write_file(const std::string& path, const Bytes& bytes);
// Reads a whole file (empty when it cannot be read).
Bytes read_file(const std::string& path);

}  // namespace kavel::test
