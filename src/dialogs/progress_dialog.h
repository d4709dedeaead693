// The progress dialog: what the user watches while the worker unpacks or
// removes. It shows a status word, a clock that counts its one-second timer,
// the percent bar (painted with the progress state's percent_done), the packed file
// and the file being written, and a Cancel button. The worker writes the
// status and target texts and disables Cancel itself, repaints the bar with
// a synchronous WM_PAINT, and ends every operation by sending command 414
// with 1 (unpacked) or 0; the dialog then closes and posts the state's
// progress state's completion_command with that flag to its owner.
//
// Cancel asks whether to cancel (STR_CANCEL_QUESTION). While the question is open the
// worker stands still: the dialog closes the pause gate before it
// asks and opens it after the answer, and the worker waits at the gate at
// its next cancel check. Yes sets cancel_requested, shows "Canceling" and
// makes the dialog post the context's cancelled_command when it closes. An operation that ends while
// the question is open is passed on once the question is answered, as it
// ended; the answer then comes too late to change it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/progress_state.h"
#include "platform/message.h"
#include "resources/dialog_templates.h"
#include "platform/pause_gate.h"

namespace kavel {

// The command the worker sends when an operation has ended; mp2 1 when the
// product was unpacked, else 0.
constexpr uint16_t kOperationFinishedCommand = 414;
// The dialog's clock timer.
constexpr uint16_t kClockTimer = 1;
constexpr uint32_t kClockIntervalMs = 1000;

// What the progress dialog reads and what it shares with the worker; all
// of it must outlive the dialog.
struct ProgressDialogContext {
  Hwnd owner;                     // the main window: gets the completion command
  std::string packed_file_path;   // shown as the source
  ProgressState& progress;
  PauseGate& pause_gate;          // closed while the cancel question is open
  std::atomic<Hwnd>& open_dialog; // holds the dialog while it is open
  // What the dialog posts instead of the completion command once the user
  // has confirmed a cancel.
  uint32_t cancelled_command = 0;
};

// Opens the dialog, modeless and owned by the context's owner, and records
// it in the context's open_dialog. The flow sets completion_command first.
// Main thread. Returns the dialog, or kNoWindow.
Hwnd open_progress_dialog(const ProgressDialogContext& context);

}  // namespace kavel
