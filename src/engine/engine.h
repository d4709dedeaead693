// The extraction engine: walks the product run of a packed file section by
// section and turns it into directories and files below a destination, or,
// run in removal mode, deletes below a removal directory what the package
// names (or, right after a failed unpack, only what that unpack wrote).
//
// All of the engine's state lives in one Engine, passed explicitly with the
// Container whose packed file it reads. The worker thread keeps one for the
// whole run; tests create a fresh one per case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "container/container.h"
#include "container/result_code.h"
#include "platform/files.h"
#include "shell/progress_state.h"

namespace kavel {

// Where the engine's progress goes besides the ProgressState words. The
// worker thread implements it on the progress dialog; tests record calls.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // The progress refresh: the dialog repaints its bar from percent_done
  // (which the engine has already capped at 100). Called on the engine's
  // thread and expected to return once the repaint is done.
  virtual void refresh() = 0;
  // Shows the stored name of the member being worked on (the target field).
  virtual void set_target(const char* name) = 0;
  // Called where the engine is about to test whether a cancel was requested.
  // The worker holds the engine here while the user is asked whether to
  // cancel, so that the answer is seen at once; returns when it may go on.
  virtual void before_cancel_check() {}
};

enum class OverwriteMode { kKeep = 0, kReplace = 1 };

// What one unpacking created or wrote, relative to its destination, so that a
// rollback deletes nothing that was there before and never reached.
struct UnpackRecord {
  bool active = false;
  std::string destination;
  std::unordered_set<std::string> files;
  std::unordered_set<std::string> directories;
};

struct Engine {
  // --- where progress goes; set once by the owner ---
  ProgressState* progress = nullptr;  // null: no progress dialog
  ProgressSink* sink = nullptr;       // may be null
  FILE* announce = stdout;            // "Unpacking %s\n" per member; null for none

  // --- set by run_engine for each operation ---
  bool has_destination = false;  // unpack mode when set, removal mode when not
  std::string destination;
  UniqueFd destination_dir;       // the destination, the root of all output
  bool has_removal_directory = false;
  std::string removal_directory;
  UniqueFd removal_dir;           // the removal directory, root of deletions
  OverwriteMode overwrite = OverwriteMode::kReplace;
  bool delete_pass = false;       // the first pass of a removal deletes files

  // --- progress counters ---
  uint32_t remaining_sections = 0;
  uint32_t bytes_done = 0;
  // Set by the worker thread while a removal runs: the percentage then counts
  // the sections still to visit instead of bytes.
  bool removal_progress = false;

  // --- rollback ---
  UnpackRecord unpacked;
  bool rolling_back = false;  // this removal deletes only what `unpacked` lists
};

// One whole operation. With a `destination`, unpacks the product run into it
// (the destination becomes the current directory); with none (null), removes
// below `removal_directory` what the package names. A removal right after an
// unpack into the same directory in this run is a rollback: it deletes only
// what that unpack created or wrote. An empty `removal_directory`, or one
// equal to the destination, means none. The packed file is opened from
// `packed_path` (after the destination became current: give it absolute)
// and closed again. Returns 5000, 5121 (no sections), or the
// first failure (5108, 5077, 5005, 5103, 5042, and the walk's codes).
ResultCode run_engine(Engine& engine, Container& c, const char* packed_path, const char* destination,
                      const char* removal_directory);

// Visits the product run's sections in order, stopping at the first result
// other than 5000, and on the first pass of a removal goes on with the
// directory pass. Returns 5121 at once when the run has no sections, else the
// first pass's result. The packed file must be open.
ResultCode walk_sections(Engine& engine, Container& c, bool first_pass);

}  // namespace kavel
