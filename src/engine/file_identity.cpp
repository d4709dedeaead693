// File identity. See file_identity.h.
#include "engine/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "container/crc32.h"

namespace kavel {

namespace {

// The CRC-32 of the open file's content; false when it cannot be read.
bool file_crc(int fd, uint8_t* buffer, size_t buffer_size, uint32_t& crc) {
  // Reads from the current position until a zero-length read, folding each chunk into the running
  // CRC. Any read error gives false.
  crc = kCrc32Initial;
  for (;;) {
    int error = 0;
    const size_t got = read_up_to(fd, buffer, buffer_size, &error);
    if (error != 0) return false;
    if (got == 0) return true;
    crc = crc32_update(crc, buffer, got);
  }
}

}  // namespace

FileState file_state(int dir, const std::string& name, const FileIdentity& expected, uint8_t* buffer,
                     size_t buffer_size) {
  struct stat st;
  switch (entry_kind(dir, name.c_str(), &st)) {
    case EntryKind::kMissing:
      return FileState::kMissing;
    case EntryKind::kRegular:
      break;
    default:
      return FileState::kChanged;
  }
  // Size and time are compared before any reading, so most changed files are found without opening
  // them.
  if (uint64_t(st.st_size) != expected.size || st.st_mtime != expected.modified) return FileState::kChanged;
  if (!expected.check_crc) return FileState::kUnchanged;
  // O_NOFOLLOW and the inode comparison count a file swapped in since the first look as changed.
  // O_NONBLOCK keeps the open from hanging should a FIFO be there.
  UniqueFd fd(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened;
  if (!fd.valid() || fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino || !S_ISREG(opened.st_mode))
    return FileState::kChanged;
  uint32_t crc = 0;
  if (!file_crc(fd.get(), buffer, buffer_size, crc) || crc != expected.crc) return FileState::kChanged;
  return FileState::kUnchanged;
}

}  // namespace kavel
