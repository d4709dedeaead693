// The progress state that the worker thread, the progress dialog and the
// delivery flow share. The worker writes the percentage and reads the cancel
// flag while the main thread paints and sets them, so the words two threads
// touch are atomics; a stale value only shows a slightly older percentage.
#pragma once

#include <atomic>
#include <cstdint>

namespace kavel {

struct ProgressState {
  // Whether the progress dialog exists; the worker skips every dialog update
  // while it does not. Written by the main thread.
  std::atomic<bool> dialog_present{false};
  // Percentage of the running operation; above 100 is shown as 100.
  std::atomic<uint32_t> percent_done{0};
  // Set when the user confirms cancelling; the engine stops at its next check.
  std::atomic<uint32_t> cancel_requested{0};
  // The command the progress dialog posts when it closes. Main thread only.
  std::atomic<uint32_t> completion_command{0};
};

}  // namespace kavel
