// The delivery's dialogs over its state. See dialog_openers.h.
#include "shell/dialog_openers.h"

#include "dialogs/about_box.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/progress_dialog.h"
#include "dialogs/validation_box.h"
#include "shell/delivery_flow.h"
#include "shell/delivery_state.h"

namespace kavel {

Hwnd open_about_box(DeliveryState& state) {
  // While the worker validates the packed file, the product is not known
  // yet (and its record is the worker's to write).
  const bool validating = state.validation.box.load() != kNoWindow;
  const std::string product = validating ? std::string() : std::string(state.container.product_description);
  // The box records its own window in state.about_box through the pointer it is given.
  return open_about_box(AboutBoxContext{state.client, product, &state.about_box});
}

Hwnd open_validation_box(DeliveryState& state) {
  return open_validation_box(state.client, state.packed_file_path, state.validation);
}

Hwnd open_progress_dialog(DeliveryState& state) {
  // CMD_REMOVAL_DONE is the command for the end of a removal or of a confirmed cancel's rollback.
  // The flow sets state.progress.completion_command before opening the dialog.
  return open_progress_dialog(ProgressDialogContext{state.client, state.packed_file_path, state.progress,
                                                    state.pause_gate, state.progress_dialog, CMD_REMOVAL_DONE});
}

Hwnd open_destination_dialog(DeliveryState& state) {
  // Uses the running system's places, rooted at the delivery's home directory. The overload below
  // accepts any other place source.
  return open_destination_dialog(state, system_place_source(state.settings.home));
}

Hwnd open_destination_dialog(DeliveryState& state, PlaceSource places) {
  DestinationDialogContext context;
  context.owner = state.client;
  context.request = state.destination_request;
  context.places = std::move(places);
  // The dialog writes its accepted path, the directories it created and its window back through
  // these pointers, so the state must outlive the open dialog.
  context.accepted_path = &state.destination_path;
  context.created_directories = &state.created_directories;
  context.open_dialog = &state.destination_dialog;
  return open_destination_dialog(std::move(context));
}

}  // namespace kavel
