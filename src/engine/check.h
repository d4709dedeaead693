// Checking a packed file as a delivery would meet it, writing nothing: the
// digest, the product record, every section of the product run with every
// member decoded and its size and CRC-32 checked, every name for safety and
// every directory record against a model of a destination that starts
// empty, and the setup-program record. The answer is yes exactly when an
// unattended delivery into an empty directory would succeed (whatever the
// disk and the file system below it do).
#pragma once

#include <string>

#include "container/container.h"

namespace kavel {

struct CheckOutcome {
  ResultCode result = kSuccess;  // the result code the delivery would end with; 5000 (or 5121) when it succeeds
  std::string problem;           // the first problem, in words; empty when none
  bool has_digest = true;        // false: the file carries none, only its members' checks were made
  bool ok() const { return result == kSuccess || result == kNoSections; }
};

// Checks the packed file open in `c`, whose locator record has been found
// (open_packed_file or adopt_packed_file gave 5000). Reads through the
// Container's descriptor only, so the file may be a temporary or an
// in-memory one (memfd).
CheckOutcome check_delivery(Container& c);

}  // namespace kavel
