// Accelerator tables: keys that stand for commands in a frame window (the
// main window's F3, say). A renderer reports a key by its name; if the frame's
// table has it, the frame's client receives the command as WM_COMMAND with
// source CMDSRC_ACCELERATOR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"

namespace kavel {

struct Accelerator {
  std::string key;   // "F3", "Ctrl+Q": as renderers name keys
  uint16_t command = 0;
};

// Replaces a frame's (or dialog's) accelerator table. False for no window.
bool set_accelerator_table(Hwnd frame, std::vector<Accelerator> table);
std::vector<Accelerator> query_accelerator_table(Hwnd frame);
// The user pressed `key` in `frame` (main thread). Posts the command to the
// frame's client (or the frame itself) when the table has the key and the
// frame takes input; false otherwise.
bool user_press_key(Hwnd frame, std::string_view key);

}  // namespace kavel
