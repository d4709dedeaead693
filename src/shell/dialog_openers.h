// The delivery's dialogs, each opened with what it may read and change of
// the delivery's state and nothing more: the dialogs know no DeliveryState.
#pragma once

#include "dialogs/drive_list.h"
#include "platform/message.h"

namespace kavel {

struct DeliveryState;

// The about box, naming the product once its record has been read.
Hwnd open_about_box(DeliveryState& state);

// The validation wait box, recorded in state.validation.
Hwnd open_validation_box(DeliveryState& state);

// The progress dialog, recorded in state.progress_dialog; the flow sets
// state.progress.completion_command first.
Hwnd open_progress_dialog(DeliveryState& state);

// The destination dialog for state.destination_request, recorded in
// state.destination_dialog; it writes state.destination_path and
// state.created_directories. `places`: the running system's places by
// default, with the delivery's home directory.
Hwnd open_destination_dialog(DeliveryState& state);
Hwnd open_destination_dialog(DeliveryState& state, PlaceSource places);

}  // namespace kavel
