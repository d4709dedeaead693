// Output files of the engine. A member's file is written under a new name
// of its own in its directory and renamed over the member's name only once
// it is complete: nothing already at the name is ever opened for writing
// (a planted hard link, FIFO or device stays untouched), and no kill leaves
// a short file under the final name. A regular file that was there is
// renamed aside in the same directory, so that a rollback can put it back.
#pragma once

#include <string>

#include "container/result_code.h"
#include "engine/engine.h"
#include "platform/files.h"

namespace kavel {

// Names the engine gives its own files beside the product's.
inline constexpr char kPartialPrefix[] = ".kavel-partial-";
inline constexpr char kKeptAsidePrefix[] = ".kavel-replaced-";

// A member's file while it is written.
struct OutputFile {
  ParentDirectory parent;   // the directory that gets the file
  std::string relative;     // the member's path below the destination
  std::string partial;      // the name it is written under until complete
  UniqueFd fd;
  bool replaces = false;    // a regular file is at the name now
};

// Opens the new file for `relative` below `root`. Returns 5000; 5105 when
// its directory is missing or something that is not a regular file (a
// directory, FIFO, socket or device) is at the name, or the file cannot be
// created; 5106 when the way or the name is a symbolic link. `*error` gets
// the system's reason where there is one.
ResultCode open_output_file(int root, const std::string& relative, OutputFile& file, int* error);

// Gives the complete file its name: what was there is renamed aside (its
// new name goes to `kept_aside`), then the file is renamed over the name.
// Returns 5000, or 5105 (the file is then deleted and the name left as it
// was).
ResultCode commit_output_file(OutputFile& file, std::string& kept_aside);

// Deletes the unfinished file.
void discard_output_file(OutputFile& file);

}  // namespace kavel
