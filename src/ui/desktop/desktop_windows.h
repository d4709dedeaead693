// What the desktop module is told of the program's windows: each frame and
// dialog and what lies in them, read from the platform's model with the
// platform's own answers (the focus, the button Enter presses, the window
// the keyboard belongs in), and a signature that tells whether a window
// changed since it was last sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message.h"
#include "ui/desktop/desktop_module_abi.h"

namespace kavel {

struct DesktopMenuItem {
  uint16_t id = 0;
  bool disabled = false;
  std::string text;
};

// One window as the module gets it (KavelWindow without its pointers).
struct DesktopWindow {
  Hwnd hwnd = kNoWindow;
  Hwnd parent = kNoWindow;  // kNoWindow for a top-level window
  Hwnd owner = kNoWindow;   // a top-level window
  uint32_t kind = 0;        // KAVEL_KIND_*
  uint32_t flags = 0;       // KAVEL_WINDOW_*
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  int32_t parent_cx = 0, parent_cy = 0;
  std::string text;
  std::string label;
  std::vector<std::string> items;
  int32_t selection = -1;
  std::vector<DesktopMenuItem> menu;
};

// Every frame and dialog, each followed by its parts in their order.
std::vector<DesktopWindow> describe_desktop_windows();

// Everything about the window that shows, as one string.
std::string desktop_window_signature(const DesktopWindow& window);

// The top-level window the keyboard belongs in: the active dialog, else the
// main window; kNoWindow for none.
Hwnd desktop_active_window();

// Calls `send` with the window as the module's C structure.
template <typename Send>
void with_module_window(const DesktopWindow& window, Send send) {
  std::vector<const char*> items;
  for (const std::string& item : window.items) items.push_back(item.c_str());
  std::vector<KavelMenuItem> menu;
  for (const DesktopMenuItem& item : window.menu) {
    menu.push_back({item.id, static_cast<uint16_t>(item.disabled ? 1 : 0), item.text.c_str()});
  }
  KavelWindow out{};
  out.hwnd = window.hwnd;
  out.parent = window.parent;
  out.owner = window.owner;
  out.kind = window.kind;
  out.flags = window.flags;
  out.x = window.x;
  out.y = window.y;
  out.cx = window.cx;
  out.cy = window.cy;
  out.text = window.text.c_str();
  out.label = window.label.c_str();
  out.items = items.data();
  out.item_count = static_cast<uint32_t>(items.size());
  out.selection = window.selection;
  out.menu = menu.data();
  out.menu_count = static_cast<uint32_t>(menu.size());
  send(out);
}

}  // namespace kavel
