// The handlers of file members: they read the member entry header and the
// name, open the output file (or, in a removal, delete it), copy stored data
// or decompress a member stream into it in chunks of the chunk size, set its
// permission bits and times, and report progress.
#pragma once

#include <cstddef>

#include "container/container.h"
#include "engine/engine.h"

namespace kavel {

// Record types 2, 10 and 16, whose entry header has `header_size` (76 or 84)
// bytes; type 16 always replaces an existing file. Starts just behind the
// section header. Returns 5000 (also for a skipped member), 5011 (short
// header or name, or a name longer than its 260-byte buffer), 5106 (unsafe
// name), 5105 (cannot create), 5010 (incomplete or damaged data) or 5109.
ResultCode extract_member(Container& c, Engine& engine, size_t header_size, bool always_replace);

// Record type 3, with the 100-byte entry header and a 256-byte name buffer.
// Unlike the other types it is not announced when it is skipped, and its
// times are set only when it was written completely.
ResultCode extract_extended_member(Container& c, Engine& engine);

}  // namespace kavel
