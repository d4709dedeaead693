// Loading the desktop module that is embedded in the program: its bytes go
// to an anonymous memory file, which is loaded through /proc/self/fd (or,
// without /proc, a temporary file that is removed at once). It is never
// unloaded: the toolkit keeps handlers in it until the process ends.
#pragma once

#include <string>

#include "ui/desktop/desktop_module_abi.h"

namespace kavel {

// The module's table, or null with a sentence saying why in `reason` (no
// module in this build, no GTK 3 on this system, a module of another
// version).
const KavelModule* load_desktop_module(std::string* reason);

}  // namespace kavel
