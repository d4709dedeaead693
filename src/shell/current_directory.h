// Reading and setting the process's current directory. Nothing in a
// delivery changes it (the engine works relative to the destination's
// descriptor); an unattended run reads it to resolve a relative --target.
#pragma once

#include <string>

#include "container/result_code.h"

namespace kavel {

// Stores the absolute path of the current directory in `out`. Returns 5000,
// or 5052 when it cannot be queried (`out` is then not to be used).
ResultCode save_current_directory(std::string& out);

// Makes `path` the current directory. A null path does nothing and succeeds.
// Returns 5000, or 5108 when the directory cannot be made current.
ResultCode set_current_directory(const char* path);

}  // namespace kavel
