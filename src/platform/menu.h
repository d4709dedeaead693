// Menus: a frame's system menu and menu bar as a small model of items with
// command ids and attributes. The program looks items up and deletes them
// (a dialog drops Close and its disabled items); the user picks enabled items
// (platform/input.h), which become WM_SYSCOMMAND or WM_COMMAND.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message.h"

namespace kavel {

// System menu commands.
enum : uint16_t {
  SC_HIDE = 0x8001,
  SC_RESTORE = 0x8002,
  SC_SIZE = 0x8003,
  SC_MOVE = 0x8004,
  SC_MINIMIZE = 0x8005,
  SC_MAXIMIZE = 0x8006,
  SC_CLOSE = 0x8007,
  SC_TASKMANAGER = 0x8008,
  SC_SYSMENU = 0x80FF,  // the system menu's own entry; its submenu holds the commands
};

// Item attributes.
enum : uint16_t {
  MIA_CHECKED = 0x2000,
  MIA_DISABLED = 0x4000,
};

struct MenuItem {
  uint16_t id = 0;
  uint16_t attribute = 0;
  std::string text;
  std::vector<MenuItem> submenu;
};

// Finds item `id` in a menu window (FID_SYSMENU or FID_MENU of a frame),
// searching submenus when asked, and copies it to `out` (may be null).
bool query_menu_item(Hwnd menu, uint16_t id, bool include_submenus, MenuItem* out);
// Deletes the first item `id` found as query_menu_item finds it.
bool delete_menu_item(Hwnd menu, uint16_t id, bool include_submenus);
// Appends an item at the menu's top level.
bool insert_menu_item(Hwnd menu, const MenuItem& item);
// Sets the bits of `mask` in an item's attribute to those of `value`.
bool set_menu_item_attribute(Hwnd menu, uint16_t id, uint16_t mask, uint16_t value);
// All items of a menu window (a copy).
std::vector<MenuItem> query_menu_items(Hwnd menu);

// The system menu a frame with these FCF_* flags gets: one SC_SYSMENU entry
// whose submenu holds Restore, Move, Size, Minimize, Maximize, Close and Window
// list, each disabled where the frame cannot do it.
std::vector<MenuItem> standard_system_menu(uint32_t frame_flags);

}  // namespace kavel
