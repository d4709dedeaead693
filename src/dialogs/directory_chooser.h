// The directory chooser behind the destination dialog's Browse button: a
// modal dialog (template 2000) with a list of places and the directories of
// the current one. A single click on a directory enters it, ".." goes up
// (past a place's root as far as /), picking another place goes to its
// root, and Help shows a short help of the chooser's keys. It starts in the directory the path field names (or the nearest
// one above it that exists); on OK it writes the directory it is in into
// the state's destination_path, the path field and the drive list. A
// place's root is never taken bare: it becomes the place joined with the
// initial path's directory part, as a label typed alone does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavel {

struct DeliveryState;

// Controls of the chooser (template 2000).
enum : uint16_t {
  CHOOSER_DRIVE_LABEL = 259,
  CHOOSER_DRIVES = 260,
  CHOOSER_DIRECTORY_LABEL = 263,
  CHOOSER_DIRECTORIES = 264,
  CHOOSER_HELP = 267,
};

// The entry that goes up a level.
constexpr const char* kParentEntry = "..";

// Runs the chooser over the state's open destination dialog, which owns it.
// Returns true when the user chose a directory (the dialog is then
// updated); false when the user cancelled or the chooser could not be shown
// (no destination dialog, no place to start in). Main thread.
bool choose_directory(DeliveryState& state);

// The names of the directories in `path`, sorted, without those whose name
// begins with "." (hidden); empty when it cannot be read.
std::vector<std::string> list_subdirectories(const std::string& path);

}  // namespace kavel
