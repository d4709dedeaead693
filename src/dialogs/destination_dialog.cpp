// The destination dialog's procedure. See destination_dialog.h.
#include "dialogs/destination_dialog.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "dialogs/destination_path.h"
#include "dialogs/directory_chooser.h"
#include "dialogs/message_boxes.h"
#include "dialogs/required_space.h"
#include "dialogs/space_text.h"
#include "dialogs/window_helpers.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "resources/string_ids.h"
#include "resources/strings.h"

namespace kavel {

namespace {

// What the dialog keeps while it is open. Its procedure owns it.
struct DestinationDialogData {
  DestinationDialogContext context;
  // The drive list's places, item by item.
  std::vector<Place> listed;
  // The file system of a path that no listed place holds, shown as one
  // more item after the places so that its free space can be seen; it
  // takes no part in reading paths.
  std::optional<Place> measured;
};

// The drive list's selected place (the measured item included), or null.
const Place* selected_place(Hwnd dialog, const DestinationDialogData& data) {
  const int32_t index = query_list_selection(dialog, DEST_DRIVES);
  if (index < 0) return nullptr;
  if (static_cast<size_t>(index) < data.listed.size()) return &data.listed[static_cast<size_t>(index)];
  if (static_cast<size_t>(index) == data.listed.size() && data.measured) return &*data.measured;
  return nullptr;
}

void set_from_table(Hwnd dialog, uint16_t id, uint32_t string_id) {
  set_dlg_item_text(dialog, id, load_string(string_id));
}

PathContext path_context(Hwnd dialog, const DestinationDialogData& data) {
  return {data.listed, selected_place(dialog, data), data.context.request.initial_path,
          data.context.places.home};
}

// What the destination needs and what the file system that will hold it
// offers. The blocks of that file system decide what the files take.
struct SpaceFigures {
  std::optional<FileSystemSpace> space;
  uint64_t required_kilobytes = 0;
};

SpaceFigures space_figures(const DestinationDialogData& data, const std::string& path) {
  SpaceFigures figures;
  figures.space = measure_destination(data.context.places, path);
  const uint64_t block = figures.space && figures.space->block_size != 0 ? figures.space->block_size
                                                                          : kDefaultBlockSize;
  figures.required_kilobytes =
      kilobytes_rounded_up(required_space(data.context.request, block));
  return figures;
}

// Fills the drive list with the listed places and, after them, the
// measured file system if there is one, and selects item `selected`.
void show_drive_list(Hwnd dialog, DestinationDialogData& data, size_t selected) {
  std::vector<Place> items = data.listed;
  if (data.measured) items.push_back(*data.measured);
  fill_drive_list(dialog, DEST_DRIVES, std::move(items));
  select_list_item(dialog, DEST_DRIVES, static_cast<int32_t>(selected));
}

// The drive list shows the free space of the file system that will hold
// `path`: the listed place that holds it is selected; a path that no place
// holds (below / for a user who cannot write there, say) gets an item of
// its own, named by the directory it would be created in.
void show_available(Hwnd dialog, DestinationDialogData& data, const std::string& path,
                    const std::optional<FileSystemSpace>& space) {
  const std::optional<std::string> expanded = expand_home(path, data.context.places.home);
  const Place* holder = expanded ? place_of(data.listed, *expanded) : nullptr;
  if (holder != nullptr) {
    const size_t index = static_cast<size_t>(holder - data.listed.data());
    if (data.measured) {
      data.measured.reset();
      show_drive_list(dialog, data, index);
    } else {
      select_list_item(dialog, DEST_DRIVES, static_cast<int32_t>(index));
    }
    return;
  }
  if (!space) return;
  const Place measured{space->measured_at, space->measured_at, space->free_bytes, 0, false};
  const bool same = data.measured && data.measured->path == measured.path &&
                    data.measured->free_bytes == measured.free_bytes;
  if (same && query_list_selection(dialog, DEST_DRIVES) == static_cast<int32_t>(data.listed.size())) return;
  data.measured = measured;
  show_drive_list(dialog, data, data.listed.size());
}

// Shows what the path field's directory needs ("Space Required") and what
// its file system offers (the drive list), as the user types or chooses.
void show_space(Hwnd dialog, DestinationDialogData& data) {
  const std::string typed = dlg_item_text(dialog, DEST_PATH);
  const std::optional<std::string> path =
      resolve_typed_path(typed, path_context(dialog, data), LabelAlone::kInitialDirectory);
  const SpaceFigures figures = space_figures(data, path ? *path : std::string());
  set_dlg_item_text(dialog, DEST_SPACE_REQUIRED, format_kilobytes(figures.required_kilobytes));
  if (path) show_available(dialog, data, *path, figures.space);
}

void initialise(Hwnd dialog, DestinationDialogData& data) {
  const DestinationRequest& request = data.context.request;
  center_on_parent(dialog);
  prune_system_menu(dialog);
  set_window_text(dialog, request.title);
  set_from_table(dialog, DID_OK, STR_OK);
  set_from_table(dialog, DEST_SPACE_AVAILABLE_LABEL, STR_SPACE_AVAILABLE);
  set_from_table(dialog, DEST_SPACE_REQUIRED_LABEL, STR_SPACE_REQUIRED);
  set_from_table(dialog, DID_CANCEL, STR_CANCEL);
  set_dlg_item_text(dialog, DEST_INSTRUCTIONS, request.instructions);
  data.listed = fill_drive_list(dialog, DEST_DRIVES, data.context.places);
  set_dlg_item_text(dialog, DEST_PATH, initial_destination(path_context(dialog, data)));
  show_space(dialog, data);
}

// The path field follows the drive list: when it names a place, the place
// the user picked takes that place's stead. Only picking does this, not
// entering the field again: its notice arrives after the typing that moved
// the focus there, and would move a path just typed to the selected place.
void follow_drive_list(Hwnd dialog, const DestinationDialogData& data) {
  const std::string field = dlg_item_text(dialog, DEST_PATH);
  if (std::optional<std::string> moved = follow_selected_place(field, path_context(dialog, data))) {
    set_dlg_item_text(dialog, DEST_PATH, *moved);
  }
}

// Whether the file system that will hold `path` has room for the product,
// or the user wants to go on without it.
bool space_accepted(Hwnd dialog, const DestinationDialogData& data, const std::string& path) {
  const SpaceFigures figures = space_figures(data, path);
  if (figures.space && figures.space->free_bytes / 1024 >= figures.required_kilobytes) return true;
  return show_string(dialog, STR_LOW_SPACE, MB_OKCANCEL | MB_WARNING) == MBID_OK;
}

// Ends the dialog and tells the flow how.
void end_dialog(Hwnd dialog, const DestinationDialogContext& context, bool accepted) {
  dismiss_dialog(dialog, accepted ? 1 : 0);
  post_msg(context.owner, WM_COMMAND, context.request.reply_command, accepted ? 1 : 0);
  if (context.open_dialog != nullptr) *context.open_dialog = kNoWindow;
  destroy_window(dialog);
}

void accept(Hwnd dialog, DestinationDialogData& data) {
  const DestinationDialogContext& context = data.context;
  const std::string typed = dlg_item_text(dialog, DEST_PATH);
  const std::optional<std::string> path =
      resolve_typed_path(typed, path_context(dialog, data), LabelAlone::kInitialDirectory);
  if (!path) {
    show_string_s(dialog, STR_NOT_VALID, typed.c_str(), MB_OK | MB_ERROR);
    return;
  }
  if (context.accepted_path != nullptr) *context.accepted_path = *path;
  if (!space_accepted(dialog, data, *path)) return;
  // The user has seen why, and may edit the path.
  if (context.created_directories != nullptr) context.created_directories->clear();
  if (confirm_destination(dialog, *path, context.created_directories) != kSuccess) return;
  end_dialog(dialog, context, true);
}

// Shows the chosen directory in the path field and selects its place in
// the drive list. A place the list does not hold yet (mounted since the
// dialog opened) brings the list up to date.
void show_chosen(Hwnd dialog, DestinationDialogData& data, const ChosenDirectory& chosen) {
  set_dlg_item_text(dialog, DEST_PATH, chosen.path);
  const Place* place = place_of(data.listed, chosen.path);
  if (place == nullptr && place_of(chosen.places, chosen.path) != nullptr) {
    data.listed = fill_drive_list(dialog, DEST_DRIVES, chosen.places);
    place = place_of(data.listed, chosen.path);
  }
  if (place != nullptr) select_list_item(dialog, DEST_DRIVES, static_cast<int32_t>(place - data.listed.data()));
  show_space(dialog, data);
}

void browse(Hwnd dialog, DestinationDialogData& data) {
  const PlaceSource& places = data.context.places;
  const std::optional<ChosenDirectory> chosen =
      choose_directory(dialog, dlg_item_text(dialog, DEST_PATH), path_context(dialog, data),
                       places.list ? places.list() : std::vector<Place>{});
  // The chooser may have outlived the dialog (a quit while it was open).
  if (chosen && is_window(dialog)) show_chosen(dialog, data, *chosen);
}

MResult destination_dialog_proc(DestinationDialogData& data, Hwnd dialog, uint32_t msg, MParam mp1,
                                MParam mp2) {
  switch (msg) {
    case WM_INITDLG:
      initialise(dialog, data);
      return 0;
    case WM_CONTROL: {
      const uint16_t id = short1_from_mp(mp1);
      const uint16_t code = short2_from_mp(mp1);
      if (id == DEST_DRIVES && code == CBN_EFCHANGE) follow_drive_list(dialog, data);
      if (id == DEST_PATH && code == EN_CHANGE) show_space(dialog, data);
      return 0;
    }
    case WM_COMMAND:
      switch (short1_from_mp(mp1)) {
        case DID_OK:
          accept(dialog, data);
          break;
        case DEST_BROWSE:
          browse(dialog, data);
          break;
        case DID_CANCEL:
          end_dialog(dialog, data.context, false);
          break;
        default:
          break;
      }
      return 0;
    default:
      return def_dlg_proc(dialog, msg, mp1, mp2);
  }
}

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Hwnd open_destination_dialog(DestinationDialogContext context) {
  Hwnd* const open_dialog = context.open_dialog;
  const Hwnd owner = context.owner;
  // The procedure owns the data; it goes when the dialog is destroyed. Each
  // call holds it too, since a nested loop (the chooser, a question) may
  // see the dialog destroyed underneath.
  auto data = std::make_shared<DestinationDialogData>(DestinationDialogData{std::move(context), {}, {}});
  WindowProc proc = [data](Hwnd dialog, uint32_t msg, MParam mp1, MParam mp2) {
    const std::shared_ptr<DestinationDialogData> held = data;
    return destination_dialog_proc(*held, dialog, msg, mp1, mp2);
  };
  const Hwnd dialog = load_dialog(HWND_DESKTOP, owner, std::move(proc), DLG_DESTINATION);
  if (open_dialog != nullptr) *open_dialog = dialog;
  return dialog;
}

ResultCode confirm_destination(Hwnd owner, const std::string& path, std::vector<std::string>* created) {
  if (exists(path)) {
    return show_string_s(owner, STR_ALREADY_EXISTS, path.c_str(), MB_YESNO | MB_QUERY) == MBID_YES
               ? kSuccess
               : kCancelled;
  }
  if (show_string_s(owner, STR_CREATE_DIRECTORY, path.c_str(), MB_OKCANCEL | MB_QUERY) != MBID_OK) {
    return kCancelled;
  }
  // Every missing directory on the way is made; a rollback removes them
  // again, so the run tells which were its own.
  std::vector<std::string> made;
  const int error = make_directory_path(path, made);
  if (error == 0) {
    if (created) created->insert(created->end(), made.begin(), made.end());
    return kSuccess;
  }
  for (auto dir = made.rbegin(); dir != made.rend(); ++dir) remove_directory(dir->c_str());
  FormatArguments arguments;
  arguments.texts[0] = path.c_str();
  const std::string text = format_table_string(load_string(STR_CANNOT_CREATE), arguments) +
                           "\n\n(" + std::strerror(error) + ")";
  show_message(owner, text, MB_OK | MB_INFORMATION, STR_CANNOT_CREATE);
  return kCannotCreateDestination;
}

}  // namespace kavel
