// The --list and --info answers. See inspect.h.
#include "container/inspect.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/format.h"
#include "container/product_record.h"
#include "container/section_reader.h"
#include "platform/printable_text.h"

namespace kavel {

namespace fmt = kavel::format;

namespace {

// What a listing line shows of one section.
struct ListedEntry {
  // Only read_directory_entry sets this; the name then always ends in '/'.
  bool directory = false;
  std::string name;       // with '/' separators, as the unpacked path reads
  uint64_t length = 0;    // unpacked bytes
  uint32_t stored = 0;    // bytes in the packed file
  int method = -1;        // storage method; -1 for a directory
  std::string when;       // "YYYY-MM-DD HH:MM:SS", empty for a directory
};

// Totals grow once per listed entry; product records and passed-over sections are counted nowhere.
struct Listing {
  std::vector<ListedEntry> entries;
  uint64_t files = 0;
  uint64_t directories = 0;
  uint64_t length = 0;
  uint64_t stored = 0;
};

// pread reads at an absolute offset without moving the descriptor's position; a short read fails
// exactly as an error does.
bool read_at(int fd, uint64_t offset, void* buffer, size_t size) {
  return pread(fd, buffer, size, off_t(offset)) == ssize_t(size);
}

// "." becomes "./", a leading ".\" is dropped, and every backslash turns into '/', so
// ".\docs\a.txt" shows as "docs/a.txt".
std::string shown_name(const std::string& stored) {
  std::string name = stored;
  if (name == ".") return "./";
  if (name.rfind(".\\", 0) == 0) name.erase(0, 2);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// The stored "MM/DD/YYYY" and "HH:MM.SS" texts, read as the delivery reads
// them (the numbers at positions 0, 3 and 6), shown the ISO way.
std::string shown_time(const char* date, const char* time) {
  // atoi stops at the first non-digit, so date+6 yields the year, date the month and date+3 the
  // day; a field with no digits shows as 0.
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", std::atoi(date + 6),
                std::atoi(date), std::atoi(date + 3), std::atoi(time), std::atoi(time + 3),
                std::atoi(time + 6));
  return text;
}

std::string grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  // Commas go in every three digits from the right: "1234567" gets one at 4 ("1234,567"), then at
  // 1 ("1,234,567"), and at -2 the loop ends.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return digits;
}

bool read_directory_entry(int fd, uint64_t body, ListedEntry& entry, std::string& error) {
  uint8_t header[fmt::kDirectoryHeaderSize];
  // The comma expression stores the message and returns false in one statement; read_listing
  // relies on `error` being set.
  if (!read_at(fd, body, header, sizeof header)) return (error = "a directory record is cut short", false);
  const int16_t length = fmt::get_i16(header + fmt::kDirectoryNameLength);
  // Unlike member names, a length equal to the buffer is allowed, since the stored directory name
  // carries its own NUL.
  if (length <= 0 || size_t(length) > fmt::kDirectoryNameBuffer) {
    return (error = "a directory record has a name length of " + std::to_string(length), false);
  }
  std::string name(size_t(length), '\0');
  if (!read_at(fd, body + sizeof header, name.data(), name.size())) {
    return (error = "a directory name is cut short", false);
  }
  entry.directory = true;
  // The name is cut at its first NUL; the root "./" already ends in a slash, so only other names
  // get one appended.
  entry.name = shown_name(name.substr(0, name.find('\0')));
  if (entry.name != "./") entry.name += '/';
  return true;
}

bool read_member_entry(int fd, uint64_t body, uint16_t type, ListedEntry& entry, std::string& error) {
  // Type 3 has a 100-byte header with fields 24 bytes further on, type 2 has 76 bytes, and types
  // 10 and 16 have 84; only these four types reach here.
  const size_t shift = type == fmt::kMemberExtended ? fmt::kExtendedShift : 0;
  const size_t header_size = type == fmt::kMemberExtended ? fmt::kMemberHeader100
                             : type == fmt::kMember76     ? fmt::kMemberHeader76
                                                          : fmt::kMemberHeader84;
  const size_t name_buffer = type == fmt::kMemberExtended ? fmt::kExtendedNameBuffer : fmt::kMemberNameBuffer;
  // Sized and zeroed for the largest layout, so any of the three header sizes fits.
  uint8_t header[fmt::kMemberHeader100] = {};
  if (!read_at(fd, body, header, header_size)) return (error = "a member entry header is cut short", false);
  const int16_t length = fmt::get_i16(header + shift + fmt::member::kNameLength);
  // The name is stored without a NUL and a reader appends one, so a length must stay below the
  // buffer: at most 259 for a 260-byte buffer.
  if (length <= 0 || size_t(length) >= name_buffer) {
    return (error = "a member has a name length of " + std::to_string(length), false);
  }
  std::string name(size_t(length), '\0');
  if (!read_at(fd, body + header_size, name.data(), name.size())) {
    return (error = "a member name is cut short", false);
  }
  // The extra zeroed byte keeps each copy NUL-terminated for atoi even when the stored field is
  // full.
  char date[fmt::member::kDateSize + 1] = {};
  char time[fmt::member::kTimeSize + 1] = {};
  std::memcpy(date, header + shift + fmt::member::kDate, fmt::member::kDateSize);
  std::memcpy(time, header + shift + fmt::member::kTime, fmt::member::kTimeSize);
  entry.name = shown_name(name);
  entry.stored = fmt::get_u32(header + shift + fmt::member::kStoredSize);
  entry.method = header[shift + fmt::member::kMethod];
  entry.when = shown_time(date, time);
  // A stored member's length is its stored size; a deflated one reads the u32 uncompressed size
  // that opens its stream behind the name; any other method shows 0.
  entry.length = entry.method == fmt::kStored ? entry.stored : 0;
  if (entry.method == fmt::kDeflated) {
    uint8_t size_field[4];
    if (!read_at(fd, body + header_size + name.size(), size_field, sizeof size_field)) {
      return (error = "a member stream is cut short", false);
    }
    entry.length = fmt::get_u32(size_field);
  }
  return true;
}

// Walks the product run with the delivery's own section reader, reading
// only headers and names.
bool read_listing(Container& c, Listing& listing, std::string& error) {
  const int fd = c.packed_file.get();
  uint32_t index = 0;
  const ResultCode walked =
      walk_section_run(c, product_run_start(c), product_run_count(c), [&](const Section& section) -> ResultCode {
        // Counts the sections handed to the callback, so messages can name a section by position.
        ++index;
        const uint64_t body = section.start + fmt::kSectionHeaderSize;
        ListedEntry entry;
        switch (section.type) {
          case fmt::kDirectoryRecord:
            // An entry failure sets `error` itself; the kShortRead it returns keeps the generic
            // message below from replacing it.
            if (!read_directory_entry(fd, body, entry, error)) return kShortRead;
            break;
          case fmt::kMember76:
          case fmt::kMemberExtended:
          case fmt::kMember84:
          case fmt::kMember84Replace:
            if (!read_member_entry(fd, body, section.type, entry, error)) return kShortRead;
            break;
          case fmt::kProductRecordType:
          case fmt::kPassedOver4:
          case fmt::kPassedOver5:
          case fmt::kPassedOver6:
            // Product records and passed-over types are neither listed nor counted.
            return kSuccess;
          default:
            error = "section " + std::to_string(index) + " has the unknown record type " +
                    std::to_string(section.type);
            return kCorrupted;
        }
        (entry.directory ? listing.directories : listing.files) += 1;
        listing.length += entry.length;
        listing.stored += entry.stored;
        listing.entries.push_back(std::move(entry));
        return kSuccess;
      });
  // An empty `error` here means the walk failed on its own, so the message names the section after
  // the last one handed to the callback.
  if (walked != kSuccess && error.empty()) {
    error = "section " + std::to_string(index + 1) +
            (walked == kShortRead ? " is cut short" : " lacks its magic or ends outside the file");
  }
  // Entries read before a failure stay in `listing`, so callers can still print them.
  return walked == kSuccess;
}

const char* method_name(int method) {
  switch (method) {
    case -1: return "Dir";
    case fmt::kStored: return "Stored";
    case fmt::kDeflated: return "Deflate";
    default: return "Unknown";
  }
}

}  // namespace

// For kCannotOpenPackedFile the text comes from errno, so this must be called right after the
// failed open, before another call changes errno.
std::string describe_open_failure(ResultCode result, const Container& c) {
  switch (result) {
    case kCannotOpenPackedFile:
      return std::string("cannot be read: ") + std::strerror(errno);
    case kNoLocatorRecord:
      return "not a packed file (it has no locator record)";
    case kVersionTooNew:
      // The refused version is read from the locator copy in `c`.
      return "packed in format version " +
             std::to_string(fmt::get_i16(c.locator + fmt::locator::kVersion)) +
             ", newer than this program reads";
    case kNoTransferBuffer:
      return "cannot be read: out of memory";
    default:
      return "cannot be read (result code " + std::to_string(result) + ")";
  }
}

// `name` is what the messages show, which may differ from `path`.
bool open_inspected_file(Container& c, const char* path, const char* name, std::FILE* err) {
  const ResultCode opened = open_packed_file(c, path);
  if (opened == kSuccess) return true;
  std::fprintf(err, "%s: %s\n", name, describe_open_failure(opened, c).c_str());
  return false;
}

int list_packed_file(const char* path, const char* name, std::FILE* out, std::FILE* err) {
  Container c;
  if (!open_inspected_file(c, path, name, err)) return kExitDamaged;
  Listing listing;
  std::string error;
  const bool complete = read_listing(c, listing, error);
  // The header and every entry read are printed before any damage message, so a damaged file still
  // lists its readable part and then exits 3.
  std::fprintf(out, "%10s  %10s  %-7s  %-19s  %s\n", "Length", "Stored", "Method", "Date", "Name");
  std::fprintf(out, "----------  ----------  -------  -------------------  ----\n");
  for (const ListedEntry& e : listing.entries) {
    // Entry names come from the packed file and pass through printable_text before printing.
    std::fprintf(out, "%10llu  %10lu  %-7s  %-19s  %s\n", static_cast<unsigned long long>(e.length),
                 static_cast<unsigned long>(e.stored), method_name(e.method), e.when.c_str(),
                 printable_text(e.name).c_str());
  }
  std::fprintf(out, "----------  ----------                                ----\n");
  std::fprintf(out, "%10llu  %10llu                                %llu files, %llu directories\n",
               static_cast<unsigned long long>(listing.length),
               static_cast<unsigned long long>(listing.stored),
               static_cast<unsigned long long>(listing.files),
               static_cast<unsigned long long>(listing.directories));
  if (!complete) {
    std::fprintf(err, "%s: damaged: %s\n", name, printable_text(error).c_str());
    return kExitDamaged;
  }
  return kExitInspected;
}

int describe_packed_file(const char* path, const char* name, std::FILE* out, std::FILE* err) {
  Container c;
  if (!open_inspected_file(c, path, name, err)) return kExitDamaged;
  Listing listing;
  SetupProgram setup;
  std::string error;
  // The product record alone, not the whole file's digest: --info is meant
  // to be quick, and --check is there to test the file.
  const ResultCode record = read_product_section(c);
  // A missing product record is not damage; the Container's default id and description stay in
  // place.
  if (record != kSuccess && record != kNoProductRecord) error = "its product record is damaged";
  const std::string id = c.product_id;
  const std::string description = c.product_description;
  // Because of the short-circuit, a damaged product record skips the walk and goes straight to the
  // damage message.
  if (!error.empty() || !read_listing(c, listing, error)) {
    std::fprintf(err, "%s: damaged: %s\n", name, printable_text(error).c_str());
    return kExitDamaged;
  }
  const ResultCode setup_result = find_setup_program(c, setup);
  // A missing setup program is not damage; it shows as "(none)" below.
  if (setup_result != kSuccess && setup_result != kNoSetupProgram) {
    std::fprintf(err, "%s: damaged: its setup-program record cannot be read (result code %d)\n",
                 name, int(setup_result));
    return kExitDamaged;
  }
  char digest[2 * fmt::locator::kDigestSize + 1];
  for (size_t i = 0; i < fmt::locator::kDigestSize; ++i) {
    // Each snprintf writes two hex digits and a NUL, and the next one overwrites that NUL, so 16
    // bytes fill 32 characters plus the final NUL.
    std::snprintf(digest + 2 * i, 3, "%02x", locator_digest(c)[i]);
  }
  const bool has_setup = setup_result == kSuccess;
  std::fprintf(out, "Packed file:      %s\n", name);
  std::fprintf(out, "Format version:   %d\n", int(fmt::get_i16(c.locator + fmt::locator::kVersion)));
  // Every text below the file name comes from the packed file.
  std::fprintf(out, "Product id:       %s\n", id.empty() ? "(none)" : printable_text(id).c_str());
  std::fprintf(out, "Description:      %s\n", printable_text(description).c_str());
  std::fprintf(out, "Setup program:    %s\n", has_setup ? printable_text(setup.name).c_str() : "(none)");
  std::fprintf(out, "Setup arguments:  %s\n",
               has_setup && setup.has_arguments ? printable_text(setup.arguments).c_str() : "(none)");
  // The packed size is the locator's run size; the unpacked size is the listing's sum, which for
  // deflated members is their announced stream sizes.
  std::fprintf(out, "Product size:     %s bytes packed, %s bytes unpacked, %llu files in %llu directories\n",
               grouped(product_run_size(c)).c_str(), grouped(listing.length).c_str(),
               static_cast<unsigned long long>(listing.files),
               static_cast<unsigned long long>(listing.directories));
  std::fprintf(out, "Digest (MD5):     %s\n", digest);
  return kExitInspected;
}

std::string packed_product_name(const char* path) {
  Container c;
  // No validation here: a failed open, a zero product-record offset or a bad record all give the
  // empty name.
  if (open_packed_file(c, path) != kSuccess || product_record_offset(c) == 0) return {};
  if (read_product_section(c) != kSuccess) return {};
  const std::string id = c.product_id;
  const std::string description = c.product_description;
  // Either part may be empty: description alone, id alone, or "description (id)" when both are
  // present.
  if (description.empty()) return id;
  return id.empty() ? description : description + " (" + id + ")";
}

}  // namespace kavel
