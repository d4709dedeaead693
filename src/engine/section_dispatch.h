// The section dispatcher: reads the section header at the current position
// of the packed file, hands the section to the handler of its record type,
// and moves on to the next section by the framing rule (run start + the
// header's section end), however much of the body the handler read.
#pragma once

#include "container/container.h"
#include "engine/engine.h"

namespace kavel {

// Dispatches one section. The caller has set the Container's run start.
// Returns 5011 when the header cannot be read whole, 5106 when it lacks the
// section magic (the position is left behind the header) or has a record
// type without a handler, 5000 for the passed-over types 4, 5 and 6, the
// product record's 5000 or 5011, or the handler's result.
ResultCode dispatch_section(Container& c, Engine& engine);

}  // namespace kavel
