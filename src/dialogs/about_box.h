// The about box: which version of the delivery program runs ("2.0", the
// template's own text) and which product the packed file carries (its
// description, "Unnamed product" until a product record has been read).
// It closes on OK, Enter or Escape, posts nothing and is destroyed.
#pragma once

#include "platform/message.h"

namespace kavel {

struct DeliveryState;

// Controls of the about box (template 600).
enum : uint16_t {
  ABOUT_DESCRIPTION = 602,
  ABOUT_VERSION = 608,
  ABOUT_PRODUCT = 609,
};

// Opens a new about box, modeless and owned by the main window, and records
// it as the state's about box. Main thread. Returns it, or kNoWindow.
Hwnd open_about_box(DeliveryState& state);

}  // namespace kavel
