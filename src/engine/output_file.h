// Output files of the engine: created below the destination without
// following symbolic links, written through a plain descriptor, and given
// their permission bits and times before they are closed. In the first pass
// of a removal, opening deletes the file instead.
#pragma once

#include <cstddef>
#include <string>

#include "container/result_code.h"
#include "engine/engine.h"
#include "platform/files.h"

namespace kavel {

// An open output file. Closed when it goes out of scope.
struct OutputFile {
  UniqueFd fd;
  std::string relative_path;  // below the destination, with "/" separators
  bool is_open() const { return fd.valid(); }
};

// Opens the output file for the stored `name` (`name_length` bytes). In the
// first pass of a removal, first deletes the file the name gives below the
// removal directory. Gives an open file, or none with `*result` set: 5000
// when the member is to be skipped (removal mode, or keep mode and the file
// exists), 5105 when the file cannot be created, 5106 when the name is
// unsafe or its path meets a symbolic link. On success `*result` is left as
// it was.
OutputFile open_output_file(Engine& engine, const char* name, size_t name_length, OverwriteMode mode,
                            ResultCode* result);

// Closes the file. Failures are not reported.
void close_output_file(OutputFile& file);

}  // namespace kavel
