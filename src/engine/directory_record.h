// Directory records and removal paths. Unpacking, a directory record creates
// its directory below the destination; in the directory pass of a removal it
// removes that directory and every ancestor below the removal directory that
// has become empty.
#pragma once

#include <string>

#include "container/container.h"
#include "engine/engine.h"

namespace kavel {

// The handler of record type 1, starting just behind the section header.
// Returns 5000, 5011 (short record, a name length above 256 or below 1),
// 5106 (unsafe name) or 5107 (a part of the path does not exist). Failing to
// create an existing directory is not an error.
ResultCode extract_directory_record(Container& c, Engine& engine);

// The removal path of a stored name: `removal_directory`, a "/" unless it
// already ends with one, then the name without its leading ".\" (a name
// without that prefix is taken whole), with "/" separators. Returns false
// (and leaves `out` alone) when the name is refused as unsafe.
bool removal_path(std::string& out, const std::string& removal_directory, const char* name);

}  // namespace kavel
