// Progress of an engine operation: the percentage in the ProgressState, the
// target name and the repaint request through the ProgressSink, and the
// cancel check. While unpacking the percentage follows the member bytes
// consumed from the packed file; while removing, the sections still to visit.
#pragma once

#include <cstdint>

#include "container/container.h"
#include "engine/engine.h"

namespace kavel {

// Starts a walk: bytes done 0, and 0 % when the dialog exists. Returns 5000.
ResultCode progress_start(Engine& engine, uint32_t section_count);

// Announces a member ("Unpacking %s\n" and the target field). Returns 5109
// when the user has cancelled, else 5000.
ResultCode progress_member(Engine& engine, const Container& c, const char* name, uint32_t stored_size);

// Counts `count` bytes of member data. Returns 5109 when the user has
// cancelled, else 5000. Nothing is counted while no dialog exists.
ResultCode progress_bytes(Engine& engine, const Container& c, uint32_t count);

// Ends a member: a repaint when the dialog exists. Returns 5000.
ResultCode progress_member_done(Engine& engine, uint32_t stored_size);

}  // namespace kavel
