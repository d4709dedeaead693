// The packed-data container: the state that every reader of a packed file
// shares (the open packed file, its transfer buffer, the locator record
// copy, the product record) and the operations that open the file and find
// its locator record.
//
// One Container serves a whole run of the program. The packed file is opened
// once, at start, and every later read uses that one descriptor: what was
// validated is what is unpacked, whatever happens to the file's path
// meanwhile. The main thread uses it to validate the file and read the
// product record, the worker thread for the product walk, the main thread
// again for the setup-program lookup: one after another, never at once, so
// it holds no lock. Tests create a fresh one for each case.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "container/format.h"
#include "container/result_code.h"
#include "platform/files.h"

namespace kavel {

struct Container {
  // --- transfer buffer: the one buffer of every bulk read and write ---
  std::unique_ptr<uint8_t[]> transfer_buffer;
  // The size every bulk transfer uses. alloc_transfer_buffer sets it; a test
  // may lower it afterwards (never above transfer_capacity).
  size_t chunk_size = 0;
  size_t transfer_capacity = 0;
  // Where the transfer buffer comes from. Empty means the ordinary heap; a
  // test installs one that refuses large blocks to show the fallback.
  std::function<std::unique_ptr<uint8_t[]>(size_t)> allocate;

  // --- the open packed file and the walk in progress ---
  UniqueFd packed_file;
  uint64_t file_size = 0;  // measured when the file was opened
  uint32_t run_start = 0;

  // --- the locator record copy; found once, never re-read in a run ---
  uint8_t locator[format::kLocatorSize] = {};
  bool locator_found = false;
  uint32_t locator_offset = 0;

  // --- validation ---
  // The stored digest of the last validation; all zeros at start.
  uint8_t validated_digest[format::locator::kDigestSize] = {};
  // Called once per chunk hashed with (bytes done, progress total); may be
  // empty. Runs on the thread that validates. 64-bit: packed files pass
  // 2 GiB, and a size in 32 bits turns negative there.
  std::function<void(int64_t done, int64_t total)> progress_callback;
  // Validation runs on a thread of its own choosing; a program that ends
  // meanwhile sets this flag, and validation stops at its next chunk and
  // answers 5109. May be null.
  const std::atomic<bool>* stop_validation = nullptr;

  // --- product record and what is taken from it ---
  uint8_t product_record[format::kProductRecordSize] = {};
  char product_id[10] = "";
  char product_description[68] = "Unnamed product";
};

// Fields of the locator record copy.
inline uint32_t locator_u32(const Container& c, size_t offset) {
  return format::get_u32(c.locator + offset);
}
inline uint32_t product_run_start(const Container& c) { return locator_u32(c, format::locator::kRunStart); }
inline uint16_t product_run_count(const Container& c) {
  return format::get_u16(c.locator + format::locator::kRunCount);
}
inline uint32_t product_run_size(const Container& c) { return locator_u32(c, format::locator::kRunSize); }
inline uint32_t product_record_offset(const Container& c) {
  return locator_u32(c, format::locator::kProductRecord);
}
inline uint32_t setup_record_offset(const Container& c) {
  return locator_u32(c, format::locator::kSetupRecord);
}
inline uint8_t* locator_digest(Container& c) { return c.locator + format::locator::kDigest; }

// Makes sure the transfer buffer exists: 61,440 bytes, or 4,096 less at each
// refusal. Returns 5000, or 5077 when not even 4,096 bytes could be had
// (the chunk size is then 0). The buffer is kept until the Container goes.
ResultCode alloc_transfer_buffer(Container& c);

// Allocates the transfer buffer, opens `path` for reading as the current
// packed file (replacing any earlier handle) and finds the locator record.
// Returns 5000, 5077, 5005 (cannot open), or find_locator_record's failure.
// The handle stays open, whatever the result, until close_packed_file or
// the Container goes.
ResultCode open_packed_file(Container& c, const char* path);

// The same for a file the caller has opened already (`file` may be invalid,
// which gives 5005).
ResultCode adopt_packed_file(Container& c, UniqueFd file);

// Fills the locator record copy from the packed file, which must be open and
// positioned at its start. Returns 5000 at once, reading nothing, once the
// record has been found in this run; else 5103 when the file holds no
// record, 5042 when its format version is above 2, 5000 otherwise.
ResultCode find_locator_record(Container& c);

// Closes the current packed-file handle (if any).
void close_packed_file(Container& c);

}  // namespace kavel
