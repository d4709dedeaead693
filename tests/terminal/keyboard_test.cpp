// What keys and clicks on the terminal do to the window model: the focus,
// the default button, Escape, editing an entry field, the drop-down, the
// directory list, message boxes, the menu bar and Ctrl-C.
#include <gtest/gtest.h>

#include <thread>

#include "platform/accelerator.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "resources/dialog_templates.h"
#include "terminal_fixture.h"
#include "platform/focus.h"

namespace kavel::testing {
namespace {

using KeyboardTest = TerminalTest;

uint16_t focused_id() { return query_window_id(query_focus()); }

TEST_F(KeyboardTest, TabWalksTheControlsAndEnterPressesTheDefaultButton) {
  Hwnd dlg = open(DLG_DESTINATION);
  set_dlg_item_text(dlg, 1, "OK");
  set_dlg_item_text(dlg, 2, "Cancel");
  ASSERT_EQ(focused_id(), 303) << "the first control that takes the focus";
  std::vector<uint16_t> visited;
  for (int i = 0; i < 5; ++i) {
    press(KeyCode::Tab);
    visited.push_back(focused_id());
  }
  EXPECT_EQ(visited, (std::vector<uint16_t>{304, 306, 1, 2, 303}));
  press(KeyCode::BackTab);
  EXPECT_EQ(focused_id(), 2);
  // Enter presses the default button even from Cancel; Space the focused one.
  press(KeyCode::Enter);
  press(KeyCode::Char, U' ');
  press(KeyCode::Escape);
  EXPECT_EQ(commands(), (std::vector<uint16_t>{1, 2, 2}));
  // A disabled default button cannot be pressed.
  enable_control(dlg, 1, false);
  press(KeyCode::Enter);
  EXPECT_EQ(commands().size(), 3u);
}

TEST_F(KeyboardTest, EntryFieldEditsAtTheCursorWithinItsLimit) {
  Hwnd dlg = open(DLG_DESTINATION);
  set_dlg_item_text(dlg, 304, "/home/ann/pkg");
  user_focus(dlg, 304);
  pump();
  draw();
  // The cursor starts at the end.
  press(KeyCode::Backspace);
  type(U"s");
  press(KeyCode::Home);
  press(KeyCode::Delete);
  type(U"~");
  press(KeyCode::End);
  press(KeyCode::Left);
  type(U"é");
  EXPECT_EQ(dlg_item_text(dlg, 304), "~home/ann/pk\xC3\xA9s");
  int changes = 0;
  for (const Received& r : received_) {
    if (r.msg == WM_CONTROL && short2_from_mp(r.mp1) == EN_CHANGE) ++changes;
  }
  EXPECT_EQ(changes, 5) << "one notification per change, none for cursor moves";
  // A full field takes no more.
  set_text_limit(dlg, 304, 16);  // bytes: one more fits
  press(KeyCode::End);
  type(U"xyz");
  EXPECT_EQ(dlg_item_text(dlg, 304), "~home/ann/pk\xC3\xA9sx");
}

TEST_F(KeyboardTest, DropDownOpensPicksAndCloses) {
  Hwnd dlg = open(DLG_DESTINATION);
  insert_list_item(dlg, 306, LIT_END, "~    12,345 KB");
  insert_list_item(dlg, 306, LIT_END, "/data  1,234 KB");
  select_list_item(dlg, 306, 0);
  user_focus(dlg, 306);
  pump();
  for (KeyCode opener : {KeyCode::Enter, KeyCode::AltDown}) {
    press(opener);
    EXPECT_NE(ui_.open_combo, kNoWindow);
    press(KeyCode::Escape);
    EXPECT_EQ(ui_.open_combo, kNoWindow);
    EXPECT_TRUE(commands().empty()) << "Escape closes the list, not the dialog";
  }
  press(KeyCode::Char, U' ');
  Scene scene = draw();
  EXPECT_NE(find_row(scene, ">~    12,345 KB"), -1);
  EXPECT_NE(find_row(scene, " /data  1,234 KB"), -1);
  press(KeyCode::Down);
  press(KeyCode::Enter);
  EXPECT_EQ(ui_.open_combo, kNoWindow);
  EXPECT_EQ(query_list_selection(dlg, 306), 1);
  std::vector<uint16_t> codes;
  for (const Received& r : received_) {
    if (r.msg == WM_CONTROL && short1_from_mp(r.mp1) == 306) codes.push_back(short2_from_mp(r.mp1));
  }
  EXPECT_EQ(codes, (std::vector<uint16_t>{CBN_LBSELECT, CBN_EFCHANGE}));
}

TEST_F(KeyboardTest, ListMovesItsCursorAndEnterOpensTheItem) {
  Hwnd dlg = open(DLG_CHOOSER);
  show_window(dlg, true);
  for (const char* name : {"..", "archive", "projects"}) insert_list_item(dlg, 264, LIT_END, name);
  user_focus(dlg, 264);
  pump();
  draw();
  press(KeyCode::Down);
  press(KeyCode::Down);
  press(KeyCode::Down);  // stays on the last item
  Scene scene = draw();
  EXPECT_NE(find_row(scene, ">projects"), -1);
  EXPECT_EQ(query_list_selection(dlg, 264), LIT_NONE) << "moving selects nothing";
  press(KeyCode::Enter);
  EXPECT_EQ(query_list_selection(dlg, 264), 2);
  std::vector<uint16_t> codes;
  for (const Received& r : received_) {
    if (r.msg == WM_CONTROL && short1_from_mp(r.mp1) == 264) codes.push_back(short2_from_mp(r.mp1));
  }
  EXPECT_EQ(codes, (std::vector<uint16_t>{LN_SELECT, LN_ENTER}));
  // New items (a directory entered) put the cursor back on the first.
  delete_all_list_items(dlg, 264);
  for (const char* name : {"..", "current"}) insert_list_item(dlg, 264, LIT_END, name);
  select_list_item(dlg, 264, LIT_NONE);
  scene = draw();
  EXPECT_NE(find_row(scene, ">.."), -1);
  // A single click on an item opens it, as a double click would.
  int row = find_row(scene, " current");
  press(KeyCode::Other);
  received_.clear();
  keyboard_.click(row, find_col(scene, row, "current"), scene.hotspots);
  pump();
  EXPECT_EQ(query_list_selection(dlg, 264), 1);
  ASSERT_FALSE(received_.empty());
  EXPECT_EQ(short2_from_mp(received_.back().mp1), LN_ENTER);
}

TEST_F(KeyboardTest, MessageBoxTakesTheKeysUntilAnswered) {
  Hwnd dlg = open(DLG_PROGRESS);
  struct Case {
    uint32_t style;
    std::vector<KeyEvent> keys;
    uint32_t expected;
  } cases[] = {
      {MB_YESNO | MB_QUERY, {{KeyCode::Enter, 0}}, MBID_YES},
      {MB_YESNO | MB_QUERY, {{KeyCode::Right, 0}, {KeyCode::Enter, 0}}, MBID_NO},
      {MB_YESNO | MB_QUERY, {{KeyCode::Escape, 0}, {KeyCode::Char, U'n'}}, MBID_NO},
      {MB_OKCANCEL | MB_WARNING, {{KeyCode::Escape, 0}}, MBID_CANCEL},
      {MB_OKCANCEL | MB_WARNING, {{KeyCode::Tab, 0}, {KeyCode::Char, U' '}}, MBID_CANCEL},
      {MB_OK | MB_INFORMATION, {{KeyCode::Char, U'o'}}, MBID_OK},
  };
  for (const Case& c : cases) {
    uint32_t answer = 0;
    std::thread worker([&] {
      MessageQueue queue;
      answer = message_box(HWND_DESKTOP, dlg, "Question?", "Caption", 51, c.style);
    });
    run_until([] { return !open_message_boxes().empty(); });
    // The dialog behind takes no keys meanwhile.
    for (const KeyEvent& key : c.keys) {
      keyboard_.key(key);
      pump();
    }
    worker.join();
    EXPECT_EQ(answer, c.expected) << c.style;
  }
  EXPECT_TRUE(commands().empty()) << "no key reached the dialog behind the box";
}

// The terminal decides nothing: the same keys, given through the terminal's
// keyboard or as the headless user's actions on the dialog the platform
// names, leave the model in the same state.
TEST_F(KeyboardTest, TerminalAndHeadlessKeysLeaveTheSameModel) {
  enum Key { Tab, BackTab, Enter, Escape, BoxRight, BoxEnter };
  const std::vector<std::vector<Key>> scripts = {
      // (Enter on the drop-down opens it: the one key whose meaning is the
      // terminal's, since the open drop-down is part of its picture.)
      {Tab, Enter},       {BackTab, BackTab, Tab, Escape}, {Tab, BoxRight, BoxEnter, Enter},
      {BoxEnter, Escape}, {Tab, Tab, Tab, BoxRight, BoxRight, BoxEnter},
  };
  struct Outcome {
    std::vector<uint16_t> focus;
    std::vector<uint16_t> commands;
    std::vector<uint32_t> answers;
    bool operator==(const Outcome&) const = default;
    std::string show() const {
      std::string out;
      for (const auto* list : {&focus, &commands}) {
        for (uint16_t id : *list) out += std::to_string(id) + " ";
        out += "| ";
      }
      for (uint32_t answer : answers) out += std::to_string(answer) + " ";
      return out;
    }
  };
  auto run = [&](const std::vector<Key>& script, bool terminal) {
    received_.clear();
    Outcome outcome;
    Hwnd dlg = open(DLG_DESTINATION);
    std::thread asking;
    uint32_t answer = 0;
    for (Key key : script) {
      if (key == BoxRight || key == BoxEnter) {
        // A box over the dialog, asked for by another thread, answered by the key.
        if (!asking.joinable()) {
          asking = std::thread([&] {
            MessageQueue queue;
            answer = message_box(HWND_DESKTOP, dlg, "Sure?", "Caption", 51, MB_YESNOCANCEL);
          });
          run_until([] { return !open_message_boxes().empty(); });
        }
        uint32_t box = open_message_boxes().back().box;
        if (terminal) {
          press(key == BoxRight ? KeyCode::Right : KeyCode::Enter);
        } else if (key == BoxRight) {
          user_move_box_focus(box, false);
        } else {
          user_enter_message_box(box);
        }
        if (key == BoxEnter) {
          asking.join();
          outcome.answers.push_back(answer);
        }
      } else if (terminal) {
        press(key == Tab ? KeyCode::Tab : key == BackTab ? KeyCode::BackTab : key == Enter ? KeyCode::Enter : KeyCode::Escape);
      } else {
        Hwnd active = active_dialog();
        if (key == Tab || key == BackTab) user_tab(active, key == BackTab);
        if (key == Enter) user_press_enter(active);
        if (key == Escape) user_press_escape(active);
        pump();
      }
      outcome.focus.push_back(focused_id());
    }
    outcome.commands = commands();
    destroy_window(dlg);
    return outcome;
  };
  for (const auto& script : scripts) {
    Outcome by_terminal = run(script, true);
    Outcome by_headless = run(script, false);
    EXPECT_TRUE(by_terminal == by_headless) << by_terminal.show() << "\n" << by_headless.show();
    EXPECT_FALSE(by_terminal.focus.empty());
  }
}

TEST_F(KeyboardTest, MenuBarAndCtrlCReachTheMainWindow) {
  std::vector<Received> client_got;
  Hwnd client = kNoWindow;
  Hwnd frame = create_std_window(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, FCF_STANDARD,
                                 [&](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
                                   if (msg == WM_COMMAND || msg == WM_INTERRUPT || msg == WM_CLOSE) {
                                     client_got.push_back({msg, mp1, mp2});
                                     if (msg == WM_CLOSE) return 0;
                                   }
                                   return def_window_proc(hwnd, msg, mp1, mp2);
                                 },
                                 "Caption", 1, &client);
  insert_menu_item(window_from_id(frame, FID_MENU), {710, 0, "~About", {}});
  set_accelerator_table(frame, {{"F3", 261}});
  Hwnd dlg = open(DLG_ABOUT);
  press(KeyCode::F10);
  EXPECT_TRUE(ui_.menu_active);
  Scene scene = draw();
  EXPECT_EQ(scene.grid.at(1, find_col(scene, 1, "About")).role, CellRole::MenuSelected);
  press(KeyCode::Enter);
  press(KeyCode::AltChar, U'a');
  press(KeyCode::Function, 3);
  press(KeyCode::Interrupt);
  std::vector<uint32_t> got;
  for (const Received& r : client_got) got.push_back(r.msg == WM_COMMAND ? short1_from_mp(r.mp1) : r.msg);
  // The menu twice, the accelerator, then Ctrl-C: an interrupt, which the
  // client leaves to the default: a close.
  EXPECT_EQ(got, (std::vector<uint32_t>{710, 710, 261, WM_INTERRUPT, WM_CLOSE}));
  EXPECT_TRUE(commands().empty()) << "the dialog got none of it";
  (void)dlg;
}

}  // namespace
}  // namespace kavel::testing
