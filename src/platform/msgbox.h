// Modal message boxes.
//
// message_box shows a text with a caption and buttons and returns the button
// the user pressed. It is modal for its owner (the owner takes no input while
// the box is open) and runs a nested loop on the calling thread until the
// answer is in, so messages sent to that thread keep running. A box asked for
// on another thread (the worker) is handed to the main thread, whose renderer
// shows it; the asking thread waits in its own nested loop. Without a renderer
// no box can be shown and the answer is MBID_ERROR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"

namespace kavel {

// Styles: buttons in the low four bits, icon in the next four, flags above.
enum : uint32_t {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNO = 0x0004,
  MB_YESNOCANCEL = 0x0005,
  MB_QUERY = 0x0010,
  MB_WARNING = 0x0020,
  MB_INFORMATION = 0x0030,
  MB_ERROR = 0x0040,
  MB_DEFBUTTON2 = 0x0100,
  MB_DEFBUTTON3 = 0x0200,
  MB_MOVEABLE = 0x4000,
  MB_BUTTON_MASK = 0x000F,
  MB_ICON_MASK = 0x00F0,
};

// Answers.
enum : uint32_t {
  MBID_OK = 1,
  MBID_CANCEL = 2,
  MBID_YES = 6,
  MBID_NO = 7,
  MBID_ERROR = 0xFFFF,
};

// The caption a box gets when it is given none.
constexpr const char* kDefaultCaption = "Error";

// A box as renderers and the headless driver see it.
struct MessageBoxView {
  uint32_t box = 0;             // this box's number, unique while the window system lives
  uint16_t window_id = 0;
  // Which of the program's messages this is (its string id), so that what
  // a box means never depends on its wording; 0 for none.
  uint32_t message_id = 0;
  Hwnd owner = kNoWindow;
  std::string text;
  std::string caption;
  uint32_t style = 0;
  std::vector<uint32_t> buttons;  // MBID_* in the order they show
  uint32_t default_button = 0;    // the one that has the focus when the box opens
  uint32_t focused_button = 0;    // the one Enter and Space press now
  bool from_main_thread = true;   // false: asked for by another thread
};

// Shows a modal box and returns the MBID_* of the button pressed, or MBID_ERROR
// when it cannot be shown (no renderer, unknown button style, no main thread
// loop). `caption` null means kDefaultCaption. The text is kept whole.
// `message_id` goes to the view as it is.
uint32_t message_box(Hwnd parent, Hwnd owner, std::string_view text, const char* caption,
                     uint16_t window_id, uint32_t style, uint32_t message_id = 0);

// The buttons of a style, in order; empty for an unknown button style.
std::vector<uint32_t> message_box_buttons(uint32_t style);
// "OK", "Cancel", "Yes", "No", or "?".
const char* message_box_button_name(uint32_t result);
// The boxes open now, oldest first.
std::vector<MessageBoxView> open_message_boxes();

}  // namespace kavel
