// A small reader of packed files, written apart from the packer so that the
// tests check the packer's bytes against the format rather than against its
// own code. It keeps the offsets as plain numbers on purpose.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kavel::testing {

// Reads four bytes as little-endian. Each char is cast to uint8_t first, so a byte such as 0xFF
// does not sign-extend into the upper bits: bytes 01 02 00 00 give 0x201 = 513. There is no bounds
// check; the caller must ensure at + 4 <= b.size().
inline uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
// The same as le32 for two bytes, e.g. bytes 34 12 give 0x1234.
inline uint16_t le16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct ParsedSection {
  size_t offset = 0;     // of its header
  // Counted from the run start, not from this header (see parse_packed_file).
  uint32_t end = 0;      // the header's section end field
  uint16_t type = 0;
  std::string name;      // directory or member name, as stored
  // Members only:
  uint32_t stored_size = 0;
  uint32_t attributes = 0;
  std::string date, time;
  uint8_t method = 0;
  // substr clamps at the end of the file, so a truncated member yields fewer bytes than
  // stored_size; member_content reports that through its error.
  std::string data;      // the bytes after the name, stored_size of them
};

struct ParsedPackedFile {
  bool ok = false;
  std::string problem;
  size_t locator_offset = 0;
  int16_t version = 0;
  uint16_t record_length = 0;
  uint32_t file_length = 0, run_start = 0, run_size = 0, product_offset = 0, setup_offset = 0;
  uint16_t run_count = 0;
  std::string digest;
  std::vector<ParsedSection> sections;
  std::string product_id, product_description;
  std::string setup_name, setup_arguments;  // as stored (0x01 = absent)
};

// Takes a fixed-width field and cuts it at its first NUL. A field with no NUL comes back whole at
// its full width, e.g. nine bytes for the id.
inline std::string c_text(const std::string& b, size_t at, size_t field) {
  std::string text = b.substr(at, field);
  return text.substr(0, text.find('\0'));
}

// Finds the first locator magic and reads its fields at fixed offsets. It then walks run_count
// sections from run_start, each located through the previous one's end, and finally the product
// and setup records when their offsets are non-zero. It stops at the first problem, leaving ok
// false, problem set and the sections read so far.
inline ParsedPackedFile parse_packed_file(const std::string& b) {
  ParsedPackedFile p;
  p.locator_offset = b.find(std::string("!~K~V~X", 7));
  // The whole 72-byte record must lie inside the file before any field is read.
  if (p.locator_offset == std::string::npos || p.locator_offset + 72 > b.size()) {
    p.problem = "no locator record";
    return p;
  }
  const size_t l = p.locator_offset;
  p.version = int16_t(le16(b, l + 8));
  p.record_length = le16(b, l + 10);
  p.file_length = le32(b, l + 12);
  p.digest = b.substr(l + 16, 16);
  p.run_start = le32(b, l + 40);
  p.run_count = le16(b, l + 44);
  p.run_size = le32(b, l + 48);
  p.product_offset = le32(b, l + 52);
  p.setup_offset = le32(b, l + 64);
  for (uint16_t i = 0; i < p.run_count; ++i) {
    const size_t at = i == 0 ? p.run_start : p.run_start + p.sections.back().end;
    // The 20-byte header is checked for room before its magic is compared.
    if (at + 20 > b.size() || b.compare(at, 8, "!~K~V~T~") != 0) {
      p.problem = "section " + std::to_string(i) + " lacks its magic";
      return p;
    }
    ParsedSection s;
    s.offset = at;
    s.end = le32(b, at + 12);
    s.type = le16(b, at + 16);
    const size_t body = at + 20;
    if (s.type == 1) {
      // A directory's stored length includes its NUL, which must be the last byte and is dropped
      // from the name.
      const uint16_t length = le16(b, body + 14);
      s.name = b.substr(body + 16, length);
      if (s.name.empty() || s.name.back() != '\0') {
        p.problem = "directory name without its NUL";
        return p;
      }
      s.name.pop_back();
    } else if (s.type == 2) {
      s.stored_size = le32(b, body + 8);
      s.attributes = le32(b, body + 28);
      s.date = c_text(b, body + 32, 11);
      s.time = c_text(b, body + 43, 29);
      const uint16_t length = le16(b, body + 72);
      s.method = uint8_t(b[body + 74]);
      s.name = b.substr(body + 76, length);
      s.data = b.substr(body + 76 + length, s.stored_size);
    } else {
      p.problem = "unexpected record type " + std::to_string(s.type);
      return p;
    }
    p.sections.push_back(s);
  }
  // An offset of 0 means the file has no such record, leaving the strings empty.
  if (p.product_offset != 0) {
    const size_t body = p.product_offset + 20;
    p.product_id = c_text(b, body + 4, 9);
    p.product_description = c_text(b, body + 46, 51);
  }
  if (p.setup_offset != 0) {
    // The setup name and its arguments are each a 16-bit length followed by that many bytes, back
    // to back.
    size_t at = p.setup_offset + 22;
    const uint16_t name_length = le16(b, at);
    p.setup_name = b.substr(at + 2, name_length);
    at += 2 + name_length;
    const uint16_t arguments_length = le16(b, at);
    p.setup_arguments = b.substr(at + 2, arguments_length);
  }
  p.ok = true;
  return p;
}

// The file bytes a member carries: its data when stored, the inflated
// member stream when compressed. `error` says what is wrong with a stream.
inline std::string member_content(const ParsedSection& s, std::string* error = nullptr) {
  // A compressed member is a 4-byte uncompressed size, a raw deflate stream and a 4-byte CRC-32,
  // so it needs at least 8 bytes. Stored members are returned unchanged.
  if (s.method == 0) return s.data;
  if (s.data.size() < 8) {
    if (error) *error = "stream too short";
    return {};
  }
  const uint32_t expected = le32(s.data, 0);
  // The output is sized to the declared length, and a single Z_FINISH call must end the stream in
  // it; a stream that needs more room does not return Z_STREAM_END. windowBits -15 selects raw
  // deflate with no zlib header.
  std::string out(expected, '\0');
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data.data() + 4));
  z.avail_in = uInt(s.data.size() - 4);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int status = inflate(&z, Z_FINISH);
  // total_in counts only deflate bytes, so adding the 4-byte prefix gives the offset of the CRC.
  // That CRC must be the last 4 bytes: for 8 + n bytes of data, n deflate bytes leave consumed + 4
  // equal to the size.
  const size_t consumed = 4 + z.total_in;
  inflateEnd(&z);
  if (status != Z_STREAM_END) {
    if (error) *error = "deflate data does not end where the size says";
  } else if (consumed + 4 != s.data.size()) {
    if (error) *error = "stream length differs from the stored size";
  } else if (le32(s.data, consumed) != uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data()), uInt(out.size())))) {
    if (error) *error = "CRC-32 mismatch";
  }
  // The inflated bytes are returned even when error was set, so a test can report both the content
  // and the problem.
  return out;
}

}  // namespace kavel::testing
