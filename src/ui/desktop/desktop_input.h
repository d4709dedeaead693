// What the user did on the desktop, as the module reports it raw, turned
// into the platform's user actions (platform/input.h), which decide what
// each means or refuse it.
#pragma once

#include "ui/desktop/desktop_module_abi.h"

namespace kavel {

// Returns non-zero when the input meant something (a key was taken, a text
// fits its field, an action was allowed).
int take_desktop_input(const KavelInput& input);

}  // namespace kavel
