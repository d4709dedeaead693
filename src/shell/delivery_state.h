// The state of one delivery, shared by the program's start-up, the delivery
// flow, the worker thread and the dialogs: the packed file, the directories
// the flow and the dialogs hand to each other, the windows they address, and
// the progress words the worker and the progress dialog share.
//
// One DeliveryState lives for the whole run of the program (run_program keeps
// it); a test creates a fresh one per case. Texts are written by the main
// thread before it posts a request to the worker and read by the worker
// while it works; the message order is their only ordering. The few words
// both threads touch while an operation runs are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/unpacked_footprint.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/validation_box.h"
#include "platform/message.h"
#include "platform/pause_gate.h"
#include "platform/profile.h"
#include "platform/session.h"
#include "resources/string_ids.h"
#include "engine/progress_state.h"
#include "shell/worker.h"

namespace kavel {

// What a SIGINT, SIGTERM or SIGHUP means at the moment it arrives (see
// delivery_signals.h).
enum class SignalPhase {
  kIdle,          // nothing written yet, or the delivery is over: the signal ends us
  kDelivering,    // unpacking, rolling back or removing: the signal cancels
  kSetupRunning,  // an unattended run waits for the setup program: passed on to it
};

// How the delivery ended, which decides the program's exit status.
enum ExitStatus : int {
  kExitDone = 0,           // unpacked (setup started or none named), or an earlier delivery removed
  kExitStartFailed = 1,    // the program could not start, or the setup program could not be started
  kExitUsage = 2,          // bad command line, or nobody there to answer
  kExitPackedFileBad = 3,  // the packed file could not be read or is corrupted
  kExitUnpackFailed = 4,   // unpacking failed, whether or not its files were then removed
  kExitCancelled = 5,      // the user cancelled, quit, or declined
  kExitSetupFailed = 6,    // the setup program ran and failed (unattended runs wait for it)
};

// Where the program shows itself and what it prints beside its windows.
struct DeliverySettings {
  // How the setup program is set apart from us (a terminal hands it over).
  SessionMode session_mode = SessionMode::kHeadless;
  // Where "Unpacking %s\n" goes; null when nothing is printed.
  std::FILE* announce = stdout;
  // --remove: only an earlier delivery is removed; without one, nothing happens.
  bool remove_only = false;
  // The user profile that holds the destination records.
  ProfileFile profile;
  // The home directory, below which the default destination lies.
  std::string home;
  // Wait for the setup program and take its status as ours (unattended runs
  // without --no-wait); otherwise it runs on its own.
  bool wait_for_setup = false;
  // Where the delivery says what no box asks about (a file without digest,
  // a signal taken), and whether that tells of a problem; empty when nobody
  // reads it.
  std::function<void(const std::string&, bool problem)> notice;
};

// The setup program the terminal hands over to once our screen is gone.
struct PendingSetup {
  bool pending = false;
  std::string program;
  std::vector<std::string> argv;
  std::string start_directory;
};

struct DeliveryState {
  DeliverySettings settings;

  // --- facts of the start ---
  bool no_execute = false;              // "/nx": nothing after a successful unpack
  std::string packed_file_path;         // full path of the packed file (our own program file)
  std::string destination_directory;    // first the default destination, then the chosen one

  // --- the main window: every command of the flow goes to the client ---
  Hwnd frame = kNoWindow;
  Hwnd client = kNoWindow;

  // --- dialogs, recorded when loaded (the destination dialog clears its own) ---
  Hwnd destination_dialog = kNoWindow;
  std::atomic<Hwnd> progress_dialog{kNoWindow};  // the worker addresses it
  Hwnd about_box = kNoWindow;

  // --- the flow ---
  std::string previous_destination;  // an earlier delivery to remove; empty for none
  uint32_t closing_message_id = STR_NOT_UNPACKED;  // what CMD_REMOVAL_DONE says
  DestinationRequest destination_request;
  // What the product's files take unpacked, when the packed file told.
  std::optional<UnpackedFootprint> footprint;
  std::string destination_path;      // the directory the destination dialog accepted
  // Directories this run created for the destination (the destination and
  // its missing ancestors), outermost first; a rollback removes them again.
  std::vector<std::string> created_directories;
  bool product_record_read = false;  // CMD_START_DELIVERY got a product record
  // An unattended run could not use its target directory; the destination
  // dialog was then closed for it, which is a failure, not a cancel.
  bool destination_refused = false;

  // --- shared with the worker thread and the progress dialog ---
  ProgressState progress;
  // Closed by the progress dialog while it asks whether to cancel; the worker
  // waits at its next cancel check until the gate opens again.
  PauseGate pause_gate;
  // The packed file's reader; main thread and worker take turns (see container.h).
  Container container;
  // Validation runs on the worker: its box with the percentage it shows,
  // and the flag that stops it when the program ends first.
  ValidationProgress validation;
  std::atomic<bool> stop_validation{false};
  // The worker thread with its engine.
  Worker worker;

  // --- signals: the phase and the setup program's id are written under
  // signal_mutex by the flow and read under it by the signal watcher ---
  std::mutex signal_mutex;
  SignalPhase signal_phase = SignalPhase::kIdle;
  pid_t setup_pid = 0;
  // The signal that cancelled the delivery, set once; 0 for none.
  std::atomic<int> ending_signal{0};
  // What the delivery had done when it ended on that signal.
  std::string signal_outcome;

  // --- how it ends ---
  std::atomic<int> exit_status{kExitDone};
  bool ended = false;        // the delivery posted its WM_QUIT
  PendingSetup pending_setup;
};

}  // namespace kavel
