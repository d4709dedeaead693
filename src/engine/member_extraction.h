// The handler of file members (record types 2, 3, 10 and 16). It reads the
// member entry and name and acts by the engine's mode: unpacking writes the
// file and sets its permission bits and times; checking decodes the data
// and writes nothing; the file pass of a removal deletes the file if it is
// still as unpacked; the directory pass only shows the member.
#pragma once

#include <cstdint>

#include "container/container.h"
#include "container/section_reader.h"
#include "engine/engine.h"
#include "engine/member_decoders.h"

namespace kavel {

// Takes the entry and the name from the section's head; the data comes from
// `job` when the engine's decoders took it. Returns 5000, 5011 (short header
// or name, or a name longer than its buffer), 5106 (unsafe name, or a
// symbolic link on its way), 5105 (its directory is missing, something not
// a regular file has its name, or it cannot be created), 5010 (incomplete
// or damaged data, or a failed write) or 5109 (cancelled).
ResultCode extract_member(Container& c, Engine& engine, const Section& section, DecodeJob* job);

// Records the first problem of an operation in words, and returns `result`.
ResultCode note_problem(Engine& engine, ResultCode result, const std::string& name, const std::string& what);

}  // namespace kavel
