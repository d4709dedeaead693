// The percent bar: drawn over a placeholder control of a dialog (a filled
// rectangle) by the progress dialog when it paints and by the validation
// box while the main thread is busy hashing. A dark grey track inside the
// placeholder's border, the done part in blue, and the percentage ("  7 %",
// " 42 %", "100 %") in white, centred over it with the track left showing
// behind the text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message.h"

namespace kavel {

// Paints the bar over control `control_id` of `dialog` at `percent` (above
// 100 is painted as 100; 0 is an empty track without text). Main thread.
void draw_percent_bar(Hwnd dialog, uint16_t control_id, uint32_t percent);

// The bar's text for `percent` (0 to 100): right-aligned in three
// positions, a blank and "%".
std::string percent_text(uint32_t percent);

}  // namespace kavel
