// What the terminal renderer itself remembers between frames: where the
// cursor stands in each entry field and how far it has scrolled, which item
// the keyboard is on in a list, an open drop-down, the highlighted menu item,
// the program's paint calls per
// window, and the places on screen a mouse click can hit. None of it is a
// decision: the model (platform/) holds texts, selections and the focus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/paint.h"
#include "platform/window.h"
#include "ui/terminal/terminal_grid.h"

namespace kavel {

// The cursor in an entry field, in characters, and the first character shown.
// `text` is the model text they belong to: when the program changes the text,
// the cursor goes to its end.
struct EntryCursor {
  size_t cursor = 0;
  size_t scroll = 0;
  std::string text;
  bool known = false;
};

// A list's keyboard cursor (the item Enter opens) and first row shown.
// When the items change (a directory entered), the cursor starts afresh.
struct ListCursor {
  int32_t cursor = 0;
  int32_t scroll = 0;
  size_t items_key = 0;
};

struct TerminalUiState {
  std::map<Hwnd, EntryCursor> entries;
  std::map<Hwnd, ListCursor> lists;
  Hwnd open_combo = kNoWindow;  // the combo box whose drop-down is open
  ListCursor drop;              // the drop-down's cursor
  bool menu_active = false;     // F10: the menu bar has the keyboard
  int menu_index = 0;

  // Forgets what belongs to windows that are gone.
  void forget_gone();
};

// What a mouse click at a place means.
enum class HotKind : uint8_t { Button, Entry, ListItem, Combo, DropItem, MenuItem, BoxButton, Window };

struct Hotspot {
  CellRect rect;
  HotKind kind = HotKind::Window;
  Hwnd window = kNoWindow;  // the dialog or frame
  uint16_t id = 0;          // control id or menu command
  int32_t index = 0;        // list item
  uint32_t box = 0;         // message box number
  uint32_t result = 0;      // message box button
};

// The program's paint calls, kept per window so that the screen can be drawn
// again (after a box closes, after a resize) without asking the program. A
// fill drops the earlier calls it covers, so a bar painted a thousand times
// keeps only its last picture.
class PaintStore {
 public:
  void add(const PaintOp& op);
  const std::vector<PaintOp>& ops(Hwnd hwnd) const;
  void forget_gone();

 private:
  std::map<Hwnd, std::vector<PaintOp>> ops_;
};

}  // namespace kavel
