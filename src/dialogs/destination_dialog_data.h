// What the destination dialog keeps while it is open, shared with the
// directory chooser, which writes its choice back into the dialog. The
// dialog's window data points at it; the dialog's procedure owns it.
#pragma once

#include <optional>
#include <vector>

#include "dialogs/drive_list.h"
#include "platform/volumes.h"

namespace kavel {

struct DeliveryState;

struct DestinationDialogData {
  DeliveryState& state;
  PlaceSource source;
  // The drive list's places, item by item.
  std::vector<Place> listed;
  // The file system of a path that no listed place holds, shown as one
  // more item after the places so that its free space can be seen; it
  // takes no part in reading paths.
  std::optional<Place> measured;
};

// The data of an open destination dialog, or null.
DestinationDialogData* destination_dialog_data(Hwnd dialog);

// The drive list's selected place (the measured item included), or null.
const Place* selected_place(Hwnd dialog, const DestinationDialogData& data);

}  // namespace kavel
