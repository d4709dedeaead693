// The destination dialog: where the product is to be unpacked. It shows the
// request's instructions, a path field with a Browse button, the space the
// product needs and the drive list of places with their free space. On OK
// it turns what was typed into a full path (dialogs/destination_path.h),
// warns when the place seems too small, has the user confirm an existing
// directory or create a missing one, and posts the request's reply command
// to the main window with 1; on Cancel with 0. Everything that differs from
// one use to another comes in the state's DestinationRequest.
#pragma once

#include <string>
#include <vector>

#include "container/result_code.h"
#include "dialogs/drive_list.h"
#include "platform/message.h"

namespace kavel {

struct DeliveryState;

// Controls of the destination dialog (template 300).
enum : uint16_t {
  DEST_INSTRUCTIONS = 301,
  DEST_BROWSE = 303,
  DEST_PATH = 304,
  DEST_SPACE_AVAILABLE_LABEL = 305,
  DEST_DRIVES = 306,
  DEST_SPACE_REQUIRED_LABEL = 307,
  DEST_SPACE_REQUIRED = 308,
};

// Opens the dialog, modeless and owned by the main window, from the
// state's DestinationRequest, and records it as the state's destination
// dialog. `places` says which places the drive list offers; by default the
// running system's, with the state's home directory. Main thread. Returns
// the dialog, or kNoWindow when it could not be made.
Hwnd open_destination_dialog(DeliveryState& state);
Hwnd open_destination_dialog(DeliveryState& state, PlaceSource places);

// Has the user confirm `path` as the destination: a path where something
// exists already (directory or not) must be confirmed for overwriting
// (942); a missing one is created, with every missing directory above it,
// after the user agreed (914); the directories made are added to `created`
// (when given), outermost first. Returns 5000 when confirmed or created,
// 5104 when it could not be created (the user has seen 915 with the
// system's reason, and nothing made stays), 5109 when the user declined.
// Boxes are owned by `owner`.
ResultCode confirm_destination(Hwnd owner, const std::string& path, std::vector<std::string>* created = nullptr);

}  // namespace kavel
