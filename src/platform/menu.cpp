// Menus: the item model of system menus and menu bars.
#include "platform/menu.h"

#include <algorithm>

#include "platform/window.h"
#include "platform/window_system_state.h"

namespace kavel {

using detail::state;
using detail::State;

namespace {

// Null unless `menu` is a window of kind Menu. The pointer points into the window, so it is only
// used while the mutex is held.
std::vector<MenuItem>* items_of(State* s, Hwnd menu) {
  detail::Window* window = s->find(menu);
  if (window == nullptr || window->kind != WindowKind::Menu) return nullptr;
  return &window->menu;
}

MenuItem* find_item(std::vector<MenuItem>& items, uint16_t id, bool include_submenus) {
  // The search is depth first: an item is checked before its own submenu, which is searched before
  // the next sibling, so with duplicate ids the first in that order is found.
  for (MenuItem& item : items) {
    if (item.id == id) return &item;
    if (include_submenus) {
      if (MenuItem* found = find_item(item.submenu, id, true)) return found;
    }
  }
  return nullptr;
}

bool erase_item(std::vector<MenuItem>& items, uint16_t id, bool include_submenus) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->id == id) {
      // Returning right after erase means the invalidated iterator is never used again.
      items.erase(it);
      return true;
    }
    if (include_submenus && erase_item(it->submenu, id, true)) return true;
  }
  return false;
}

}  // namespace

bool query_menu_item(Hwnd menu, uint16_t id, bool include_submenus, MenuItem* out) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  std::vector<MenuItem>* items = items_of(s, menu);
  if (items == nullptr) return false;
  MenuItem* item = find_item(*items, id, include_submenus);
  if (item == nullptr) return false;
  // The item is copied while the lock is held, so `out` never points into the model.
  if (out != nullptr) *out = *item;
  return true;
}

bool delete_menu_item(Hwnd menu, uint16_t id, bool include_submenus) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  std::vector<MenuItem>* items = items_of(s, menu);
  if (items == nullptr || !erase_item(*items, id, include_submenus)) return false;
  // mark_dirty puts the menu on the list that the renderer is told about.
  s->mark_dirty(menu);
  return true;
}

bool insert_menu_item(Hwnd menu, const MenuItem& item) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  std::vector<MenuItem>* items = items_of(s, menu);
  if (items == nullptr) return false;
  // No check is made for an existing item with the same id.
  items->push_back(item);
  s->mark_dirty(menu);
  return true;
}

bool set_menu_item_attribute(Hwnd menu, uint16_t id, uint16_t mask, uint16_t value) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  std::vector<MenuItem>* items = items_of(s, menu);
  // Unlike query_menu_item and delete_menu_item, this always searches submenus.
  MenuItem* item = items == nullptr ? nullptr : find_item(*items, id, true);
  if (item == nullptr) return false;
  // Bits outside `mask` keep their value, and bits of `value` outside it are ignored: attribute
  // 0x2000, mask 0x4000 and value 0x4000 give 0x6000.
  item->attribute = static_cast<uint16_t>((item->attribute & ~mask) | (value & mask));
  s->mark_dirty(menu);
  return true;
}

std::vector<MenuItem> query_menu_items(Hwnd menu) {
  State* s = state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  std::vector<MenuItem>* items = items_of(s, menu);
  // A handle that is not a Menu window gives an empty list, the same as an empty menu.
  return items == nullptr ? std::vector<MenuItem>{} : *items;
}

std::vector<MenuItem> standard_system_menu(uint32_t frame_flags) {
  // An action the frame lacks gets MIA_DISABLED; one it has gets 0.
  auto state_of = [](bool can) { return can ? uint16_t{0} : uint16_t{MIA_DISABLED}; };
  bool sizes = (frame_flags & FCF_SIZEBORDER) != 0;
  bool minimizes = (frame_flags & FCF_MINBUTTON) != 0;
  bool maximizes = (frame_flags & FCF_MAXBUTTON) != 0;
  MenuItem menu{SC_SYSMENU, 0, "", {}};
  // A window starts in its normal size, so there is nothing to restore yet.
  menu.submenu = {
      {SC_RESTORE, MIA_DISABLED, "~Restore", {}},
      {SC_MOVE, 0, "~Move", {}},
      {SC_SIZE, state_of(sizes), "~Size", {}},
      {SC_MINIMIZE, state_of(minimizes), "Mi~nimize", {}},
      {SC_MAXIMIZE, state_of(maximizes), "Ma~ximize", {}},
      {SC_CLOSE, 0, "~Close", {}},
      {SC_TASKMANAGER, 0, "~Window list", {}},
  };
  return {menu};
}

}  // namespace kavel
