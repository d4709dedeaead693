// Undoing an unpack. The record an unpack keeps says what it wrote, what it
// replaced and which directories it made; a rollback deletes only those
// files that are still as written, puts back what they replaced, and
// removes the directories, each only when empty. The destination is then
// as it was before the delivery.
#pragma once

#include "container/container.h"
#include "engine/engine.h"

namespace kavel {

// Rolls the recorded unpack back and clears the record. Files that changed
// since they were written stay and are listed in `kept`.
void roll_back(Engine& engine, Container& c);

}  // namespace kavel
