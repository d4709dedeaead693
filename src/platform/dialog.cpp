// Dialogs: loading templates, dismissal, the modal loop, the default dialog
// procedure, and the control model of texts, lists and entry limits.
#include "platform/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/menu.h"
#include "platform/window_system_state.h"

namespace kavel {

using detail::state;
using detail::State;
using detail::Window;
using detail::copy_text;

namespace {

// A control of a dialog by id; null for none. Mutex held.
Window* control(State* s, Hwnd dlg, uint16_t id) {
  // Only the dialog's direct children are searched. Menu children such as the system menu are
  // skipped, so a control whose id equals a menu's id is still found.
  Window* dialog = s->find(dlg);
  if (dialog == nullptr) return nullptr;
  for (Hwnd child : dialog->children) {
    Window* found = s->find(child);
    if (found != nullptr && found->id == id && found->kind != WindowKind::Menu) return found;
  }
  return nullptr;
}

bool is_list(const Window* window) {
  return window != nullptr &&
         (window->kind == WindowKind::ListBox || window->kind == WindowKind::ComboBox);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Both sides are lowered unless LSS_CASESENSITIVE is set, and LSS_SUBSTRING is checked before
// LSS_PREFIX. For example, item "Readme.txt" with text "read" matches under LSS_PREFIX but not
// with no flags, and an empty text matches every item under LSS_SUBSTRING.
bool matches(std::string_view item, std::string_view text, uint32_t flags) {
  std::string a = (flags & LSS_CASESENSITIVE) != 0 ? std::string(item) : lower(item);
  std::string b = (flags & LSS_CASESENSITIVE) != 0 ? std::string(text) : lower(text);
  if ((flags & LSS_SUBSTRING) != 0) return a.find(b) != std::string::npos;
  if ((flags & LSS_PREFIX) != 0) return a.compare(0, b.size(), b) == 0;
  return a == b;
}

// Creates the controls of a template below a dialog.
void create_controls(State* s, Hwnd dlg, const DialogTemplate& tmpl) {
  // Only CTL_VISIBLE turns into a window style; all flags are stored on the window afterwards. The
  // mutex is taken per control after create_window has returned, so create_window is never called
  // under the lock.
  for (const ControlTemplate& item : tmpl.controls) {
    uint32_t style = (item.flags & CTL_VISIBLE) != 0 ? uint32_t{WS_VISIBLE} : 0u;
    Hwnd hwnd = create_window({dlg, dlg, item.kind, {}, item.text, item.id, style,
                               {item.x, item.y, item.cx, item.cy, false}});
    std::lock_guard lock(s->mutex);
    if (Window* window = s->find(hwnd)) {
      window->control_flags = item.flags;
      if (item.font != nullptr) window->font = item.font;
    }
  }
}

// Gives the focus to the first control that takes it.
void focus_first_control(Hwnd dlg) {
  // The children are copied under the lock, and the lock is released before can_take_focus, which
  // locks the same mutex itself. The chosen child is focused under a new lock.
  std::vector<Hwnd> children;
  {
    State* s = state();
    std::lock_guard lock(s->mutex);
    if (Window* dialog = s->find(dlg)) children = dialog->children;
  }
  for (Hwnd child : children) {
    if (can_take_focus(child)) {
      State* s = state();
      std::lock_guard lock(s->mutex);
      s->focus_on(child);
      return;
    }
  }
}

}  // namespace

Hwnd load_dialog(Hwnd parent, Hwnd owner, WindowProc proc, const DialogTemplate& tmpl,
                 MParam create_data) {
  State* s = state();
  if (s == nullptr) return kNoWindow;
  // Created hidden; it shows after its procedure has set it up.
  WindowSpec spec{parent, owner, WindowKind::Dialog, {}, tmpl.title, tmpl.id, 0,
                  {tmpl.x, tmpl.y, tmpl.cx, tmpl.cy, false}};
  Hwnd dlg = create_window(spec);
  if (dlg == kNoWindow) return kNoWindow;
  {
    // is_dialog is what dismiss_dialog, is_dialog_dismissed and process_dialog check; they reject
    // any other window. An empty proc leaves whatever procedure create_window gave the window.
    std::lock_guard lock(s->mutex);
    Window* window = s->find(dlg);
    window->is_dialog = true;
    window->frame_flags = tmpl.frame_flags;
    if (proc) window->proc = std::make_shared<const WindowProc>(std::move(proc));
  }
  // The system menu is a Menu child with id FID_SYSMENU, filled with the standard items for these
  // frame flags. control() skips it by its kind.
  if ((tmpl.frame_flags & FCF_SYSMENU) != 0) {
    Hwnd menu = create_window({dlg, dlg, WindowKind::Menu, {}, "", FID_SYSMENU, WS_VISIBLE, {}});
    for (const MenuItem& item : standard_system_menu(tmpl.frame_flags)) insert_menu_item(menu, item);
  }
  // The controls exist before WM_INITDLG, so the procedure can fill their texts and lists there.
  // The procedure may destroy the dialog during WM_INITDLG, and the is_window check then returns
  // kNoWindow.
  create_controls(s, dlg, tmpl);
  MResult chose_focus = detail::call_proc(dlg, WM_INITDLG, 0, create_data);
  if (!is_window(dlg)) return kNoWindow;
  if (tmpl.visible) show_window(dlg, true);
  // A non-zero WM_INITDLG answer means the procedure placed the focus itself. A dialog that stays
  // hidden gets its first-control focus later, in process_dialog.
  if (chose_focus == 0 && tmpl.visible) focus_first_control(dlg);
  return dlg;
}

bool dismiss_dialog(Hwnd dlg, uint32_t result) {
  State* s = state();
  if (s == nullptr) return false;
  {
    std::lock_guard lock(s->mutex);
    Window* window = s->find(dlg);
    if (window == nullptr || !window->is_dialog) return false;
    window->result = result;
  }
  // The lock is released around show_window, so the window is looked up again afterwards. The
  // result is stored before hiding and dismissed is set after it, so a waiting process_dialog
  // finds both in place when it stops.
  show_window(dlg, false);
  std::lock_guard lock(s->mutex);
  Window* window = s->find(dlg);
  window->dismissed = true;
  // Whoever runs this dialog modally must look again.
  if (window->queue != nullptr) window->queue->wake();
  return true;
}

bool is_dialog_dismissed(Hwnd dlg) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* window = s->find(dlg);
  return window != nullptr && window->is_dialog && window->dismissed;
}

uint32_t process_dialog(Hwnd dlg) {
  State* s = state();
  if (s == nullptr) return DID_ERROR;
  Hwnd held = kNoWindow;
  {
    std::lock_guard lock(s->mutex);
    Window* window = s->find(dlg);
    if (window == nullptr || !window->is_dialog) return DID_ERROR;
    // Clearing dismissed lets a dialog that was dismissed before run modally again. The owner's
    // top window gets a hold count; counts add up, so two modal dialogs over one frame keep it
    // held until both end.
    window->dismissed = false;
    held = s->top_window_of(window->owner);
    if (held != kNoWindow) ++s->held[held];
  }
  // Only a hidden dialog is shown here. It gets first-control focus only when the focus is not
  // already inside it; a dialog that is already visible keeps its focus as it is.
  if (!is_window_visible(dlg)) {
    show_window(dlg, true);
    bool focus_inside;
    {
      std::lock_guard lock(s->mutex);
      focus_inside = s->focus != kNoWindow && s->top_window_of(s->focus) == dlg;
    }
    if (!focus_inside) focus_first_control(dlg);
  }
  // When the loop ends for another reason, for example because the dialog was destroyed, dismissed
  // stays false and DID_ERROR is returned below.
  run_until([&] { return !is_window(dlg) || is_dialog_dismissed(dlg); });
  std::lock_guard lock(s->mutex);
  // The map entry is erased when its count reaches zero, so a frame never stays in the map with a
  // zero count.
  if (held != kNoWindow && --s->held[held] <= 0) s->held.erase(held);
  Window* window = s->find(dlg);
  if (window == nullptr || !window->dismissed) return DID_ERROR;
  return window->result;
}

MResult def_dlg_proc(Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_CLOSE:
      // Closing becomes a posted cancel command, so it goes through the same WM_COMMAND path as a
      // Cancel button. WM_COMMAND itself is ignored here, so a procedure that passes it on leaves
      // the dialog open.
      post_msg(dlg, WM_COMMAND, DID_CANCEL, CMDSRC_OTHER);
      return 0;
    case WM_INTERRUPT: {
      // An interrupt concerns the program, not one dialog: the owner (in the
      // end the main window) decides, unless the dialog handled it itself.
      Hwnd owner = query_window(dlg, QW_OWNER);
      // A dialog with no live owner closes itself instead, and that WM_CLOSE then posts DID_CANCEL
      // through the case above.
      if (owner != kNoWindow && owner != HWND_DESKTOP && is_window(owner)) {
        post_msg(owner, WM_INTERRUPT, mp1, mp2);
      } else {
        post_msg(dlg, WM_CLOSE, 0, 0);
      }
      return 0;
    }
    case WM_COMMAND:
    // Answering 0 to WM_INITDLG means load_dialog moves the focus to the first control.
    case WM_INITDLG:
      return 0;
    default:
      return def_window_proc(dlg, msg, mp1, mp2);
  }
}

bool set_dlg_item_text(Hwnd dlg, uint16_t id, std::string_view text) {
  return set_window_text(window_from_id(dlg, id), text);
}

size_t query_dlg_item_text(Hwnd dlg, uint16_t id, char* buffer, size_t size) {
  return query_window_text(window_from_id(dlg, id), buffer, size);
}

std::string dlg_item_text(Hwnd dlg, uint16_t id) { return window_text(window_from_id(dlg, id)); }

bool enable_control(Hwnd dlg, uint16_t id, bool enable) {
  return enable_window(window_from_id(dlg, id), enable);
}

int32_t insert_list_item(Hwnd dlg, uint16_t id, int32_t position, std::string_view text) {
  State* s = state();
  if (s == nullptr) return LIT_ERROR;
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  if (!is_list(list)) return LIT_ERROR;
  auto& items = list->items;
  int32_t count = static_cast<int32_t>(items.size());
  int32_t index;
  // LIT_END is the same value as LIT_FIRST and LIT_NONE (-1), so -1 appends. With
  // LIT_SORTASCENDING the scan moves past every item whose lowered text is at most the key, so an
  // equal item keeps the earlier place. For example, inserting "banana" into "apple", "Cherry"
  // gives index 1.
  if (position == LIT_END) {
    index = count;
  } else if (position == LIT_SORTASCENDING) {
    std::string key = lower(text);
    index = 0;
    while (index < count && lower(items[index]) <= key) ++index;
  } else if (position >= 0 && position <= count) {
    index = position;
  } else {
    return LIT_ERROR;
  }
  items.insert(items.begin() + index, std::string(text));
  // The selection moves down one when the insert lands at or before it. LIT_NONE is -1, so it is
  // never at least index, and an empty selection stays empty.
  if (list->selection >= index) ++list->selection;
  // Marks the list so the renderers mirror the change.
  s->mark_dirty(list->hwnd);
  return index;
}

bool delete_list_item(Hwnd dlg, uint16_t id, int32_t index) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  if (!is_list(list) || index < 0 || index >= static_cast<int32_t>(list->items.size())) {
    return false;
  }
  list->items.erase(list->items.begin() + index);
  // Deleting the selected item clears the selection, and deleting one before it shifts the
  // selection down. For example, selection 3 becomes 2 when item 1 is deleted.
  if (list->selection == index) {
    list->selection = LIT_NONE;
  } else if (list->selection > index) {
    --list->selection;
  }
  s->mark_dirty(list->hwnd);
  return true;
}

bool delete_all_list_items(Hwnd dlg, uint16_t id) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  if (!is_list(list)) return false;
  list->items.clear();
  list->selection = LIT_NONE;
  s->mark_dirty(list->hwnd);
  return true;
}

int32_t query_list_count(Hwnd dlg, uint16_t id) {
  State* s = state();
  if (s == nullptr) return 0;
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  return is_list(list) ? static_cast<int32_t>(list->items.size()) : 0;
}

std::string list_item_text(Hwnd dlg, uint16_t id, int32_t index) {
  State* s = state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  // An unknown control or an out-of-range index gives an empty string, the same as an empty item.
  if (!is_list(list) || index < 0 || index >= static_cast<int32_t>(list->items.size())) return {};
  return list->items[index];
}

size_t query_list_item_text(Hwnd dlg, uint16_t id, int32_t index, char* buffer, size_t size) {
  return copy_text(list_item_text(dlg, id, index), buffer, size);
}

bool select_list_item(Hwnd dlg, uint16_t id, int32_t index) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  if (!is_list(list)) return false;
  // LIT_NONE (-1) clears the selection; any other negative index or any index past the end is
  // refused.
  if (index != LIT_NONE && (index < 0 || index >= static_cast<int32_t>(list->items.size()))) {
    return false;
  }
  list->selection = index;
  s->mark_dirty(list->hwnd);
  return true;
}

int32_t query_list_selection(Hwnd dlg, uint16_t id) {
  State* s = state();
  if (s == nullptr) return LIT_NONE;
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  return is_list(list) ? list->selection : LIT_NONE;
}

int32_t search_list_item(Hwnd dlg, uint16_t id, std::string_view text, uint32_t flags,
                         int32_t start) {
  State* s = state();
  if (s == nullptr) return LIT_NONE;
  std::lock_guard lock(s->mutex);
  Window* list = control(s, dlg, id);
  if (!is_list(list)) return LIT_NONE;
  int32_t count = static_cast<int32_t>(list->items.size());
  // The search starts after `start`. LIT_FIRST, or any negative value, starts at item 0; start 2
  // begins at item 3. It does not wrap, so a start at or past the last item finds nothing.
  for (int32_t index = start < 0 ? 0 : start + 1; index < count; ++index) {
    if (matches(list->items[index], text, flags)) return index;
  }
  return LIT_NONE;
}

bool set_text_limit(Hwnd dlg, uint16_t id, int32_t limit) {
  State* s = state();
  // A negative limit is refused; a limit of 0 is allowed and empties the field.
  if (s == nullptr || limit < 0) return false;
  std::lock_guard lock(s->mutex);
  Window* entry = control(s, dlg, id);
  if (entry == nullptr || entry->kind != WindowKind::EntryField) return false;
  entry->text_limit = limit;
  // A text already longer than the new limit is cut to it. The count is taken in bytes of the
  // stored string.
  if (entry->text.size() > static_cast<size_t>(limit)) entry->text.resize(limit);
  s->mark_dirty(entry->hwnd);
  return true;
}

int32_t query_text_limit(Hwnd dlg, uint16_t id) {
  State* s = state();
  if (s == nullptr) return 0;
  std::lock_guard lock(s->mutex);
  Window* entry = control(s, dlg, id);
  // A missing control or one that is not an entry field gives 0, which is the same as a real limit
  // of 0.
  return entry == nullptr || entry->kind != WindowKind::EntryField ? 0 : entry->text_limit;
}

bool can_take_focus(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  // An unknown handle gives takes_focus a null window.
  return detail::takes_focus(s->find(hwnd));
}

}  // namespace kavel
