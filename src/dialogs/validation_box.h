// The validation wait box: a small box without title bar that says which
// packed file is being validated and shows a percent bar while the worker
// hashes it. The box repaints its bar from the shared percentage; each
// progress report that changes it asks for that repaint.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/message.h"
#include "resources/dialog_templates.h"

namespace kavel {

// The box and the percentage its bar shows: the thread that validates
// reports, the main thread paints.
struct ValidationProgress {
  std::atomic<Hwnd> box{kNoWindow};
  std::atomic<uint32_t> percent{0};
};

// Opens the box for `packed_file_path`, modeless and owned by `owner`,
// shows it and records it in `progress`. The flow dismisses it when
// validation has ended. Main thread. Returns the box, or kNoWindow.
Hwnd open_validation_box(Hwnd owner, const std::string& packed_file_path, ValidationProgress& progress);

// The validation's progress callback: records the percentage for `done`
// bytes of `total` and, when it changed and the screen follows changes,
// has the box repaint its bar (a send, so on the worker it waits until the
// main thread has painted).
// Any thread.
void report_validation_progress(ValidationProgress& progress, int64_t done, int64_t total);

// The percentage the bar shows for `done` of `total`, in 64 bits, so a
// packed file past 2 GiB counts up like any other. A total of 0 comes only
// from a file so small that its end is near: it gives 100. The result may
// be negative or above 100; the bar paints both as 100.
int64_t validation_percent(int64_t done, int64_t total);

}  // namespace kavel
