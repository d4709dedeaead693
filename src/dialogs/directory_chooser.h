// The directory chooser behind the destination dialog's Browse button: a
// modal dialog (template 2000) with a list of places and the directories of
// the current one. A single click on a directory enters it, ".." goes up
// (past a place's root as far as /), picking another place goes to its
// root, and Help shows a short help of the chooser's keys. It starts in the directory the path field names (or the nearest
// one above it that exists); on OK it returns the directory it is in, and
// the destination dialog shows it. A place's root is never taken bare: it
// becomes the place joined with the initial path's directory part, as a
// label typed alone does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/destination_path.h"
#include "platform/message.h"
#include "resources/dialog_templates.h"
#include "platform/volumes.h"

namespace kavel {

// The entry that goes up a level.
constexpr const char* kParentEntry = "..";

// The directory the user chose, and the places the chooser offered (one
// mounted since the destination dialog filled its list is among them).
struct ChosenDirectory {
  std::string path;
  std::vector<Place> places;
};

// Runs the chooser, modal and owned by `owner`, over `places`. It starts
// where `field` (the path field's text) leads when read in `context`, the
// destination dialog's. Returns the choice; nothing when the user
// cancelled or the chooser could not be shown (no place to start in).
// Main thread.
std::optional<ChosenDirectory> choose_directory(Hwnd owner, const std::string& field, const PathContext& context,
                                                std::vector<Place> places);

// The names of the directories in `path`, sorted, without those whose name
// begins with "." (hidden); empty when it cannot be read.
std::vector<std::string> list_subdirectories(const std::string& path);

}  // namespace kavel
