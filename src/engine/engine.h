// The extraction engine: walks the product run of a packed file section by
// section and turns it into directories and files below a destination
// (unpack), deletes below a directory what an earlier delivery unpacked
// (remove), undoes a failed or cancelled unpack (rollback), or walks the run
// as an unpack would and writes nothing (check).
//
// All of the engine's state lives in one Engine, passed explicitly with the
// Container whose open packed file it reads. The entry points below set the
// mode; nothing outside the engine does. Everything is done relative to a
// directory descriptor: the engine never changes the current directory, and
// it prints nothing unless `announce` is set.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "container/container.h"
#include "container/result_code.h"
#include "container/whole_member.h"
#include "engine/progress_state.h"
#include "engine/unpacked_files.h"
#include "platform/files.h"

namespace kavel {

class MemberDecoders;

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

// What one unpack changed, so that its rollback deletes nothing that was
// there before and puts back what it replaced.
struct UnpackRecord {
  bool active = false;
  std::string destination;
  std::vector<std::string> created_outside;  // absolute; the destination and ancestors the caller created
  std::vector<std::string> directories;      // created by directory records, in order
  UnpackedFiles files;
};

enum class EngineMode { kIdle, kUnpack, kCheck, kRemoveFiles, kRemoveDirectories };

struct Engine {
  // --- where progress goes; set once by the owner ---
  ProgressState* progress = nullptr;  // null: no progress dialog
  ProgressSink* sink = nullptr;       // may be null
  FILE* announce = nullptr;           // "Unpacking %s\n" / "Removing %s\n" per member; null for none

  // --- set by the entry points, read by the walk ---
  EngineMode mode = EngineMode::kIdle;
  UniqueFd root;  // the destination, or the directory a removal works below
  uint32_t remaining_sections = 0;
  uint32_t bytes_done = 0;

  // --- members decoded whole on the engine's own thread; released when a walk ends ---
  std::unique_ptr<WholeMemberDecoder> whole_decoder;
  std::vector<uint8_t> whole_stream;
  std::vector<uint8_t> whole_output;
  // The decoders working ahead of an unpack or a check; null otherwise.
  MemberDecoders* decoders = nullptr;

  // --- what the last operation left behind ---
  UnpackRecord unpacked;               // the last unpack, until it succeeds or is rolled back
  std::vector<std::string> kept;       // stored names a removal or rollback kept: they changed
  std::string problem;                 // the first problem met, in words; empty when none

  // --- the check's model of the destination, which starts empty ---
  std::unordered_set<std::string> check_directories;
  std::unordered_set<std::string> check_files;
};

// What an unpack is asked to do.
struct UnpackRequest {
  std::string destination;  // an existing directory
  // Directories the caller created for this delivery (the destination and
  // any missing ancestors), absolute, outermost first. A rollback removes
  // them too, each only when empty.
  std::vector<std::string> created_directories;
};

// Unpacks the product run into the destination. Every file is written
// under a new name in its directory and renamed over its own name only when
// complete; a file it replaces is kept aside until the delivery ends. The
// record of what it changed stays, whatever the result, until remove()
// rolls it back or keep_unpacked() makes it final. Returns 5000,
// 5121 (no sections), 5108 (the destination cannot be opened), or the
// walk's first failure (5010, 5011, 5105, 5106, 5107, 5109).
ResultCode unpack(Engine& engine, Container& c, const UnpackRequest& request);

// Removes below `directory` what the package names, deleting only files
// that are still as an unpack leaves them (the rest are listed in `kept`);
// then each directory the package names and its empty ancestors, and last
// `directory` itself when empty. Right after a failed or cancelled unpack
// into the same directory it is that unpack's rollback instead: only what
// the unpack wrote goes, what it replaced comes back, and the directories
// it (or its caller) created go when empty. Returns 5000, 5121 (no
// sections), 5108 when `directory` is refused (removal_refusal), or a
// damaged section's 5011 or 5106.
ResultCode remove(Engine& engine, Container& c, const std::string& directory);

// Makes the last unpack final (the delivery ended, or the user keeps what a
// failed one wrote): the files it replaced are deleted, and no rollback can
// follow. Does nothing when there is no unpack to make final.
void keep_unpacked(Engine& engine);

// Why a removal below `directory` is refused: it is not absolute, does not
// exist or is no directory, or is "/" or the home directory itself. Null
// when it may go ahead.
const char* removal_refusal(const std::string& directory);

}  // namespace kavel
