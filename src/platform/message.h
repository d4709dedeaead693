// Messages: the numbers, parameter packing and codes that windows exchange.
// A message is a window handle, a message number and two parameters; the
// program's own messages start at WM_USER. Commands and control notifications
// pack two 16-bit halves into one parameter, low half first.
#pragma once

#include <cstdint>

namespace kavel {

// A window handle. 0 is no window; handles are never reused while a window
// system lives, so a stale handle simply stops being a window.
using Hwnd = uint32_t;
// A message parameter or result: wide enough for a number or a pointer.
using MParam = intptr_t;
using MResult = intptr_t;

constexpr Hwnd kNoWindow = 0;
constexpr Hwnd HWND_DESKTOP = 1;  // parent of every top-level window
constexpr Hwnd HWND_OBJECT = 2;   // parent of invisible object windows

// The system's messages. Their numbers are ours; programs name them.
enum : uint32_t {
  WM_NULL = 0,
  WM_CREATE = 1,      // sent while a window is created; a non-zero result refuses it
  WM_DESTROY = 2,     // sent to a window and then its children before they go
  WM_CLOSE = 3,       // the user or the program asks a window to close
  WM_QUIT = 4,        // ends the message loop: get_msg returns false
  WM_PAINT = 5,       // draw what the model does not show (begin_paint gives the surface)
  WM_TIMER = 6,       // mp1: the timer id
  WM_COMMAND = 7,     // mp1: low half the command; mp2: low half the source (CMDSRC_*)
  WM_SYSCOMMAND = 8,  // mp1: low half the system menu command (SC_*)
  WM_CONTROL = 9,     // mp1: low half the control id, high half the code; mp2: the control
  WM_INITDLG = 10,    // sent by load_dialog before the dialog shows; mp2: the create data
  WM_INITMENU = 11,   // posted to a frame's client before a menu command the user picked
  WM_HELP = 12,       // a help button was pressed; mp1: low half its id
  WM_INTERRUPT = 13,  // the user pressed the interrupt key (Ctrl-C in a terminal)
  WM_USER = 0x1000,   // the program's own messages start here
};

// Where a WM_COMMAND came from (low half of mp2 when the user made it).
enum : uint16_t {
  CMDSRC_OTHER = 0,
  CMDSRC_PUSHBUTTON = 1,  // a push button, Enter (default button) or Escape
  CMDSRC_MENU = 2,
  CMDSRC_ACCELERATOR = 3,
};

// The dialog results and command numbers of the two standard buttons.
enum : uint16_t {
  DID_OK = 1,
  DID_CANCEL = 2,
  DID_ERROR = 0xFFFF,
};

// Notification codes in the high half of a WM_CONTROL's mp1.
enum : uint16_t {
  EN_SETFOCUS = 1,     // an entry field received the input focus
  EN_KILLFOCUS = 2,    // an entry field lost it
  EN_CHANGE = 4,       // the user changed an entry field's text
  CBN_EFCHANGE = 1,    // the text in a combo box's entry line changed
  CBN_LBSELECT = 4,    // the user picked an item of a combo box's list
  LN_SELECT = 1,       // the user selected a list box item
  LN_ENTER = 5,        // the user opened a list box item (Enter or double click)
  BN_CLICKED = 1,      // not sent for push buttons, which send WM_COMMAND
};

// One message as get_msg hands it out.
struct Msg {
  Hwnd hwnd = kNoWindow;
  uint32_t msg = WM_NULL;
  MParam mp1 = 0;
  MParam mp2 = 0;
};

// Packs two 16-bit halves into a parameter, low half first.
constexpr MParam mp_from_2short(uint16_t low, uint16_t high) {
  return static_cast<MParam>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
// The low 16 bits of a parameter.
constexpr uint16_t short1_from_mp(MParam mp) {
  return static_cast<uint16_t>(static_cast<uintptr_t>(mp) & 0xFFFF);
}
// Bits 16 to 31 of a parameter.
constexpr uint16_t short2_from_mp(MParam mp) {
  return static_cast<uint16_t>((static_cast<uintptr_t>(mp) >> 16) & 0xFFFF);
}

}  // namespace kavel
