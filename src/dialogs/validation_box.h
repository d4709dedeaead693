// The validation wait box: a small box without title bar that says which
// packed file is being validated and shows a percent bar while the main
// thread hashes it. The main thread is busy meanwhile, so the box is not
// repainted from the message loop: each progress report paints the bar
// directly.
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

// The validation's progress callback: paints the box's bar for `done` bytes
// of `total`. Main thread.
void report_validation_progress(DeliveryState& state, int64_t done, int64_t total);

// The percentage the bar shows for `done` of `total`, in 64 bits, so a
// packed file past 2 GiB counts up like any other. A total of 0 comes only
// from a file so small that its end is near: it gives 100. The result may
// be negative or above 100; the bar paints both as 100.
int64_t validation_percent(int64_t done, int64_t total);

}  // namespace kavel
