// The byte layout of a packed file: the locator record near its start, the
// sections appended behind the stub's executable image, and the bodies of the
// record types. Reader and packer both take their offsets from here, so the
// two can never disagree. All integers are little-endian; every offset in the
// packed data is absolute and fits in 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kavel::format {

// --- locator record (72 bytes) -------------------------------------------
inline constexpr char kLocatorMagic[] = "!~K~V~X";  // 7 bytes, no NUL in the record
inline constexpr size_t kLocatorMagicSize = 7;
inline constexpr size_t kLocatorSize = 72;
inline constexpr int16_t kFormatVersion = 2;  // the newest version we read and write

namespace locator {
inline constexpr size_t kVersion = 8;           // i16, above 2 is refused
inline constexpr size_t kRecordLength = 10;     // u16, 72
inline constexpr size_t kFileLength = 12;       // u32
inline constexpr size_t kDigest = 16;           // 16 bytes of MD5
inline constexpr size_t kDigestSize = 16;
inline constexpr size_t kRunStart = 40;         // u32
inline constexpr size_t kRunCount = 44;         // u16
inline constexpr size_t kRunSize = 48;          // u32
inline constexpr size_t kProductRecord = 52;    // u32, 0 = none
inline constexpr size_t kSetupRecord = 64;      // u32, 0 = none
}  // namespace locator

// --- section header (20 bytes) --------------------------------------------
inline constexpr char kSectionMagic[] = "!~K~V~T~";  // 8 bytes, no NUL
inline constexpr size_t kSectionMagicSize = 8;
inline constexpr size_t kSectionHeaderSize = 20;

namespace section {
inline constexpr size_t kReserved = 8;     // u32, 0 or 0xFFFFFFFF
inline constexpr size_t kEnd = 12;         // u32, counted from the run start
inline constexpr size_t kType = 16;        // u16
}  // namespace section

enum RecordType : uint16_t {
  kDirectoryRecord = 1,
  kMember76 = 2,
  kMemberExtended = 3,   // 100-byte header
  kPassedOver4 = 4,
  kPassedOver5 = 5,
  kPassedOver6 = 6,
  kProductRecordType = 9,
  kMember84 = 10,
  kMember84Replace = 16, // always replaces an existing file
};

// --- member entry header ----------------------------------------------------
// Types 2, 10 and 16 share one layout (76 bytes, 84 for 10 and 16). Type 3
// inserts 24 reserved bytes after the first 8, so its later fields lie 24
// bytes further on (100 bytes).
inline constexpr size_t kMemberHeader76 = 76;
inline constexpr size_t kMemberHeader84 = 84;
inline constexpr size_t kMemberHeader100 = 100;
inline constexpr size_t kExtendedShift = 24;

namespace member {
inline constexpr size_t kStoredSize = 8;    // u32
inline constexpr size_t kAttributes = 28;   // u32: 0x20; our packer keeps the mode in the high 16 bits
inline constexpr size_t kDate = 32;         // 11 bytes "MM/DD/YYYY\0"
inline constexpr size_t kDateSize = 11;
inline constexpr size_t kTime = 43;         // 29 bytes "HH:MM.SS\0" and zeros
inline constexpr size_t kTimeSize = 29;
inline constexpr size_t kNameLength = 72;   // i16, no NUL stored
inline constexpr size_t kMethod = 74;       // u8
}  // namespace member

inline constexpr uint32_t kPlainAttributes = 0x20;
enum StorageMethod : uint8_t { kStored = 0, kDeflated = 1 };

// Name buffers of the readers, the appended NUL included.
inline constexpr size_t kMemberNameBuffer = 260;    // types 2, 10, 16
inline constexpr size_t kExtendedNameBuffer = 256;  // type 3
inline constexpr size_t kDirectoryNameBuffer = 256; // type 1, stored NUL included

// --- directory record (body of type 1) --------------------------------------
inline constexpr size_t kDirectoryHeaderSize = 16;
inline constexpr size_t kDirectoryNameLength = 14;  // i16, the stored NUL included

// --- product record (body of type 9, 262 bytes) -------------------------------
inline constexpr size_t kProductRecordSize = 262;
inline constexpr size_t kProductIdOffset = 4;
inline constexpr size_t kProductIdField = 9;
inline constexpr size_t kProductDescriptionOffset = 46;
inline constexpr size_t kProductDescriptionField = 51;

// --- setup-program record ----------------------------------------------------
// Section header, u16 reserved, i16 name length, name, i16 arguments length,
// arguments. A first byte of 0x01 marks the name (or the arguments) absent.
inline constexpr char kAbsentMark = 0x01;

// --- member stream --------------------------------------------------------------
// u32 uncompressed size, raw deflate data, u32 CRC-32.
inline constexpr size_t kStreamInputBuffer = 32768;
// Our packer ends a deflate block with a sync flush (an empty stored block)
// behind every this many bytes of a large file, where a reader may cut the
// stream into pieces that decode apart (given the 32 KiB before each). A
// stream without them is read whole.
inline constexpr uint32_t kFlushSpacing = 1u << 20;

// --- transfer buffer -------------------------------------------------------------
inline constexpr size_t kChunkSize = 61440;
inline constexpr size_t kChunkStep = 4096;

// --- little-endian access ----------------------------------------------------------
inline uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t get_i16(const uint8_t* p) { return int16_t(get_u16(p)); }
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put_u16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace kavel::format
