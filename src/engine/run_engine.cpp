// One engine operation and the walk over the product run. See engine.h.
#include "engine/engine.h"

#include "engine/progress.h"
#include "engine/section_dispatch.h"
#include "shell/current_directory.h"

namespace kavel {

namespace {

void set_up_operation(Engine& engine, const char* destination, const char* removal_directory) {
  engine.has_destination = destination != nullptr;
  engine.destination = destination ? destination : "";
  engine.overwrite = OverwriteMode::kReplace;
  engine.has_removal_directory = removal_directory && removal_directory[0] != '\0';
  engine.removal_directory = engine.has_removal_directory ? removal_directory : "";
  if (engine.has_destination && engine.has_removal_directory && engine.destination == engine.removal_directory)
    engine.has_removal_directory = false;
  // The directory pass leaves the removal directory; a relative one is
  // therefore made absolute while it still means what the caller meant.
  if (engine.has_removal_directory && engine.removal_directory[0] != '/') {
    std::string current;
    if (get_current_directory(current) == 0) engine.removal_directory = current + "/" + engine.removal_directory;
  }
  engine.delete_pass = false;

  // An unpacking records what it creates; a removal of the same directory
  // right after it in this run is its rollback and deletes only that.
  engine.rolling_back = !engine.has_destination && engine.has_removal_directory && engine.unpacked.active &&
                        engine.unpacked.destination == engine.removal_directory;
  if (engine.has_destination) {
    engine.unpacked.active = true;
    engine.unpacked.destination = engine.destination;
    engine.unpacked.files.clear();
    engine.unpacked.directories.clear();
  }
}

void finish_operation(Engine& engine, Container& c) {
  close_packed_file(c);
  engine.destination_dir.reset();
  engine.removal_dir.reset();
  if (engine.rolling_back) {
    engine.unpacked = UnpackRecord{};
    engine.rolling_back = false;
  }
}

// After the files are gone: each directory record removes its directory and
// its empty ancestors, and last the removal directory itself goes if empty.
void directory_pass(Engine& engine, Container& c) {
  // No directory to be removed may stay current.
  set_current_directory("/");
  walk_sections(engine, c, false);
  remove_directory(engine.removal_directory.c_str());
}

}  // namespace

ResultCode run_engine(Engine& engine, Container& c, const char* packed_path, const char* destination,
                      const char* removal_directory) {
  set_up_operation(engine, destination, removal_directory);
  ResultCode result = kSuccess;
  if (engine.has_destination) {
    result = set_current_directory(destination);
    if (result == kSuccess) {
      // The destination is current now; "." still names it when its text is
      // a relative path.
      engine.destination_dir = open_directory(".");
      if (!engine.destination_dir.valid()) result = kCannotSetDirectory;
    }
  }
  if (result == kSuccess && engine.has_removal_directory)
    engine.removal_dir = open_directory(engine.removal_directory.c_str());
  if (result == kSuccess) result = open_packed_file(c, packed_path);
  if (result == kSuccess) result = walk_sections(engine, c, true);
  finish_operation(engine, c);
  return result;
}

ResultCode walk_sections(Engine& engine, Container& c, bool first_pass) {
  const uint16_t count = product_run_count(c);
  if (count == 0) return kNoSections;
  c.run_start = product_run_start(c);
  seek_to(c.packed_file.get(), c.run_start);
  engine.remaining_sections = count;
  ResultCode result = kSuccess;
  if (first_pass) result = progress_start(engine, count);
  engine.delete_pass = engine.has_removal_directory && first_pass;
  while (result == kSuccess) {
    result = dispatch_section(c, engine);
    if (--engine.remaining_sections == 0) break;
  }
  engine.delete_pass = false;
  if (first_pass && engine.has_removal_directory) directory_pass(engine, c);
  return result;
}

}  // namespace kavel
