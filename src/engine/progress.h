// Progress of an engine operation: the percentage in the ProgressState, the
// target name and the repaint request through the ProgressSink, the line
// per member on the announce stream, and the cancel check. While unpacking
// the percentage follows the member bytes consumed from the packed file;
// while removing, the sections (or, in a rollback, the files) still to go.
#pragma once

#include <cstdint>

#include "container/container.h"
#include "engine/engine.h"

namespace kavel {

// Starts a walk: bytes done 0, and 0 % when the dialog exists. Returns 5000.
ResultCode progress_start(Engine& engine);

// Announces a member: "Unpacking NAME" or, in a removal, "Removing NAME" on
// the announce stream, and the name in the target field. In a removal the
// percentage becomes `remaining` of `total`. Returns 5109 when the user has
// cancelled, else 5000.
ResultCode progress_member(Engine& engine, const char* name);
ResultCode progress_removal(Engine& engine, const char* name, uint32_t remaining, uint32_t total);

// Counts `count` bytes of member data. Returns 5109 when the user has
// cancelled, else 5000. Nothing is counted while no dialog exists.
ResultCode progress_bytes(Engine& engine, const Container& c, uint32_t count);

// Ends a member: a repaint when the dialog exists. Returns 5000.
ResultCode progress_member_done(Engine& engine);

}  // namespace kavel
