// The directory chooser. See directory_chooser.h.
#include "dialogs/directory_chooser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "dialogs/destination_path.h"
#include "dialogs/drive_list.h"
#include "dialogs/message_boxes.h"
#include "dialogs/window_helpers.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "resources/string_ids.h"
#include "resources/strings.h"

namespace kavel {

namespace {

// Where the chooser is: the places it offers, the one it is on, and the
// directory it shows.
struct Chooser {
  std::vector<Place> places;
  size_t place = 0;
  std::string current;
};

bool is_directory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool lower_before(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

void show_directory(Hwnd dialog, const Chooser& chooser) {
  set_dlg_item_text(dialog, CHOOSER_DIRECTORY_LABEL, "Directory: " + chooser.current);
  delete_all_list_items(dialog, CHOOSER_DIRECTORIES);
  if (chooser.current != "/") insert_list_item(dialog, CHOOSER_DIRECTORIES, LIT_END, kParentEntry);
  for (const std::string& name : list_subdirectories(chooser.current)) {
    insert_list_item(dialog, CHOOSER_DIRECTORIES, LIT_END, name);
  }
  select_list_item(dialog, CHOOSER_DRIVES, static_cast<int32_t>(chooser.place));
}

// Enters the directory list's entry `name`: a directory below, or ".." up,
// past the place's root if need be, so that a directory no place holds
// (below /tmp for a user who may not write to /) can be reached too. The
// drive list follows to the place that holds the directory, if one does.
void enter(Hwnd dialog, Chooser& chooser, const std::string& name) {
  if (name == kParentEntry) {
    chooser.current = parent_of(chooser.current);
  } else {
    chooser.current = join_below(chooser.current, "/" + name);
  }
  if (const Place* place = place_of(chooser.places, chooser.current)) {
    chooser.place = static_cast<size_t>(place - chooser.places.data());
  }
  show_directory(dialog, chooser);
}

void enter_selected(Hwnd dialog, Chooser& chooser) {
  const int32_t index = query_list_selection(dialog, CHOOSER_DIRECTORIES);
  // After a refill nothing is selected, so the Enter that follows the
  // click that entered a directory does not enter a second one.
  if (index == LIT_NONE) return;
  enter(dialog, chooser, list_item_text(dialog, CHOOSER_DIRECTORIES, index));
}

void go_to_place(Hwnd dialog, Chooser& chooser) {
  const int32_t index = query_list_selection(dialog, CHOOSER_DRIVES);
  if (index < 0 || static_cast<size_t>(index) >= chooser.places.size()) return;
  chooser.place = static_cast<size_t>(index);
  chooser.current = chooser.places[chooser.place].path;
  show_directory(dialog, chooser);
}

void initialise(Hwnd dialog, const Chooser& chooser) {
  center_on_parent(dialog);
  set_window_text(dialog, load_string(STR_CHOOSER_TITLE));
  set_dlg_item_text(dialog, DID_OK, load_string(STR_OK));
  const size_t room = item_columns(dialog, CHOOSER_DRIVES);
  for (const Place& place : chooser.places) {
    insert_list_item(dialog, CHOOSER_DRIVES, LIT_END, shortened_in_middle(place.label, room));
  }
  show_directory(dialog, chooser);
}

MResult chooser_proc(Chooser& chooser, Hwnd dialog, uint32_t msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_INITDLG:
      initialise(dialog, chooser);
      return 0;
    case WM_CONTROL: {
      const uint16_t id = short1_from_mp(mp1);
      const uint16_t code = short2_from_mp(mp1);
      // A single click enters a directory, as a double click would.
      if (id == CHOOSER_DIRECTORIES && (code == LN_SELECT || code == LN_ENTER)) enter_selected(dialog, chooser);
      if (id == CHOOSER_DRIVES && code == CBN_EFCHANGE) go_to_place(dialog, chooser);
      return 0;
    }
    case WM_COMMAND:
      if (short1_from_mp(mp1) == DID_OK) dismiss_dialog(dialog, DID_OK);
      if (short1_from_mp(mp1) == DID_CANCEL) dismiss_dialog(dialog, DID_CANCEL);
      return 0;
    case WM_HELP:
      show_string(dialog, STR_CHOOSER_HELP, MB_OK | MB_INFORMATION);
      return 0;
    default:
      return def_dlg_proc(dialog, msg, mp1, mp2);
  }
}

// Where the chooser starts: the directory the path field names, or the
// nearest one above it that exists, on the place that holds it (the
// selected place when none does). Without such a directory, the root of
// the selected place (or of the first).
bool find_start(const std::string& wanted, const Place* selected, Chooser& chooser) {
  if (chooser.places.empty()) return false;
  chooser.place = 0;
  for (size_t i = 0; selected != nullptr && i < chooser.places.size(); ++i) {
    if (chooser.places[i].path == selected->path) chooser.place = i;
  }
  std::string path = wanted;
  while (!path.empty() && path.front() == '/') {
    if (is_directory(path)) {
      if (const Place* place = place_of(chooser.places, path)) {
        chooser.place = static_cast<size_t>(place - chooser.places.data());
      }
      chooser.current = path;
      return true;
    }
    if (path == "/") break;
    path = parent_of(path);
  }
  chooser.current = chooser.places[chooser.place].path;
  return true;
}

}  // namespace

std::vector<std::string> list_subdirectories(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code kind_error;
    if (name.empty() || name.front() == '.' || !it->is_directory(kind_error)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), lower_before);
  return names;
}

std::optional<ChosenDirectory> choose_directory(Hwnd owner, const std::string& field, const PathContext& context,
                                                std::vector<Place> places) {
  Chooser chooser;
  chooser.places = std::move(places);
  std::optional<std::string> wanted = resolve_typed_path(field, context, LabelAlone::kRoot);
  if (!wanted) wanted = initial_destination(context);
  if (!find_start(*wanted, context.selected, chooser)) return std::nullopt;

  const Hwnd dialog = load_dialog(
      HWND_DESKTOP, owner,
      [&chooser](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
        return chooser_proc(chooser, hwnd, msg, mp1, mp2);
      },
      DLG_CHOOSER);
  if (dialog == kNoWindow) return std::nullopt;
  const uint32_t result = process_dialog(dialog);
  destroy_window(dialog);
  if (result != DID_OK) return std::nullopt;

  const std::string place = chooser.places[chooser.place].path;
  ChosenDirectory chosen{chooser.current, std::move(chooser.places)};
  if (chosen.path == place) {
    chosen.path = join_below(place, directory_part(chosen.places, context.home, context.initial_path));
  }
  return chosen;
}

}  // namespace kavel
