// Hand-built packed files. See section_writer.h.
#include "support/section_writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "container/format.h"
#include "container/md5.h"

namespace kavel::test {

namespace {

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Copies at most field_size bytes and adds no terminator; callers zero-fill fields first, so a
// shorter text ends in zeros. Date and time pass size - 1 so their last byte stays zero.
void put_text(uint8_t* field, size_t field_size, const std::string& text) {
  std::memcpy(field, text.data(), text.size() < field_size ? text.size() : field_size);
}

size_t header_size_of(uint16_t type) {
  // Any type not named here gets the kMemberHeader76 header.
  switch (type) {
    case format::kMemberExtended:
      return format::kMemberHeader100;
    case format::kMember84:
    case format::kMember84Replace:
      return format::kMemberHeader84;
    default:
      return format::kMemberHeader76;
  }
}

}  // namespace

MemberSpec stored_member(const std::string& name, const Bytes& content) {
  MemberSpec member;
  member.name = name;
  member.data = content;
  return member;
}

MemberSpec stored_member(const std::string& name, const std::string& content) {
  return stored_member(name, Bytes(content.begin(), content.end()));
}

MemberSpec compressed_member(const std::string& name, const std::string& content) {
  MemberSpec member;
  member.name = name;
  member.data = member_stream(content);
  // The data holds the whole member_stream framing, so a default stored size counts its size and
  // CRC bytes too.
  member.method = format::kDeflated;
  return member;
}

Bytes section(uint16_t type, const Bytes& body, uint32_t section_end, uint32_t reserved) {
  Bytes out(format::kSectionHeaderSize, 0);
  std::memcpy(out.data(), format::kSectionMagic, format::kSectionMagicSize);
  format::put_u32(out.data() + format::section::kReserved, reserved);
  // section_end is written as given; add measures it from the start of the run, while the product
  // and setup records measure it from their own start.
  format::put_u32(out.data() + format::section::kEnd, section_end);
  format::put_u16(out.data() + format::section::kType, type);
  append(out, body);
  return out;
}

Bytes member_body(const MemberSpec& m) {
  namespace f = format::member;
  const size_t size = header_size_of(m.type);
  // An extended header writes the same fields shifted by kExtendedShift inside its larger header.
  const size_t shift = m.type == format::kMemberExtended ? format::kExtendedShift : 0;
  Bytes out(size, 0);
  uint8_t* h = out.data() + shift;
  format::put_u32(h + f::kStoredSize, m.stored_size.value_or(uint32_t(m.data.size())));
  format::put_u32(h + f::kAttributes, m.attributes);
  put_text(h + f::kDate, f::kDateSize - 1, m.date);
  put_text(h + f::kTime, f::kTimeSize - 1, m.time);
  // Overrides can make the header disagree with the data; a negative name length such as -1 is
  // stored as 0xFFFF.
  format::put_u16(h + f::kNameLength, uint16_t(m.name_length.value_or(int16_t(m.name.size()))));
  h[f::kMethod] = m.method;
  // The name follows the header with no terminator, then the data.
  out.insert(out.end(), m.name.begin(), m.name.end());
  append(out, m.data);
  return out;
}

Bytes member_stream(const Bytes& content) {
  z_stream z{};
  // Level 9 raw deflate: windowBits -15 writes no zlib header or trailer.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // The bound plus 16 bytes lets a single Z_FINISH call complete; any other outcome throws.
  Bytes deflated(deflateBound(&z, uLong(content.size())) + 16);
  z.next_in = const_cast<uint8_t*>(content.data());
  z.avail_in = uInt(content.size());
  z.next_out = deflated.data();
  z.avail_out = uInt(deflated.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  deflated.resize(z.total_out);
  deflateEnd(&z);

  // The framing is a 4-byte uncompressed size, the deflate data, then the CRC-32 of the
  // uncompressed content.
  Bytes out(4);
  format::put_u32(out.data(), uint32_t(content.size()));
  append(out, deflated);
  uint8_t crc[4];
  format::put_u32(crc, uint32_t(crc32(crc32(0L, Z_NULL, 0), content.data(), uInt(content.size()))));
  out.insert(out.end(), crc, crc + 4);
  return out;
}

Bytes member_stream(const std::string& content) { return member_stream(Bytes(content.begin(), content.end())); }

Bytes directory_body(const std::string& name, std::optional<int16_t> name_length) {
  Bytes out(format::kDirectoryHeaderSize, 0);
  // The default length counts the terminating zero, so "docs" gives 5.
  format::put_u16(out.data() + format::kDirectoryNameLength,
                  uint16_t(name_length.value_or(int16_t(name.size() + 1))));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  return out;
}

Bytes product_body(const std::string& id, const std::string& description) {
  Bytes out(format::kProductRecordSize, 0);
  put_text(out.data() + format::kProductIdOffset, format::kProductIdField, id);
  put_text(out.data() + format::kProductDescriptionOffset, format::kProductDescriptionField, description);
  return out;
}

Bytes setup_record(const std::string& name, const std::string& arguments) {
  // Two leading zero bytes, then each text as a 2-byte length and its bytes; an empty text is
  // stored as the single kAbsentMark character with length 1.
  Bytes body(2, 0);
  for (const std::string* text : {&name, &arguments}) {
    std::string stored = text->empty() ? std::string(1, format::kAbsentMark) : *text;
    uint8_t length[2];
    format::put_u16(length, uint16_t(stored.size()));
    body.insert(body.end(), length, length + 2);
    body.insert(body.end(), stored.begin(), stored.end());
  }
  return section(7, body, uint32_t(format::kSectionHeaderSize + body.size()));
}

void SectionWriter::add(uint16_t type, const Bytes& body, std::optional<uint32_t> section_end) {
  // The default end is the offset just past this section within the run; a first section with a
  // 10-byte body ends at kSectionHeaderSize + 10.
  const uint32_t end = uint32_t(run_.size() + format::kSectionHeaderSize + body.size());
  append(run_, section(type, body, section_end.value_or(end)));
  ++sections_;
}

void SectionWriter::add_member(const MemberSpec& member) { add(member.type, member_body(member)); }

void SectionWriter::add_directory(const std::string& name) {
  add(format::kDirectoryRecord, directory_body(name));
}

// Raw bytes join the run without counting as a section, so the default run count leaves them out.
void SectionWriter::add_raw(const Bytes& bytes) { append(run_, bytes); }

void SectionWriter::set_product(const std::string& id, const std::string& description) {
  const Bytes body = product_body(id, description);
  // The product and setup records are kept apart from the run and placed after it by build;
  // setting one again replaces it.
  product_ = section(format::kProductRecordType, body, uint32_t(format::kSectionHeaderSize + body.size()));
}

void SectionWriter::set_setup(const std::string& name, const std::string& arguments) {
  setup_ = setup_record(name, arguments);
}

Bytes SectionWriter::build() {
  // Layout: stub, zeroed locator slot, gap, run, product, setup, trailer. An absent product or
  // setup gets offset 0; the offsets present are absolute in the output.
  Bytes out = stub;
  const size_t locator_at = out.size();
  out.resize(out.size() + format::kLocatorSize, 0);
  append(out, gap);
  const uint32_t start = uint32_t(out.size());
  append(out, run_);
  uint32_t product_at = 0, setup_at = 0;
  if (product_) {
    product_at = uint32_t(out.size());
    append(out, *product_);
  }
  if (setup_) {
    setup_at = uint32_t(out.size());
    append(out, *setup_);
  }
  append(out, trailer);

  namespace l = format::locator;
  uint8_t* rec = out.data() + locator_at;
  std::memcpy(rec, format::kLocatorMagic, format::kLocatorMagicSize);
  format::put_u16(rec + l::kVersion, uint16_t(version));
  format::put_u16(rec + l::kRecordLength, uint16_t(format::kLocatorSize));
  // The locator is filled only after everything is appended, so the file length includes the
  // trailer.
  format::put_u32(rec + l::kFileLength, uint32_t(out.size()));
  format::put_u32(rec + l::kRunStart, run_start.value_or(start));
  format::put_u16(rec + l::kRunCount, run_count.value_or(sections_));
  format::put_u32(rec + l::kRunSize, run_size.value_or(uint32_t(run_.size())));
  format::put_u32(rec + l::kProductRecord, product_offset.value_or(product_at));
  format::put_u32(rec + l::kSetupRecord, setup_offset.value_or(setup_at));
  if (!zero_digest) {
    Md5 md5;
    // The digest covers the whole output while its own field is still zero from the resize;
    // zero_digest leaves it zero.
    md5.update(out.data(), out.size());
    md5.finish(rec + l::kDigest);
  }
  return out;
}

Bytes SectionWriter::write(const std::string& path) {
  Bytes bytes = build();
  write_file(path, bytes);
  return bytes;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Only a stream in a failed state after the write throws.
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // No error is reported; a file that cannot be opened reads as empty.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kavel::test
