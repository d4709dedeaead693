// Result codes: the signed status every operation of the program returns.
// 5000 means success; the others name what went wrong where the user may
// need to hear of it. The values are part of what users see (message 916
// shows them), so they never change.
#pragma once

#include <cstdint>

namespace kavel {

using ResultCode = int32_t;

enum : ResultCode {
  kSuccess = 5000,              // also a skipped member or a passed-over section
  kCannotOpenPackedFile = 5005,
  kMemberIncomplete = 5010,     // a member could not be completely written
  kShortRead = 5011,            // fewer bytes than a header, record or name needs
  kVersionTooNew = 5042,
  kCannotQueryDirectory = 5052,
  kNoTransferBuffer = 5077,
  kNoLocatorRecord = 5103,
  kCannotCreateDestination = 5104,
  kCannotCreateOutputFile = 5105,
  kCorrupted = 5106,            // digest mismatch, missing section magic, unknown type, unsafe name
  kPathNotFound = 5107,         // a directory's parent does not exist
  kCannotSetDirectory = 5108,
  kCancelled = 5109,
  kNoProductRecord = 5118,      // not an error
  kNoSections = 5121,           // treated as success
  kNoSetupProgram = 5125,       // not an error
};

}  // namespace kavel
