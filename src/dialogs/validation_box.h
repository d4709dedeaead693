// The validation wait box: a small box without title bar that says which
// packed file is being validated and shows a percent bar while the worker
// hashes it. The box repaints its bar from the state's validation
// percentage; each progress report that changes it asks for that repaint.
#pragma once

#include <cstdint>

#include "platform/message.h"

namespace kavel {

struct DeliveryState;

// Controls of the wait box (template 700).
enum : uint16_t {
  VALIDATION_TEXT = 701,
  VALIDATION_BAR = 403,
};

// Opens the box, modeless and owned by the main window, shows it and records
// it as the state's validation box. The flow dismisses it when validation
// has ended. Main thread. Returns the box, or kNoWindow.
Hwnd open_validation_box(DeliveryState& state);

// The validation's progress callback: records the percentage for `done`
// bytes of `total` and, when it changed, has the box repaint its bar (a
// send, so on the worker it waits until the main thread has painted).
// Any thread.
void report_validation_progress(DeliveryState& state, int64_t done, int64_t total);

// The percentage the bar shows for `done` of `total`, in 64 bits, so a
// packed file past 2 GiB counts up like any other. A total of 0 comes only
// from a file so small that its end is near: it gives 100. The result may
// be negative or above 100; the bar paints both as 100.
int64_t validation_percent(int64_t done, int64_t total);

}  // namespace kavel
