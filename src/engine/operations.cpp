// The engine's entry points: unpack and remove. See engine.h.
#include <errno.h>
#include <sys/stat.h>

#include "engine/engine.h"
#include "engine/progress.h"
#include "engine/rollback.h"
#include "engine/walk.h"
#include "platform/home_directory.h"

namespace kavel {

namespace {

// Clears the kept list and the recorded problem, so that note_problem, which keeps only the first
// problem, reports one from this operation.
void begin(Engine& engine, EngineMode mode) {
  engine.mode = mode;
  engine.kept.clear();
  engine.problem.clear();
}

// Leaves the engine idle and closes the destination's directory handle.
void end(Engine& engine) {
  engine.mode = EngineMode::kIdle;
  engine.root.reset();
}

// A lone slash survives: "///" becomes "/", and "/a/b//" becomes "/a/b".
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

ResultCode unpack(Engine& engine, Container& c, const UnpackRequest& request) {
  // An unpack record not rolled back by now stays as it is.
  keep_unpacked(engine);
  begin(engine, EngineMode::kUnpack);
  engine.unpacked.active = true;
  // The stored destination is stripped so that a later remove of "/a/b/" matches an unpack into
  // "/a/b".
  engine.unpacked.destination = without_trailing_slashes(request.destination);
  engine.unpacked.created_outside = request.created_directories;
  engine.root = open_directory(request.destination.c_str());
  ResultCode result = engine.root.valid() ? kSuccess : kCannotSetDirectory;
  // Progress is reset only when the run has sections; the walk still runs on an empty one.
  if (result == kSuccess && product_run_count(c) != 0) progress_start(engine);
  if (result == kSuccess) result = walk_product_run(engine, c);
  end(engine);
  return result;
}

ResultCode remove(Engine& engine, Container& c, const std::string& directory) {
  begin(engine, EngineMode::kRemoveFiles);
  const std::string removal_directory = without_trailing_slashes(directory);
  // The unpack still on record for this directory is rolled back instead of walked, and the
  // removal reports success whatever the rollback did.
  if (engine.unpacked.active && engine.unpacked.destination == removal_directory) {
    roll_back(engine, c);
    end(engine);
    return kSuccess;
  }
  if (removal_refusal(removal_directory) != nullptr) {
    end(engine);
    return kCannotSetDirectory;
  }
  if (product_run_count(c) == 0) {
    end(engine);
    return kNoSections;
  }
  engine.root = open_directory(removal_directory.c_str());
  if (!engine.root.valid()) {
    end(engine);
    return kCannotSetDirectory;
  }
  // Files first, then the directories, each with its empty ancestors, and
  // last the removal directory itself, when nothing is left in it.
  progress_start(engine);
  // Only the file pass decides the result; the directory pass's result is dropped.
  const ResultCode result = walk_product_run(engine, c);
  engine.mode = EngineMode::kRemoveDirectories;
  walk_product_run(engine, c);
  // The handle is closed before the removal directory itself is removed.
  engine.root.reset();
  remove_directory(removal_directory.c_str());
  end(engine);
  return result;
}

// Returns the reason a directory may not be removed, or null when it may.
const char* removal_refusal(const std::string& directory) {
  if (directory.empty() || directory[0] != '/') return "it is not an absolute path";
  struct stat st;
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "it does not exist";
  if (without_trailing_slashes(directory) == "/") return "it is the root directory";
  const std::string home = home_directory();
  struct stat home_status;
  // Device and inode are compared, so another spelling of the home path is refused too; with no
  // home or a failed stat this check is skipped.
  if (!home.empty() && stat(home.c_str(), &home_status) == 0 && home_status.st_dev == st.st_dev &&
      home_status.st_ino == st.st_ino)
    return "it is the home directory itself";
  return nullptr;
}

}  // namespace kavel
