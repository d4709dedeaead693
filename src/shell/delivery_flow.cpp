// The delivery flow's steps. See delivery_flow.h.
#include "shell/delivery_flow.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>

#include "container/product_record.h"
#include "container/unpacked_footprint.h"
#include "container/validation.h"
#include "dialogs/message_boxes.h"
#include "dialogs/required_space.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/printable_text.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "resources/string_ids.h"
#include "resources/strings.h"
#include "shell/delivery_signals.h"
#include "shell/delivery_state.h"
#include "shell/dialog_openers.h"
#include "shell/main_window.h"
#include "shell/setup_launcher.h"
#include "shell/worker.h"

namespace kavel {

namespace {

// The product's name as every message shows it; it comes from the packed
// file, so its control characters are spelled out.
std::string product_description(const DeliveryState& state) {
  return printable_text(state.container.product_description);
}

// The product run's section count and size, from the locator record.
uint16_t section_count(const DeliveryState& state) { return product_run_count(state.container); }

void set_signal_phase(DeliveryState& state, SignalPhase phase) {
  std::lock_guard lock(state.signal_mutex);
  state.signal_phase = phase;
}

int signal_exit_status(const DeliveryState& state) { return 128 + state.ending_signal.load(); }

void end_on_signal(DeliveryState& state, const std::string& outcome) {
  state.signal_outcome = outcome;
  end_delivery(state, signal_exit_status(state));
}

void open_progress(DeliveryState& state, uint32_t completion_command) {
  state.progress.completion_command = completion_command;
  open_progress_dialog(state);
  state.progress.dialog_present = state.progress_dialog.load() != kNoWindow;
}

void packed_file_checked(DeliveryState& state, ResultCode result);

// CMD_START_DELIVERY: the packed file proves itself intact and names its product,
// on the worker, behind the validation box.
void start_delivery(DeliveryState& state) {
  // The cyan background shows at once, before the validation keeps us busy.
  show_window(state.frame, false);
  set_window_pos(state.frame, 0, 0, 0, 0, SWP_MAXIMIZE);
  show_window(state.frame, true);
  send_msg(state.client, WM_PAINT, 0, 0);

  open_validation_box(state);
  // Without a worker its failure notice is on its way and ends the run.
  post_to_worker(state, WM_VALIDATE_REQUEST, 0, 0);
}

// CMD_PACKED_FILE_CHECKED: the worker has proved the packed file intact, or not.
void packed_file_checked(DeliveryState& state, ResultCode result) {
  const Hwnd box = state.validation.box.exchange(kNoWindow);
  if (box != kNoWindow) {
    dismiss_dialog(box, 1);
    destroy_window(box);
  }
  if (result == kSuccess || result == kNoProductRecord) {
    state.product_record_read = result == kSuccess;
    if (state.product_record_read) show_product_in_caption(state, product_description(state).c_str());
    post_msg(state.client, WM_COMMAND, CMD_CHOOSE_DESTINATION, 0);
  } else if (result == kCorrupted) {
    const std::string code = std::to_string(result);
    show_string_s(state.client, STR_CORRUPTED, code.c_str(), MB_OK | MB_ERROR);
    end_delivery(state, kExitPackedFileBad);
  } else {
    const std::string code = std::to_string(result);
    show_string_s(state.client, STR_INTERNAL_ERROR, code.c_str(), MB_OK | MB_INFORMATION);
    end_delivery(state, kExitPackedFileBad);
  }
}

// The second-run check: an earlier delivery of this product is offered for
// removal. True when the user chose the removal. The record stays until a
// removal has run or a new delivery is recorded in its place: declining,
// cancelling or a failed unpacking must not orphan the earlier files.
bool offer_removal(DeliveryState& state) {
  const std::string key = destination_record_key(state.packed_file_path);
  const char* app = state.container.product_id;
  const std::optional<std::string> previous = read_profile_value(state.settings.profile, app, key.c_str());
  if (!previous || previous->empty()) return false;
  state.previous_destination = *previous;
  if (show_string_ss(state.client, STR_REMOVE_EARLIER, product_description(state).c_str(), previous->c_str(),
                     MB_YESNO | MB_QUERY) == MBID_YES) {
    state.closing_message_id = STR_REMOVED;
    post_msg(state.client, WM_COMMAND, CMD_REMOVE_PREVIOUS, 0);
    return true;
  }
  state.previous_destination.clear();
  return false;
}

// Deletes the record of the earlier delivery: it has been removed, or it
// names nothing that could be. A failed write only means the next run
// offers the removal again.
void forget_previous_destination(DeliveryState& state) {
  const std::string key = destination_record_key(state.packed_file_path);
  write_profile_string(state.settings.profile, state.container.product_id, key.c_str(), nullptr);
}

// Records where the product was unpacked, then reminds the user that a
// second run deletes it; or, when the record cannot be written, says that
// a second run cannot.
void record_destination(DeliveryState& state) {
  const char* destination = state.destination_directory.c_str();
  // Without a product record no later run could find a record, so none is
  // written.
  int error = 0;
  if (state.product_record_read) {
    const std::string key = destination_record_key(state.packed_file_path);
    error = write_profile_string(state.settings.profile, state.container.product_id, key.c_str(), destination);
  }
  if (error == 0) {
    show_string_ss(state.client, STR_REMINDER, destination, product_description(state).c_str(),
                   MB_OK | MB_INFORMATION);
    return;
  }
  show_message(state.client,
               "The files were unpacked to " + state.destination_directory +
                   ", but the destination could not be recorded (" + std::strerror(error) + ": " +
                   state.settings.profile.path +
                   "), so running this program again cannot remove them. Delete that directory "
                   "yourself once the product is installed.",
               MB_OK | MB_WARNING, MSG_NOT_RECORDED);
}

// The product's setup program, if it names one; returns the exit status.
int run_setup_program(DeliveryState& state) {
  SetupProgram setup;
  const ResultCode result = find_setup_program(state.container, setup);
  if (result == kNoSetupProgram) return kExitDone;
  if (result != kSuccess) {
    show_string_d(state.client, STR_SETUP_NOT_RUN, result, MB_OK | MB_ERROR);
    return kExitStartFailed;
  }
  switch (start_setup_program(state, state.client, setup)) {
    case SetupOutcome::kStarted:
      return kExitDone;
    case SetupOutcome::kNotStarted:
      return kExitStartFailed;
    case SetupOutcome::kFailed:
      return kExitSetupFailed;
  }
  return kExitStartFailed;
}

// CMD_CHOOSE_DESTINATION.
void choose_destination(DeliveryState& state) {
  if (state.product_record_read && offer_removal(state)) return;
  if (state.settings.remove_only) {
    std::fprintf(stderr, "kavel: no earlier delivery of %s is recorded; nothing was removed\n",
                 product_description(state).c_str());
    end_delivery(state, kExitCancelled);
    return;
  }
  DestinationRequest& request = state.destination_request;
  request.title = load_string(STR_DESTINATION_TITLE);
  request.instructions = load_string(STR_DESTINATION_INSTRUCTIONS);
  request.initial_path = state.destination_directory;
  request.required_size = required_destination_size(product_run_size(state.container));
  // What the files take unpacked; should the walk fail, the packed size
  // with its margin is the best figure left.
  UnpackedFootprint footprint;
  state.footprint.reset();
  request.space_needed = nullptr;
  if (read_unpacked_footprint(state.packed_file_path.c_str(), footprint) == kSuccess) {
    state.footprint = footprint;
    request.space_needed = [footprint](uint64_t block_size) {
      return with_margin(space_on_disk(footprint, block_size));
    };
  }
  request.reply_command = CMD_DESTINATION_CHOSEN;
  open_destination_dialog(state);
}

// CMD_DESTINATION_CHOSEN.
void destination_chosen(DeliveryState& state, MParam accepted) {
  if (accepted == 0) {
    show_string_s(state.client, STR_NOT_UNPACKED, product_description(state).c_str(), MB_OK | MB_INFORMATION);
    end_delivery(state, state.destination_refused ? kExitUnpackFailed : kExitCancelled);
    return;
  }
  state.destination_directory = state.destination_path;
  set_signal_phase(state, SignalPhase::kDelivering);
  open_progress(state, CMD_UNPACK_DONE);
  post_to_worker(state, WM_UNPACK_REQUEST, 0, 0);
}

// What a removal kept because it changed since it was unpacked.
void report_kept_files(DeliveryState& state) {
  const std::vector<std::string>& kept = state.worker.engine.kept;
  if (kept.empty()) return;
  std::string text = "Kept " + std::to_string(kept.size()) + (kept.size() == 1 ? " file" : " files") +
                     " that changed since " + (kept.size() == 1 ? "it was" : "they were") + " unpacked:";
  for (const std::string& name : kept) text += "\n" + printable_text(name);
  show_message(state.client, text, MB_OK | MB_INFORMATION, MSG_KEPT_FILES);
}

// CMD_UNPACK_DONE: the destination is recorded, the user reminded, and the
// product's setup program started.
void unpack_done(DeliveryState& state, MParam unpacked) {
  if (state.ending_signal.load() != 0) {
    if (unpacked == 0) {
      end_on_signal(state, "what this run unpacked was removed");
      return;
    }
    // The unpacking ended before it saw the cancel: it is undone all the same.
    open_progress(state, CMD_REMOVAL_DONE);
    post_to_worker(state, WM_REMOVAL_REQUEST, 0, 0);
    return;
  }
  if (unpacked == 0) {
    report_kept_files(state);  // a rollback keeps what changed meanwhile
    end_delivery(state, kExitUnpackFailed);
    return;
  }
  // Delivered: what the unpacking replaced is no longer wanted.
  keep_unpacked(state.worker.engine);
  if (state.settings.notice && section_count(state) != 0 && !carries_digest(state.container)) {
    state.settings.notice("this file carries no digest; only its members' checks were made", false);
  }
  if (state.no_execute) {
    end_delivery(state, kExitDone);
    return;
  }
  if (section_count(state) != 0) record_destination(state);
  if (state.ending_signal.load() != 0) {
    end_on_signal(state, "the product was unpacked to " + state.destination_directory +
                             " and recorded, but its setup program was not started");
    return;
  }
  set_signal_phase(state, state.settings.wait_for_setup ? SignalPhase::kSetupRunning : SignalPhase::kIdle);
  end_delivery(state, run_setup_program(state));
}

// CMD_REMOVAL_DONE: a removal has ended.
void removal_done(DeliveryState& state) {
  report_kept_files(state);
  if (state.closing_message_id == STR_REMOVED) forget_previous_destination(state);
  if (state.ending_signal.load() != 0) {
    end_on_signal(state, state.closing_message_id == STR_REMOVED ? "the earlier delivery was removed first"
                                                                     : "what this run unpacked was removed");
    return;
  }
  if (section_count(state) != 0) {
    show_string_s(state.client, state.closing_message_id, product_description(state).c_str(), MB_OK | MB_INFORMATION);
  }
  // Removing an earlier delivery was what the user asked for; the rollback
  // of a cancelled unpacking was not.
  end_delivery(state, state.closing_message_id == STR_REMOVED ? kExitDone : kExitCancelled);
}

// CMD_REMOVE_PREVIOUS. A record that does not name a directory of its own (edited, or
// left by a delivery whose directory is gone) deletes nothing.
void remove_previous(DeliveryState& state) {
  if (const char* refusal = removal_refusal(state.previous_destination)) {
    show_message(state.client,
                 "The earlier delivery cannot be removed from " + state.previous_destination + ": " + refusal +
                     ". Nothing was deleted.",
                 MB_OK | MB_ERROR, MSG_CANNOT_REMOVE);
    // A record that names nothing removable can never be acted on.
    forget_previous_destination(state);
    end_delivery(state, kExitCancelled);
    return;
  }
  set_signal_phase(state, SignalPhase::kDelivering);
  open_progress(state, CMD_REMOVAL_DONE);
  post_to_worker(state, WM_REMOVAL_REQUEST, 0, 0);
}

// A signal during the delivery: an unpacking stops at the worker's next
// cancel check and is rolled back; a removal (a rollback among them) runs
// to its end. The flow then ends with 128 + the signal's number.
void signal_received(DeliveryState& state, int signal_number) {
  const bool cancelled = cancel_unpacking(state);
  if (state.settings.notice) {
    state.settings.notice(std::string(signal_name(signal_number)) + " received: " +
                              (cancelled ? "cancelling; what this run unpacked is removed"
                                         : "ending once the running removal is finished"),
                          true);
  }
  answer_open_boxes_after_signal();
  start_timer(state.client, kSignalTimer, kSignalTimerMs);
}

}  // namespace

void answer_open_boxes_after_signal() {
  for (const MessageBoxView& box : open_message_boxes()) {
    const auto has = [&box](uint32_t button) {
      return std::find(box.buttons.begin(), box.buttons.end(), button) != box.buttons.end();
    };
    user_answer_message_box(box.box, has(MBID_YES) ? MBID_YES : has(MBID_OK) ? MBID_OK : box.default_button);
  }
}

void run_flow_command(DeliveryState& state, uint16_t command, MParam mp2) {
  switch (command) {
    case CMD_START_DELIVERY:
      start_delivery(state);
      break;
    case CMD_PACKED_FILE_CHECKED:
      packed_file_checked(state, static_cast<ResultCode>(mp2));
      break;
    case CMD_CHOOSE_DESTINATION:
      choose_destination(state);
      break;
    case CMD_DESTINATION_CHOSEN:
      destination_chosen(state, mp2);
      break;
    case CMD_UNPACK_DONE:
      unpack_done(state, mp2);
      break;
    case CMD_REMOVAL_DONE:
      removal_done(state);
      break;
    case CMD_REMOVE_PREVIOUS:
      remove_previous(state);
      break;
    case CMD_SIGNAL_RECEIVED:
      signal_received(state, static_cast<int>(mp2));
      break;
    default:
      break;  // F3 (261) and every other command do nothing
  }
}

void end_delivery(DeliveryState& state, int exit_status) {
  // Once the delivery is over a signal ends the program as it would have;
  // after a signal's own ending, further signals change nothing.
  if (state.ending_signal.load() == 0) set_signal_phase(state, SignalPhase::kIdle);
  state.exit_status = exit_status;
  state.ended = true;
  post_msg(state.client, WM_QUIT, exit_status, 0);
}

std::string destination_record_key(const std::string& packed_file_path) {
  std::string key = packed_file_path.substr(packed_file_path.find_last_of('/') + 1);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

uint64_t required_destination_size(uint32_t run_size) { return with_margin(run_size); }

}  // namespace kavel
