// The main window: the plain cyan window behind every dialog. It owns every
// dialog and message box of the delivery, and every command of the flow is
// posted to its client window. Its menu has one item, "~About".
#pragma once

#include <cstdint>

#include "platform/message.h"

namespace kavel {

struct DeliveryState;

// Commands that reach the main window from its menu and its keys.
enum : uint16_t {
  CMD_ABOUT = 710,    // menu "~About": opens the about box
  CMD_KEY_F3 = 261,   // F3; the flow ignores it
};

// The first parameter of a WM_CLOSE that closes without asking the user.
constexpr MParam kCloseWithoutAsking = 0xABCD;

// Creates the maximized main window with its menu and records the frame and
// client in `state`. Returns the frame, or kNoWindow when it cannot be made.
// Main thread.
Hwnd create_main_window(DeliveryState& state);

// Adds the product's description to the main window's caption, so the user
// sees what is being delivered: "<program title> - <description>".
void show_product_in_caption(DeliveryState& state, const char* description);

// The client window's procedure.
MResult main_window_proc(DeliveryState& state, Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2);

}  // namespace kavel
