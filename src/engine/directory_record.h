// Directory records. Unpacking, a record creates its directory below the
// destination; checking, it is entered in the model of the destination; in
// the directory pass of a removal it removes its directory and every
// ancestor below the removal directory that has become empty.
#pragma once

#include <string>

#include "container/container.h"
#include "container/section_reader.h"
#include "engine/engine.h"

namespace kavel {

// The handler of record type 1, from the section's head.
// Returns 5000, 5011 (short record, a name length above 256 or below 0),
// 5106 (unsafe name, or a symbolic link at or on the way to it), 5107 (a
// part of its path does not exist) or 5105 (a file has its name). An
// existing directory is no failure.
ResultCode extract_directory_record(const Section& section, Engine& engine);

// The removal path of a stored name: `removal_directory`, a "/" unless it
// already ends with one, then the name without its leading ".\" (a name
// without that prefix is taken whole), with "/" separators. Returns false
// (and leaves `out` alone) when the name is refused as unsafe.
bool removal_path(std::string& out, const std::string& removal_directory, const char* name);

}  // namespace kavel
