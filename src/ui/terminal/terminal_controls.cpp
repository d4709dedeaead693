// Drawing controls. See terminal_controls.h.
#include "ui/terminal/terminal_controls.h"

#include <algorithm>
#include <functional>

#include "platform/dialog_template.h"
#include "ui/terminal/terminal_text.h"

namespace kavel {

namespace {

// Field colours. The focus colours are shared by entries, combos, buttons and list cursors, and
// the disabled grey by every disabled control.
constexpr Colour kFieldFg = CLR_BLACK;
constexpr Colour kFieldBg = CLR_CYAN;
constexpr Colour kFocusFg = CLR_WHITE;
constexpr Colour kFocusBg = CLR_BLUE;
constexpr Colour kDisabledFg = CLR_DARKGRAY;

// The part of `text` that fits `width` cells, from its start.
std::u32string fit(std::u32string_view text, int width) {
  // Stops at the first character that does not fit, so a wide character at the edge is dropped
  // whole: fitting "ab" followed by a two-cell character into 3 cells gives "ab".
  std::u32string out;
  int used = 0;
  for (char32_t c : text) {
    int w = char_width(c);
    if (used + w > width) break;
    out += c;
    used += w;
  }
  return out;
}

// One line of a static text: line feeds and tabs show as blanks.
std::u32string flatten(std::u32string text) {
  for (char32_t& c : text) {
    // Carriage returns count too, so CR LF becomes two blanks.
    if (c == U'\n' || c == U'\r' || c == U'\t') c = U' ';
  }
  return text;
}

// How an entry field or a combo box shows: greyed when disabled, in the
// focus colours when it has the focus.
struct FieldLook {
  CellRole role;
  Colour fg;
  Colour bg;
};
FieldLook field_look(bool enabled, bool focused) {
  // A disabled field looks disabled whether or not it has the focus, and keeps the field
  // background.
  if (!enabled) return {CellRole::Disabled, kDisabledFg, kFieldBg};
  if (focused) return {CellRole::EntryFocused, kFocusFg, kFocusBg};
  return {CellRole::Entry, kFieldFg, kFieldBg};
}

// Right alignment is checked before centring, so a control with both flags is right-aligned.
// Centring rounds down: a 3-cell text in a 10-cell control at column 5 starts at column 8.
int aligned_col(const CellRect& cells, int width, uint32_t flags) {
  if ((flags & CTL_ALIGN_RIGHT) != 0) return cells.right() - width;
  if ((flags & CTL_ALIGN_CENTER) != 0) return cells.col + (cells.width - width) / 2;
  return cells.col;
}

}  // namespace

// Seeds the key with the item count and folds in each item's hash with factor 31, so reordering
// the items changes the key. draw_list compares it with the remembered key to decide whether to
// reset the list's state.
size_t items_key(const std::vector<std::string>& items) {
  size_t key = items.size();
  for (const std::string& item : items) key = key * 31 + std::hash<std::string>{}(item);
  return key;
}

// Focus is tested first, so a focused default button shows "[>OK<]" rather than "< OK >". Each
// face adds 4 cells to the label.
std::u32string button_face(std::u32string_view label, bool focused, bool enter_target) {
  std::u32string text(label);
  if (focused) return U"[>" + text + U"<]";
  if (enter_target) return U"< " + text + U" >";
  return U"[ " + text + U" ]";
}

// Clamps the cursor to [0, count-1] (0 for an empty list), scrolls just enough to reveal it, then
// stops scroll from leaving blank rows at the end. Example: count 10, rows 4, cursor 7, scroll 2:
// since 7 >= 6, scroll becomes 4, which lies within [0, 6], so items 4 to 7 show.
void keep_in_view(ListCursor& list, int32_t count, int rows) {
  // Treats a non-positive row count as one row.
  rows = std::max(rows, 1);
  list.cursor = std::clamp(list.cursor, 0, std::max(count - 1, 0));
  if (list.cursor < list.scroll) list.scroll = list.cursor;
  if (list.cursor >= list.scroll + rows) list.scroll = list.cursor - rows + 1;
  list.scroll = std::clamp(list.scroll, 0, std::max(count - rows, 0));
}

void ControlPainter::draw(const WindowView& control, Hwnd dlg, const CellRect& cells) {
  // Invisible controls and controls with no cells draw nothing and leave no hotspot.
  if (!control.visible || cells.empty()) return;
  switch (control.kind) {
    case WindowKind::StaticText: draw_static(control, cells); break;
    case WindowKind::GroupBox: draw_group(control, cells); break;
    case WindowKind::PushButton: draw_button(control, dlg, cells); break;
    case WindowKind::EntryField: draw_entry(control, dlg, cells); break;
    case WindowKind::ComboBox: draw_combo(control, dlg, cells); break;
    case WindowKind::ListBox: draw_list(control, dlg, cells); break;
    default: break;  // a filled rectangle shows what the program paints on it
  }
}

void ControlPainter::draw_static(const WindowView& control, const CellRect& cells) {
  CellRole role = control.enabled ? CellRole::Dialog : CellRole::Disabled;
  Colour fg = control.enabled ? kFaceFg : kDisabledFg;
  std::u32string text = decode_utf8(control.text);
  std::vector<std::u32string> lines;
  // With word breaking, wrap_text splits the text to the width; otherwise the text becomes one
  // flattened line. Lines beyond the control's height are dropped, and each line is cut to the
  // width before it is aligned.
  if ((control.control_flags & CTL_WORDBREAK) != 0) {
    lines = wrap_text(text, cells.width);
  } else {
    lines.push_back(flatten(std::move(text)));
  }
  for (int i = 0; i < cells.height && i < static_cast<int>(lines.size()); ++i) {
    std::u32string line = fit(lines[i], cells.width);
    int col = aligned_col(cells, text_width(line), control.control_flags);
    grid.put(cells.row + i, col, line, role, fg, kFaceBg);
  }
}

void ControlPainter::draw_group(const WindowView& control, const CellRect& cells) {
  grid.frame(cells, box, CellRole::Dialog, kFaceFg, kFaceBg);
  // Below 5 cells there is no room for a title. The title is cut to width-4 and padded with a
  // blank on each side, so it spans at most width-2 cells from col+1: in a 10-cell box, at most 8
  // cells, ending before the top right corner.
  if (control.text.empty() || cells.width < 5) return;
  std::u32string title = U" " + fit(flatten(decode_utf8(control.text)), cells.width - 4) + U" ";
  grid.put(cells.row, cells.col + 1, title, CellRole::Dialog, kFaceFg, kFaceBg, ATTR_BOLD);
}

void ControlPainter::draw_button(const WindowView& control, Hwnd dlg, const CellRect& cells) {
  bool focused = control.hwnd == focus;
  bool target = control.hwnd == enter_target;
  std::u32string label = parse_mnemonic(control.text).text;
  // Gives the label whatever the 4 decoration cells leave, at least 1. Example: 10 cells leave 6
  // for the label; "[ OK ]" is 6 cells wide and starts at col+2.
  int room = std::max(cells.width - 4, 1);
  std::u32string face = button_face(fit(label, room), focused, target);
  CellRole role = !control.enabled ? CellRole::Disabled
                  : focused        ? CellRole::ButtonFocused
                                   : CellRole::Button;
  Colour fg = !control.enabled ? kDisabledFg : focused ? kFocusFg : kFaceFg;
  // Uses the focus background only when the button is enabled.
  Colour bg = focused && control.enabled ? kFocusBg : kFaceBg;
  int col = cells.col + (cells.width - text_width(face)) / 2;
  grid.put(cells.row, col, face, role, fg, bg, target && control.enabled ? ATTR_BOLD : 0);
  hotspots.push_back({cells, HotKind::Button, dlg, control.id});
}

void ControlPainter::draw_entry(const WindowView& control, Hwnd dlg, const CellRect& cells) {
  // operator[] creates the remembered state the first time an entry is drawn.
  EntryCursor& entry = ui.entries[control.hwnd];
  std::u32string text = decode_utf8(control.text);
  // Rebuilds the state from the current text when that text differs from what was last seen, or
  // when the entry is drawn for the first time.
  if (!entry.known || entry.text != control.text) {
    entry = {text.size(), 0, control.text, true};
  }
  // Keeps the cursor inside the text if the text has shrunk.
  entry.cursor = std::min(entry.cursor, text.size());
  // Uses the bracket margin only with at least 4 cells, so 2 or more are left for text.
  bool margin = (control.control_flags & CTL_MARGIN) != 0 && cells.width > 3;
  CellRect inner = margin ? CellRect{cells.row, cells.col + 1, cells.width - 2, 1}
                          : CellRect{cells.row, cells.col, cells.width, 1};
  // Scroll so that the cursor, and as much text as fits before it, shows.
  auto width_between = [&](size_t from, size_t to) {
    return text_width(std::u32string_view(text).substr(from, to - from));
  };
  if (entry.cursor < entry.scroll) entry.scroll = entry.cursor;
  // Example: "hello world" (11 cells), inner width 6, cursor at the end, scroll 0. This loop moves
  // scroll to 6, where 5 cells of text plus the cursor cell fit; the +1 keeps a cell for the
  // cursor after the last character.
  while (entry.scroll < entry.cursor && width_between(entry.scroll, entry.cursor) + 1 > inner.width) {
    ++entry.scroll;
  }
  // Pulls scroll back while the whole rest of the text plus a cursor cell still fits, so no blank
  // room is left at the right after text is deleted. In the example, scroll 5 would need 7 cells,
  // so scroll stays at 6.
  while (entry.scroll > 0 && width_between(entry.scroll - 1, text.size()) + 1 <= inner.width) {
    --entry.scroll;
  }
  bool focused = control.hwnd == focus;
  const FieldLook look = field_look(control.enabled, focused);
  const CellRole role = look.role;
  const Colour fg = look.fg, bg = look.bg;
  grid.fill(cells, role, fg, bg);
  std::u32string shown = fit(std::u32string_view(text).substr(entry.scroll), inner.width);
  grid.put(inner.row, inner.col, shown, role, fg, bg);
  // Turns the bracket ends into '<' or '>' when text is scrolled off that side.
  if (margin) {
    bool more_left = entry.scroll > 0;
    bool more_right = entry.scroll + shown.size() < text.size();
    grid.put(cells.row, cells.col, more_left ? U"<" : U"[", role, fg, bg);
    grid.put(cells.row, cells.right() - 1, more_right ? U">" : U"]", role, fg, bg);
  }
  // Only the focused entry places the terminal cursor, at the width of the text between scroll and
  // cursor.
  if (focused) {
    cursor_row = inner.row;
    cursor_col = inner.col + width_between(entry.scroll, entry.cursor);
  }
  Hotspot spot{inner, HotKind::Entry, dlg, control.id};
  // The hotspot carries the index of the first shown character, since its cells alone do not say
  // how far the text is scrolled.
  spot.index = static_cast<int32_t>(entry.scroll);
  hotspots.push_back(spot);
}

void ControlPainter::draw_combo(const WindowView& control, Hwnd dlg, const CellRect& cells) {
  bool focused = control.hwnd == focus;
  const FieldLook look = field_look(control.enabled, focused);
  const CellRole role = look.role;
  const Colour fg = look.fg, bg = look.bg;
  grid.fill(cells, role, fg, bg);
  // Starts the text one cell in and gives it width-3 cells, leaving the last cell for the arrow in
  // button colours; the whole control is the click target.
  std::u32string text = fit(flatten(decode_utf8(control.text)), std::max(cells.width - 3, 0));
  grid.put(cells.row, cells.col + 1, text, role, fg, bg);
  grid.put(cells.row, cells.right() - 1, std::u32string(1, box.arrow_down), CellRole::Button,
           kFaceFg, kFaceBg);
  hotspots.push_back({cells, HotKind::Combo, dlg, control.id});
}

void ControlPainter::draw_list(const WindowView& control, Hwnd dlg, const CellRect& cells) {
  bool focused = control.hwnd == focus;
  grid.fill(cells, CellRole::List, kFieldFg, kFieldBg);
  grid.frame(cells, box, CellRole::List, kFieldFg, kFieldBg);
  // Places the items inside the frame. A list too small for any inner row or column stops after
  // its background and frame.
  CellRect inner{cells.row + 1, cells.col + 1, cells.width - 2, cells.height - 2};
  if (inner.empty()) return;
  int32_t count = static_cast<int32_t>(control.items.size());
  ListCursor& list = ui.lists[control.hwnd];
  size_t key = items_key(control.items);
  // A changed fingerprint rebuilds the remembered state from the current selection (0 when nothing
  // is selected) with scroll 0.
  if (key != list.items_key) list = {std::max(control.selection, 0), 0, key};
  keep_in_view(list, count, inner.height);
  // The keyboard's item shows while the list has the focus; otherwise the
  // selected one does.
  int32_t marked = focused ? list.cursor : control.selection;
  for (int i = 0; i < inner.height; ++i) {
    int32_t index = list.scroll + i;
    if (index >= count) break;
    // Without the focus, the marked item gets only the '>' prefix, not the focus colours.
    bool mark = index == marked && count > 0;
    CellRole role = mark && focused ? CellRole::ListCursor : CellRole::List;
    Colour fg = mark && focused ? kFocusFg : kFieldFg;
    Colour bg = mark && focused ? kFocusBg : kFieldBg;
    CellRect line{inner.row + i, inner.col, inner.width, 1};
    grid.fill(line, role, fg, bg);
    std::u32string text = (mark ? U">" : U" ") + flatten(decode_utf8(control.items[index]));
    grid.put(line.row, line.col, fit(text, line.width), role, fg, bg);
    // Each shown item leaves a hotspot carrying its item index.
    Hotspot spot{line, HotKind::ListItem, dlg, control.id};
    spot.index = index;
    hotspots.push_back(spot);
  }
  // Puts the '^' and 'v' marks on the frame's top and bottom lines, one cell left of the corner,
  // when items are scrolled off above or below.
  if (list.scroll > 0) {
    grid.put(cells.row, cells.right() - 2, U"^", CellRole::List, kFieldFg, kFieldBg);
  }
  if (list.scroll + inner.height < count) {
    grid.put(cells.bottom() - 1, cells.right() - 2, U"v", CellRole::List, kFieldFg, kFieldBg);
  }
}

}  // namespace kavel
