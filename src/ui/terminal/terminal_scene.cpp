// Composing the screen. See terminal_scene.h.
#include "ui/terminal/terminal_scene.h"

#include <algorithm>
#include <string>

#include "platform/dialog_template.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window_view.h"
#include "ui/terminal/terminal_controls.h"
#include "ui/terminal/terminal_layout.h"
#include "ui/terminal/terminal_message_box.h"
#include "platform/focus.h"
#include "ui/terminal/terminal_text.h"

namespace kavel {

namespace {

constexpr Colour kDesktopFg = CLR_BLACK;
constexpr Colour kDesktopBg = CLR_CYAN;
constexpr Colour kTitleFg = CLR_WHITE;
constexpr Colour kTitleBg = CLR_BLUE;
constexpr Colour kInactiveTitleBg = CLR_DARKGRAY;
// A drop-down shows at most this many items at once; with its frame it is two rows taller.
constexpr int kMaxDropRows = 8;

// Builds one Scene: construct it, call either compose or notice, then call take exactly once,
// last, because take moves the scene out.
class Composer {
 public:
  // The scene starts with the cursor hidden (-1, -1), no hotspots and too_small false. The
  // box-drawing characters follow options.unicode.
  Composer(int rows, int cols, const SceneOptions& options, TerminalUiState& ui,
           const PaintStore& paints)
      : scene_{CellGrid(rows, cols), -1, -1, {}, false},
        box_(options.unicode ? unicode_box_chars() : ascii_box_chars()),
        ui_(ui),
        paints_(paints) {}

  Scene take() { return std::move(scene_); }

  // The drawing order is also the stacking order: desktop, top-level windows in the order
  // top_level_windows gives, the open drop-down, then message boxes. Hotspots are appended in the
  // same order, so a later hotspot lies over an earlier one.
  void compose() {
    CellGrid& grid = scene_.grid;
    grid.fill(grid.bounds(), CellRole::Desktop, kDesktopFg, kDesktopBg);
    ui_.forget_gone();
    // Focus and the active dialog are read once per compose and used by every draw_dialog below.
    focus_ = query_focus();
    active_ = active_dialog();
    for (Hwnd top : top_level_windows()) {
      WindowView view;
      if (!describe_window(top, &view) || !view.visible) continue;
      if (view.kind == WindowKind::Frame) draw_frame(view);
      if (view.kind == WindowKind::Dialog) draw_dialog(view);
    }
    draw_drop_down();
    std::vector<MessageBoxView> boxes = open_message_boxes();
    for (const MessageBoxView& box : boxes) draw_box(box);
    // The keyboard is elsewhere: in a box, the menu or a drop-down.
    if (!boxes.empty() || ui_.menu_active || ui_.open_combo != kNoWindow) {
      // This also hides a text cursor that a dialog's controls set earlier in compose.
      scene_.cursor_row = scene_.cursor_col = -1;
    }
  }

  // Centres each line both ways. For example, 3 lines on 10 rows start at row (10-3)/2 = 3. The
  // max(0, …) keeps more lines than rows, or a line wider than the grid, starting at row or column
  // 0.
  void notice(const std::vector<std::string>& lines) {
    CellGrid& grid = scene_.grid;
    grid.fill(grid.bounds(), CellRole::Notice, CLR_WHITE, CLR_BLUE);
    int row = std::max(0, (grid.rows() - static_cast<int>(lines.size())) / 2);
    for (const std::string& line : lines) {
      std::u32string text = decode_utf8(line);
      int col = std::max(0, (grid.cols() - text_width(text)) / 2);
      grid.put(row++, col, text, CellRole::Notice, CLR_WHITE, CLR_BLUE);
    }
    scene_.too_small = true;
  }

 private:
  int rows() const { return scene_.grid.rows(); }

  // The program's paint calls on `hwnd`, whose cells on screen are `cells`.
  void replay_paint(Hwnd hwnd, const CellRect& cells, Size units, CellRole fill_role,
                    Colour background) {
    CellGrid& grid = scene_.grid;
    for (const PaintOp& op : paints_.ops(hwnd)) {
      CellRect local = paint_cells(op.rect, units);
      CellRect area{cells.row + local.row, cells.col + local.col, local.width, local.height};
      if (op.kind == PaintOp::Kind::FillRect) {
        Colour colour = op.colour == CLR_BACKGROUND ? background : op.colour;
        // Foreground and background are the same colour, so the filled cells show only that
        // colour.
        grid.fill(area, fill_role, colour, colour);
        continue;
      }
      std::u32string text = decode_utf8(op.text);
      int width = text_width(text);
      // For vertical centring the row is area.row + (height-1)/2, so a height of 3 gives the
      // middle row. DT_CENTER is tested before DT_RIGHT and wins. For example, text of width 6 in
      // a 20-wide area starts 7 columns in.
      int row = (op.flags & DT_VCENTER) != 0 ? area.row + (area.height - 1) / 2 : area.row;
      int col = (op.flags & DT_CENTER) != 0  ? area.col + (area.width - width) / 2
                : (op.flags & DT_RIGHT) != 0 ? area.right() - width
                                             : area.col;
      if (op.back_mix == BM_LEAVEALONE) {
        // With BM_LEAVEALONE only the text colour is set, over whatever background the cell
        // already has.
        grid.put_over(row, col, text, op.colour);
      } else {
        Colour bg = op.background == CLR_BACKGROUND ? background : op.background;
        grid.put(row, col, text, CellRole::Painted, op.colour, bg);
      }
    }
  }

  // Fills the frame's cells, replays the client window's paints, then draws the title line and
  // menu bar over them.
  void draw_frame(const WindowView& frame) {
    CellGrid& grid = scene_.grid;
    CellRect cells = top_level_cells(frame.pos, rows());
    grid.set_clip(cells);
    grid.fill(cells, CellRole::Desktop, kDesktopFg, kDesktopBg);
    int header = frame_header_rows(frame);
    Hwnd client = window_from_id(frame.hwnd, FID_CLIENT);
    WindowView client_view;
    if (client != kNoWindow && describe_window(client, &client_view)) {
      // Clipping the client's paints to the rows below the header keeps them off the title line
      // and menu bar. The clip goes back to the frame afterwards.
      grid.set_clip({cells.row + header, cells.col, cells.width, cells.height - header});
      replay_paint(client, screen_cells(client, rows()), {client_view.pos.cx, client_view.pos.cy},
                   CellRole::Desktop, kDesktopBg);
      grid.set_clip(cells);
    }
    int row = cells.row;
    if ((frame.frame_flags & FCF_TITLEBAR) != 0) {
      // row advances past the title, so the menu bar sits on the next line, or on the top line
      // when there is no title bar.
      CellRect title{row++, cells.col, cells.width, 1};
      grid.fill(title, CellRole::TitleBar, kTitleFg, kTitleBg);
      std::u32string text = decode_utf8(frame.text);
      grid.put(title.row, title.col + (title.width - text_width(text)) / 2, text,
               CellRole::TitleBar, kTitleFg, kTitleBg, ATTR_BOLD);
    }
    Hwnd menu = window_from_id(frame.hwnd, FID_MENU);
    if (menu != kNoWindow) draw_menu_bar(frame.hwnd, menu, {row, cells.col, cells.width, 1});
    grid.reset_clip();
  }

  // Lays items left to right from one column in, each padded with a space on both sides, with one
  // column between items. For example, a label "File" becomes " File " (width 6), and the next
  // item starts 7 columns later.
  void draw_menu_bar(Hwnd frame, Hwnd menu, const CellRect& bar) {
    CellGrid& grid = scene_.grid;
    grid.fill(bar, CellRole::MenuBar, kFaceFg, kFaceBg);
    std::vector<MenuItem> items = query_menu_items(menu);
    int col = bar.col + 1;
    for (size_t i = 0; i < items.size(); ++i) {
      MnemonicText label = parse_mnemonic(items[i].text);
      std::u32string text = U" " + label.text + U" ";
      bool selected = ui_.menu_active && static_cast<size_t>(ui_.menu_index) == i;
      bool disabled = (items[i].attribute & MIA_DISABLED) != 0;
      CellRole role = selected ? CellRole::MenuSelected : CellRole::MenuBar;
      Colour fg = selected ? kTitleFg : disabled ? CLR_DARKGRAY : kFaceFg;
      Colour bg = selected ? kTitleBg : kFaceBg;
      grid.put(bar.row, col, text, role, fg, bg);
      if (label.mnemonic >= 0) {
        // The mnemonic's cell is one past the leading pad space, clamped to the grid's last
        // column. It is shown red except on the selected item.
        Cell& cell = grid.at(bar.row, std::min(col + 1 + label.mnemonic, grid.cols() - 1));
        cell.attrs |= ATTR_UNDERLINE;
        if (!selected) cell.fg = CLR_RED;
      }
      // The hotspot records the frame, the item's id and its position in the bar.
      Hotspot spot{{bar.row, col, text_width(text), 1}, HotKind::MenuItem, frame, items[i].id};
      spot.index = static_cast<int32_t>(i);
      scene_.hotspots.push_back(spot);
      col += text_width(text) + 1;
    }
  }

  // The whole-dialog hotspot is pushed before the controls' hotspots, so a click on a control
  // finds the control's hotspot on top.
  void draw_dialog(const WindowView& dialog) {
    CellGrid& grid = scene_.grid;
    CellRect cells = top_level_cells(dialog.pos, rows());
    Size units{dialog.pos.cx, dialog.pos.cy};
    grid.fill(cells, CellRole::Dialog, kFaceFg, kFaceBg);
    grid.frame(cells, box_, CellRole::Dialog, kFaceFg, kFaceBg);
    scene_.hotspots.push_back({cells, HotKind::Window, dialog.hwnd});
    if ((dialog.frame_flags & FCF_TITLEBAR) != 0) {
      // Only the active dialog gets a blue title; every other dialog's title is dark grey.
      Colour bg = dialog.hwnd == active_ ? kTitleBg : kInactiveTitleBg;
      CellRect title{cells.row, cells.col, cells.width, 1};
      grid.fill(title, CellRole::TitleBar, kTitleFg, bg);
      std::u32string text = decode_utf8(dialog.text);
      grid.put(title.row, title.col + (title.width - text_width(text)) / 2, text,
               CellRole::TitleBar, kTitleFg, bg, ATTR_BOLD);
    }
    grid.set_clip(cells);
    ControlPainter painter{grid, box_, ui_, scene_.hotspots, focus_, enter_target(dialog.hwnd)};
    for (Hwnd child : dialog.children) {
      WindowView control;
      // Menu children are skipped. Each control is placed by control_cells in the dialog's units,
      // then offset to the dialog's cells.
      if (!describe_window(child, &control) || control.kind == WindowKind::Menu) continue;
      CellRect local = control_cells(control, units);
      painter.draw(control, dialog.hwnd,
                   {cells.row + local.row, cells.col + local.col, local.width, local.height});
    }
    // The cursor is taken only when this dialog's controls set one, so a later dialog's cursor
    // replaces an earlier one.
    if (painter.cursor_row >= 0) {
      scene_.cursor_row = painter.cursor_row;
      scene_.cursor_col = painter.cursor_col;
    }
    // The program's paints come after the controls, so they lie on top of them.
    replay_paint(dialog.hwnd, cells, units, CellRole::Painted, kFaceBg);
    grid.reset_clip();
  }

  void draw_drop_down() {
    Hwnd combo = ui_.open_combo;
    WindowView view;
    // Nothing is drawn unless a combo is open and its window is described and visible.
    if (combo == kNoWindow || !describe_window(combo, &view) || !view.visible) return;
    CellGrid& grid = scene_.grid;
    CellRect line = screen_cells(combo, rows());
    int32_t count = static_cast<int32_t>(view.items.size());
    // With no items, shown is still 1: an empty framed box appears, and the loop below draws no
    // rows.
    int shown = std::clamp(count, 1, kMaxDropRows);
    CellRect list{line.row + 1, line.col, line.width, shown + 2};
    // Without room below, the list flips above the combo line, never above row 0. For example, a
    // combo on row 20 with 8 items shown gives a list of height 10 ending past row 30; on 24 rows
    // it moves to row 10.
    if (list.bottom() > grid.rows()) list.row = std::max(0, line.row - list.height);
    // Adjusts ui_.drop before any rows are drawn, so the rows drawn are the ones it settles on.
    keep_in_view(ui_.drop, count, shown);
    grid.fill(list, CellRole::List, kFaceFg, CLR_CYAN);
    grid.frame(list, box_, CellRole::List, kFaceFg, CLR_CYAN);
    for (int i = 0; i < shown && ui_.drop.scroll + i < count; ++i) {
      int32_t index = ui_.drop.scroll + i;
      bool mark = index == ui_.drop.cursor;
      CellRole role = mark ? CellRole::ListCursor : CellRole::List;
      Colour fg = mark ? kTitleFg : kFaceFg;
      Colour bg = mark ? kTitleBg : CLR_CYAN;
      CellRect row{list.row + 1 + i, list.col + 1, list.width - 2, 1};
      grid.fill(row, role, fg, bg);
      // The per-row clip cuts long items at the list's inner width, so they never run over the
      // frame.
      grid.set_clip(row);
      grid.put(row.row, row.col, (mark ? U">" : U" ") + decode_utf8(view.items[index]), role, fg, bg);
      grid.reset_clip();
      // The item hotspot names the combo's parent and the combo's id, plus the item's index.
      Hotspot spot{row, HotKind::DropItem, view.parent, view.id};
      spot.index = index;
      scene_.hotspots.push_back(spot);
    }
  }

  void draw_box(const MessageBoxView& box) {
    CellGrid& grid = scene_.grid;
    CellRect owner;
    Hwnd top = top_level_window(box.owner);
    // The box is placed against its owner's top-level window only when that window exists and is
    // visible. Otherwise layout_message_box gets an empty CellRect.
    if (top != kNoWindow && is_window_visible(top)) {
      owner = screen_cells(top, rows()).intersect(grid.bounds());
    }
    MessageBoxLayout layout = layout_message_box(box, grid.rows(), grid.cols(), owner);
    const CellRect& r = layout.rect;
    grid.fill(r, CellRole::Dialog, kFaceFg, kFaceBg);
    grid.frame(r, box_, CellRole::Dialog, kFaceFg, kFaceBg);
    CellRect title{r.row, r.col, r.width, 1};
    grid.fill(title, CellRole::TitleBar, kTitleFg, kTitleBg);
    std::u32string caption = decode_utf8(box.caption);
    grid.put(title.row, title.col + (title.width - text_width(caption)) / 2, caption,
             CellRole::TitleBar, kTitleFg, kTitleBg, ATTR_BOLD);
    // Clipped to inside the frame, so the icon, text and buttons cannot overwrite the border.
    grid.set_clip({r.row + 1, r.col + 1, r.width - 2, r.height - 2});
    if (!layout.icon.empty()) {
      grid.put(layout.text_row, r.col + 2, layout.icon, CellRole::TitleBar, layout.icon_fg,
               layout.icon_bg, ATTR_BOLD);
    }
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      grid.put(layout.text_row + static_cast<int>(i), layout.text_col, layout.lines[i],
               CellRole::Dialog, kFaceFg, kFaceBg);
    }
    for (const BoxButtonPlace& place : layout.buttons) {
      bool is_focused = place.result == box.focused_button;
      grid.put(layout.button_row, place.col, box_button_label(place.result, is_focused),
               is_focused ? CellRole::ButtonFocused : CellRole::Button,
               is_focused ? kTitleFg : kFaceFg, is_focused ? kTitleBg : kFaceBg);
      // Button hotspots carry the box and the button's result rather than a window.
      Hotspot spot{{layout.button_row, place.col, place.width, 1}, HotKind::BoxButton};
      spot.box = box.box;
      spot.result = place.result;
      scene_.hotspots.push_back(spot);
    }
    grid.reset_clip();
  }

  Scene scene_;
  const BoxChars& box_;
  TerminalUiState& ui_;
  const PaintStore& paints_;
  Hwnd focus_ = kNoWindow;
  Hwnd active_ = kNoWindow;
};

}  // namespace

// For example, an 70 x 20 terminal with default options gets "This terminal is 70 x 20." and asks
// for 80 x 24.
std::vector<std::string> too_small_notice(int rows, int cols, const SceneOptions& options) {
  return {"This terminal is " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
          "The delivery needs at least " + std::to_string(options.min_cols) + " x " +
              std::to_string(options.min_rows) + " characters.",
          "Please make the terminal larger; the dialogs come back by themselves."};
}

// Either dimension below its minimum gives only the notice. In that case the model is not read and
// `ui` is left unchanged.
Scene compose_scene(int rows, int cols, const SceneOptions& options, TerminalUiState& ui,
                    const PaintStore& paints) {
  Composer composer(rows, cols, options, ui, paints);
  if (rows < options.min_rows || cols < options.min_cols) {
    composer.notice(too_small_notice(rows, cols, options));
  } else {
    composer.compose();
  }
  return composer.take();
}

}  // namespace kavel
