// Whether a file below a destination is still what an unpack left there.
// Removal and rollback delete a file only then: whatever changed since (its
// size, its time, its content, its kind) belongs to the user now.
#pragma once

#include <string>

#include "engine/engine.h"

namespace kavel {

enum class FileState {
  kMissing,    // nothing at the name (or its directory is gone)
  kUnchanged,  // a regular file of the size, time and CRC-32 expected
  kChanged,    // anything else: another kind, a link, other contents
};

// Looks at `name` in the directory `dir` without following a link, and
// reads the file through when its CRC-32 is to be compared. `buffer` of
// `buffer_size` bytes is used for that read.
FileState file_state(int dir, const std::string& name, const FileIdentity& expected, uint8_t* buffer,
                     size_t buffer_size);

}  // namespace kavel
