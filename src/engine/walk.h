// The walk over a product run: every section in file order, handed to the
// handler of its record type, which acts by the engine's mode. Unpacking,
// checking and both passes of a removal are this one walk.
#pragma once

#include "container/container.h"
#include "engine/engine.h"

namespace kavel {

// Walks the product run in the engine's mode, stopping at the first result
// other than 5000. Returns 5121 at once when the run has no sections; else
// the first failure (5011, 5106 for damaged framing, an unknown record type
// or an unsafe name; the handlers' codes) or 5000.
ResultCode walk_product_run(Engine& engine, Container& c);

}  // namespace kavel
