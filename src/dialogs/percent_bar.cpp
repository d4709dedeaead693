// Drawing the percent bar. See percent_bar.h.
#include "dialogs/percent_bar.h"

#include "platform/paint.h"
#include "platform/window.h"
#include "dialogs/format_grouped_number.h"

namespace kavel {

std::string percent_text(uint32_t percent) {
  char number[4];
  // A width of 4 gives three right-aligned positions and the NUL: 7 reads "  7", 100 reads "100".
  format_grouped_number(percent, number, sizeof number);
  return std::string(number) + " %";
}

void draw_percent_bar(Hwnd dialog, uint16_t control_id, uint32_t percent) {
  if (percent > 100) percent = 100;
  PaintSurface surface = get_presentation_space(dialog);
  const WindowPos pos = query_window_pos(window_from_id(dialog, control_id));
  const int32_t bx = query_sys_value(SV_CXBORDER);
  const int32_t by = query_sys_value(SV_CYBORDER);
  const Rect track{pos.x + bx, pos.y + by, pos.x + pos.cx - bx, pos.y + pos.cy - by};
  surface.fill_rect(track, CLR_DARKGRAY);
  if (percent == 0) return;
  // Measured from the control's own left edge, so 100 meets the track's
  // right edge exactly.
  Rect done = track;
  // Example: x 10, cx 200 and a border of 1 put the track's right edge at 209; 100 % gives 10 +
  // 199 = 209, and 50 % gives 10 + 99 = 109.
  done.right = pos.x + static_cast<int32_t>(static_cast<uint32_t>(pos.cx - bx) * percent / 100);
  surface.fill_rect(done, CLR_BLUE);
  // Text drawn after this leaves its background unpainted, so the blue and grey parts show behind
  // the digits.
  surface.set_back_mix(BM_LEAVEALONE);
  surface.draw_text(percent_text(percent), track, CLR_WHITE, CLR_DARKGRAY, DT_CENTER | DT_VCENTER);
}

}  // namespace kavel
