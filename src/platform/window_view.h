// A window as a renderer reads it: one consistent copy of its part of the
// model, taken under the window system's lock, so a renderer never sees a text
// half changed by another thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace kavel {

struct WindowView {
  Hwnd hwnd = kNoWindow;
  WindowKind kind = WindowKind::Object;
  Hwnd parent = kNoWindow;
  Hwnd owner = kNoWindow;
  uint16_t id = 0;
  std::string text;            // a combo box: its selected item's text
  WindowPos pos;               // pos.visible: the window's own flag
  bool visible = false;        // it and all its parents show
  bool enabled = true;
  bool focused = false;
  bool maximized = false;
  uint32_t frame_flags = 0;    // FCF_* of frames and dialogs
  uint32_t control_flags = 0;  // CTL_* of controls
  std::string font;
  std::vector<std::string> items;
  int32_t selection = -1;
  int32_t text_limit = 0;
  std::vector<Hwnd> children;  // in creation order
};

// Copies a window's state; false when it is not a window.
bool describe_window(Hwnd hwnd, WindowView* out);
// The desktop's children, bottom first (the last shown is on top).
std::vector<Hwnd> top_level_windows();

// How many windows exist, of every thread: what a shutdown has left.
size_t live_window_count();

}  // namespace kavel
