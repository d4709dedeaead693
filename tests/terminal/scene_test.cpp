// What the terminal shows of the window model: dialogs from their templates,
// the percent bar in its colours, message boxes, the main window, and the
// notice on a screen that is too small.
#include <gtest/gtest.h>

#include <thread>

#include "platform/input.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "resources/dialog_templates.h"
#include "terminal_fixture.h"
#include "platform/focus.h"
#include "ui/terminal/terminal_text.h"

namespace kavel::testing {
namespace {

using SceneTest = TerminalTest;

// Long enough to wrap inside the instructions' 64 columns, so the scene test can check both the
// first wrapped line and the last words.
constexpr const char* kInstructions =
    "The packed product file will now be unpacked to the destination directory below. "
    "Press the OK key once you are satisfied with the selection.";

// Fills every caption the scene test looks for by control id; the drive list 306 gets two entries
// and selects index 0, so its entry line shows the first entry beside "Space Available:".
Hwnd open_destination(TerminalTest& test, const std::string& path) {
  Hwnd dlg = test.open(DLG_DESTINATION);
  set_window_text(dlg, "Select Product Destination");
  set_dlg_item_text(dlg, 301, kInstructions);
  set_dlg_item_text(dlg, 304, path);
  set_dlg_item_text(dlg, 305, "Space Available:");
  set_dlg_item_text(dlg, 307, "Space Required:");
  set_dlg_item_text(dlg, 308, "    4,883 KB");
  set_dlg_item_text(dlg, 1, "OK");
  set_dlg_item_text(dlg, 2, "Cancel");
  insert_list_item(dlg, 306, LIT_END, "~    12,345 KB");
  insert_list_item(dlg, 306, LIT_END, "/data  1,234,567 KB");
  select_list_item(dlg, 306, 0);
  return dlg;
}

TEST_F(SceneTest, DestinationDialogShowsItsTemplateCentred) {
  Hwnd dlg = open_destination(*this, "/home/ann/pkg");
  // The first control that takes the focus is Browse.
  Scene scene = draw();
  // Before any user focus change, Browse carries the focus marks "[>" and "<]".
  EXPECT_NE(find_row(scene, "[>Browse...<]"), -1);
  // Moving the focus to the path field 304 turns Browse's marks back to "[ " and " ]" and gives OK
  // the default marks.
  user_focus(dlg, 304);
  scene = draw();
  // 73 x 20 cells in the middle of 80 x 24.
  int title = find_row(scene, "Select Product Destination");
  // A 73 x 20 frame centred on 80 x 24 starts at row (24 - 20) / 2 = 2 and column (80 - 73) / 2 =
  // 3; its bottom border is row 2 + 20 - 1 = 21 and its right corner column 3 + 73 - 1 = 75.
  ASSERT_EQ(title, 2);
  EXPECT_EQ(find_col(scene, 21, "└"), 3);
  EXPECT_EQ(find_col(scene, 21, "┘"), 75);
  // The instructions wrap at word ends within their 64 columns.
  EXPECT_EQ(find_row(scene, "The packed product file will now be unpacked to the"), 3);
  EXPECT_NE(find_row(scene, "the selection."), -1);
  int group = find_row(scene, " Destination Directory ");
  // The field's opening bracket sits right against the text when the text starts at its first
  // character.
  int path = find_row(scene, "[/home/ann/pkg");
  EXPECT_GT(path, group);
  EXPECT_EQ(path, find_row(scene, "[ Browse... ]"));
  // Right-aligned labels end in the same column; the drive list stands
  // beside its label and shows the selected drive with its arrow.
  int required = find_row(scene, "Space Required:");
  int available = find_row(scene, "Space Available:");
  // "Space Required:" is 15 cells and "Space Available:" 16, so equal start plus length means both
  // labels end in the same column.
  EXPECT_EQ(find_col(scene, required, "Space Required:") + 15,
            find_col(scene, available, "Space Available:") + 16);
  EXPECT_NE(scene.grid.row_text(required).find("4,883 KB"), std::string::npos);
  EXPECT_NE(scene.grid.row_text(available).find("~    12,345 KB"), std::string::npos);
  EXPECT_NE(scene.grid.row_text(available).find("▼"), std::string::npos);
  // The focus is in the path field, so Enter would press the default OK.
  int buttons = find_row(scene, "< OK >");
  ASSERT_NE(buttons, -1);
  EXPECT_NE(scene.grid.row_text(buttons).find("[ Cancel ]"), std::string::npos);
  // The text cursor is shown on the path field's row because that field has the focus.
  EXPECT_EQ(scene.cursor_row, path);
}

TEST_F(SceneTest, LongPathScrollsAroundTheCursor) {
  // 10 + 60 + 4 = 74 characters, more than the field's 46 cells, so the field has to scroll.
  std::string path = "/home/ann/" + std::string(60, 'd') + "/end";
  Hwnd dlg = open_destination(*this, path);
  user_focus(dlg, 304);
  Scene scene = draw();
  int row = find_row(scene, "/end ]");
  ASSERT_NE(row, -1) << scene.grid.text();
  // The field's own cells locate the scroll marks independently of where the text happens to land.
  CellRect field = screen_cells(window_from_id(dlg, 304), 24);
  ASSERT_EQ(field.row, row);
  EXPECT_EQ(scene.grid.at(row, field.col).ch, U'<') << "text hidden on the left";
  EXPECT_EQ(scene.cursor_row, row);
  // The cursor starts after the last character: "/end" is 4 cells, so it sits on the blank before
  // "]".
  EXPECT_EQ(scene.cursor_col, find_col(scene, row, "/end ]") + 4);

  // Home moves the cursor to the start, which scrolls the text so the left end shows and the
  // hidden part moves to the right mark.
  press(KeyCode::Home);
  scene = draw();
  EXPECT_NE(scene.grid.row_text(row).find("[/home/ann/ddd"), std::string::npos);
  EXPECT_EQ(scene.grid.at(row, field.right() - 1).ch, U'>') << "text hidden on the right";
  // One past the field's first cell, since that cell holds the bracket.
  EXPECT_EQ(scene.cursor_col, field.col + 1);
  EXPECT_EQ(dlg_item_text(dlg, 304), path) << "moving the cursor changes nothing";
}

TEST_F(SceneTest, PercentBarKeepsTheProgramsColours) {
  Hwnd dlg = open(DLG_PROGRESS);
  // What the progress dialog paints for 60 per cent over its placeholder.
  PaintOp track{PaintOp::Kind::FillRect, dlg, {22, 93, 252, 99}, CLR_DARKGRAY, CLR_BACKGROUND, BM_OVERPAINT, 0, ""};
  // The filled part ends at 21 + 231 * 60 / 100 = 159 units; with 4 units per cell and a cell
  // counted when it holds the middle of a unit span, cells 5 to 39 (middles 22 to 158) are blue,
  // which is 35 cells.
  PaintOp done{PaintOp::Kind::FillRect, dlg, {22, 93, 21 + 231 * 60 / 100, 99}, CLR_BLUE, CLR_BACKGROUND, BM_OVERPAINT, 0, ""};
  // BM_LEAVEALONE keeps whatever background is already under the text, which is why the centred
  // label shows on blue.
  PaintOp text{PaintOp::Kind::DrawText, dlg, {22, 93, 252, 99}, CLR_WHITE, CLR_DARKGRAY,
               BM_LEAVEALONE, DT_CENTER | DT_VCENTER, " 60 %"};
  for (const PaintOp& op : {track, done, text}) paints_.add(op);
  Scene scene = draw();
  int row = find_row(scene, " 60 %");
  ASSERT_NE(row, -1) << scene.grid.text();
  int blue = 0;
  int grey = 0;
  int first_grey = -1;
  for (int c = 0; c < 80; ++c) {
    const Cell& cell = scene.grid.at(row, c);
    if (cell.bg == CLR_BLUE) ++blue;
    if (cell.bg == CLR_DARKGRAY && first_grey < 0) first_grey = c;
    if (cell.bg == CLR_DARKGRAY) ++grey;
  }
  // The track's 230 units from unit 22 cover cells 5 to 62, so the blue and grey parts together
  // make 58 cells and grey alone 58 - 35 = 23.
  EXPECT_EQ(blue + grey, 58) << "the track spans the placeholder's 58 cells";
  EXPECT_EQ(blue, 35);
  int text_col = find_col(scene, row, "60 %");
  EXPECT_EQ(scene.grid.at(row, text_col).fg, CLR_WHITE);
  EXPECT_EQ(scene.grid.at(row, text_col).bg, CLR_BLUE) << "the text leaves the bar's colours";
  // The scale's ends line up with the track's.
  int scale = find_row(scene, "100");
  // first_grey - blue is the track's first cell, where the scale's "0" must start.
  EXPECT_EQ(find_col(scene, scale, "0"), first_grey - blue);
  // first_grey + grey is one past the track's last cell, where "100" (3 cells) must end.
  EXPECT_EQ(find_col(scene, scale, "100") + 3, first_grey + grey);

  // A later picture replaces the earlier one: only its calls are kept.
  PaintOp empty{PaintOp::Kind::FillRect, dlg, {22, 93, 252, 99}, CLR_DARKGRAY, CLR_BACKGROUND, BM_OVERPAINT, 0, ""};
  paints_.add(empty);
  // The three calls added above are no longer counted for this dialog; only the last one remains.
  EXPECT_EQ(paints_.ops(dlg).size(), 1u);
}

TEST_F(SceneTest, MessageBoxCentresOverItsOwnerWithIconAndButtons) {
  Hwnd dlg = open(DLG_PROGRESS);
  struct Case {
    uint32_t style;
    const char* icon;
    const char* buttons;
  } cases[] = {
      {MB_OK | MB_INFORMATION, "(i)", "[>OK<]"},
      {MB_OKCANCEL | MB_WARNING, "/!\\", "[>OK<]  [ Cancel ]"},
      {MB_OK | MB_ERROR, "(X)", "[>OK<]"},
      {MB_YESNO | MB_QUERY, "(?)", "[>Yes<]  [ No ]"},
  };
  for (const Case& c : cases) {
    uint32_t answer = 0;
    // message_box blocks until it is answered, so it runs on its own thread with its own
    // MessageQueue while this thread draws and presses keys.
    std::thread worker([&] {
      MessageQueue queue;
      answer = message_box(HWND_DESKTOP, dlg,
                           "Do you really want to cancel the current operation? "
                           "Everything unpacked so far stays until the removal has run.",
                           "Orvane Product Delivery Application", 51, c.style);
    });
    // Drawing before the box is registered would find no caption, so the test waits for it to
    // open.
    run_until([] { return !open_message_boxes().empty(); });
    Scene scene = draw();
    int caption = find_row(scene, "Orvane Product Delivery Application");
    int icon = find_row(scene, c.icon);
    int buttons = find_row(scene, c.buttons);
    EXPECT_EQ(icon, caption + 2) << c.icon;
    EXPECT_GT(buttons, icon + 1) << scene.grid.text();
    EXPECT_NE(find_row(scene, "Do you really want to cancel the current operation?"), -1);
    EXPECT_EQ(scene.cursor_row, -1) << "the box has the keyboard";
    // Centred over the progress dialog.
    CellRect owner = top_level_cells(query_window_pos(dlg), 24);
    int left = find_col(scene, caption + 1, "│");
    // Rows hold multi-byte box lines, so the search runs over decoded code points to get a cell
    // index for the right border.
    int right = static_cast<int>(decode_utf8(scene.grid.row_text(caption + 1)).rfind(U'│'));
    // Comparing sums of the two edges compares doubled centres; a tolerance of 1 allows for an odd
    // leftover when widths differ by an odd count.
    EXPECT_NEAR(left + right, owner.col + owner.right() - 1, 1);
    // Enter presses the focused first button of each case.
    press(KeyCode::Enter);
    worker.join();
    // Where the style has any MB_YESNO bit the first button answers MBID_YES; otherwise it is OK.
    EXPECT_EQ(answer, c.style & MB_YESNO ? MBID_YES : MBID_OK);
  }
}

TEST_F(SceneTest, MainWindowIsCyanWithCaptionAndMenu) {
  Hwnd client = kNoWindow;
  // Maximized with the standard frame controls, the frame takes the whole 80 x 24 screen: caption
  // on row 0, menu on row 1, client below.
  Hwnd frame = create_std_window(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, FCF_STANDARD,
                                 [](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
                                   if (msg == WM_PAINT) {
                                     PaintSurface surface = begin_paint(hwnd);
                                     surface.fill_rect(query_window_rect(hwnd), CLR_CYAN);
                                     return 0;
                                   }
                                   return def_window_proc(hwnd, msg, mp1, mp2);
                                 },
                                 "Orvane Product Delivery Application", 1, &client);
  ASSERT_NE(frame, kNoWindow);
  // The tilde marks the menu item's mnemonic letter, which the scene underlines.
  insert_menu_item(window_from_id(frame, FID_MENU), {710, 0, "~About", {}});
  Scene scene = draw();
  EXPECT_EQ(find_row(scene, "Orvane Product Delivery Application"), 0);
  EXPECT_EQ(find_row(scene, " About "), 1);
  const Cell& mnemonic = scene.grid.at(1, find_col(scene, 1, "About"));
  EXPECT_TRUE(mnemonic.attrs & ATTR_UNDERLINE);
  EXPECT_EQ(scene.grid.at(10, 40).bg, CLR_CYAN);
  // The bottom-right cell is cyan, so the client reaches the screen's last row and column.
  EXPECT_EQ(scene.grid.at(23, 79).bg, CLR_CYAN);
}

TEST_F(SceneTest, SmallTerminalSaysHowLargeItMustBe) {
  open(DLG_ABOUT);
  // 70 x 20 is below the 80 x 24 minimum, so the scene shows only the notice and draws no dialog.
  Scene scene = draw(20, 70);
  EXPECT_TRUE(scene.too_small);
  EXPECT_NE(find_row(scene, "This terminal is 70 x 20."), -1);
  EXPECT_NE(find_row(scene, "at least 80 x 24"), -1);
  EXPECT_EQ(find_row(scene, "OK"), -1);
}

TEST_F(SceneTest, BoxLinesFallBackToAscii) {
  open(DLG_ABOUT);
  // With unicode off, corners become "+" and lines "-" and the box-drawing characters never
  // appear.
  Scene scene = draw(24, 80, false);
  std::string text = scene.grid.text();
  EXPECT_EQ(text.find("│"), std::string::npos);
  EXPECT_EQ(text.find("─"), std::string::npos);
  EXPECT_NE(text.find("+----"), std::string::npos);
}

// A resize keeps a centred dialog centred and the main window full.
TEST_F(SceneTest, ResizedDesktopKeepsDialogsCentred) {
  Hwnd dlg = open(DLG_ABOUT);
  WindowPos before = query_window_pos(dlg);
  // At 4 units per column and 8 per row, the desktop grows by 160 x 128 units, so a centred dialog
  // moves by half of that: 80 and 64 units.
  user_.resize(desktop_units(40, 120));
  // resize only changes the size the user reports; the window system picks it up here.
  desktop_resized();
  WindowPos after = query_window_pos(dlg);
  EXPECT_EQ(after.x - before.x, (120 - 80) * 4 / 2);
  EXPECT_EQ(after.y - before.y, (40 - 24) * 8 / 2);
  // 120 columns times 4 units each.
  EXPECT_EQ(query_window_rect(HWND_DESKTOP).right, 480);
  user_.resize(desktop_units(24, 80));
  desktop_resized();
  EXPECT_EQ(query_window_pos(dlg).x, before.x);
}

}  // namespace
}  // namespace kavel::testing
