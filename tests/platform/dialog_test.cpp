// Dialogs from templates, the control model and what the user's keys and
// clicks mean to a dialog procedure.
#include <gtest/gtest.h>

#include <future>

#include "platform/accelerator.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window_view.h"
#include "platform_fixture.h"
#include "resources/dialog_templates.h"

namespace kavel::testing {
namespace {

using DialogTest = PlatformTest;

// A dialog procedure that records what it receives and leaves the rest to
// the default dialog procedure.
WindowProc recording_proc(MessageLog* log) {
  // Logs only the four messages the tests inspect. Every message, logged or not, still goes to
  // def_dlg_proc, so Enter, Escape, focus and close keep their default handling.
  return [log](Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
    if (msg == WM_INITDLG || msg == WM_COMMAND || msg == WM_CONTROL || msg == WM_HELP) {
      log->add(msg, mp1, mp2);
    }
    return def_dlg_proc(dlg, msg, mp1, mp2);
  };
}

struct ExpectedControl {
  uint16_t id;
  WindowKind kind;
  WindowPos pos;
  const char* text;
};

// control_count counts a dialog's children other than menus, so a system menu does not change it.
struct TemplateCase {
  uint16_t id;
  WindowPos frame;
  size_t control_count;
  std::vector<ExpectedControl> samples;
};

TEST_F(DialogTest, TemplatesLoadWithTheirControls) {
  const std::vector<TemplateCase> cases = {
      {DLG_DESTINATION, {6, 7, 292, 163}, 10,
       {{302, WindowKind::GroupBox, {13, 75, 264, 43}, "Destination Directory"},
        {303, WindowKind::PushButton, {211, 89, 59, 14}, "Browse..."},
        {304, WindowKind::EntryField, {21, 90, 182, 12}, ""},
        {306, WindowKind::ComboBox, {100, 8, 110, 38}, ""},
        {1, WindowKind::PushButton, {60, 8, 51, 14}, ""}}},
      {DLG_PROGRESS, {12, 6, 279, 166}, 16,
       {{403, WindowKind::FilledRect, {21, 92, 232, 8}, ""},
        {408, WindowKind::StaticText, {208, 104, 45, 8}, ""},
        {413, WindowKind::StaticText, {64, 39, 189, 8}, ""},
        {2, WindowKind::PushButton, {118, 7, 40, 14}, ""}}},
      {DLG_ABOUT, {12, 6, 238, 174}, 6,
       {{608, WindowKind::StaticText, {93, 123, 123, 8}, "2.0"},
        {609, WindowKind::StaticText, {93, 111, 134, 8}, ""},
        {1, WindowKind::PushButton, {92, 14, 40, 14}, ""}}},
      {DLG_VALIDATION, {10, 80, 300, 70}, 2,
       {{701, WindowKind::StaticText, {10, 10, 280, 30}, ""},
        {403, WindowKind::FilledRect, {10, 40, 280, 8}, ""}}},
      {DLG_CHOOSER, {0, 0, 190, 170}, 13,
       {{259, WindowKind::StaticText, {8, 152, 164, 8}, "Drive"},
        {260, WindowKind::ComboBox, {8, 99, 172, 52}, ""},
        {264, WindowKind::ListBox, {8, 35, 172, 91}, ""},
        {267, WindowKind::PushButton, {131, 4, 53, 14}, "Help"},
        {2, WindowKind::PushButton, {70, 4, 53, 14}, "Cancel"},
        {258, WindowKind::EntryField, {200, 0, 0, 0}, ""}}},
  };
  // Each template is loaded with def_dlg_proc. Its frame and control count are checked, then each
  // sampled control by id for kind, position and text.
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.id);
    Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, c.id);
    ASSERT_NE(dlg, kNoWindow);
    WindowView view;
    ASSERT_TRUE(describe_window(dlg, &view));
    EXPECT_EQ(view.kind, WindowKind::Dialog);
    EXPECT_EQ(view.id, c.id);
    EXPECT_EQ(view.pos.x, c.frame.x);
    EXPECT_EQ(view.pos.y, c.frame.y);
    EXPECT_EQ(view.pos.cx, c.frame.cx);
    EXPECT_EQ(view.pos.cy, c.frame.cy);
    size_t controls = 0;
    // The comparison adds 1 for each child that is not a menu and 0 for a menu.
    for (Hwnd child : view.children) controls += window_kind(child) != WindowKind::Menu;
    EXPECT_EQ(controls, c.control_count);
    for (const ExpectedControl& e : c.samples) {
      SCOPED_TRACE(e.id);
      WindowView control;
      ASSERT_TRUE(describe_window(window_from_id(dlg, e.id), &control));
      EXPECT_EQ(control.kind, e.kind);
      EXPECT_EQ(control.pos.x, e.pos.x);
      EXPECT_EQ(control.pos.y, e.pos.y);
      EXPECT_EQ(control.pos.cx, e.pos.cx);
      EXPECT_EQ(control.pos.cy, e.pos.cy);
      EXPECT_EQ(control.text, e.text);
    }
  }
  // The wait box and the chooser stay hidden until shown; the others show.
  EXPECT_NE(screen_.find_dialog(DLG_DESTINATION), kNoWindow);
  EXPECT_EQ(screen_.find_dialog(DLG_VALIDATION), kNoWindow);
  EXPECT_EQ(screen_.find_dialog(DLG_CHOOSER), kNoWindow);
  // An id with no template yields kNoWindow rather than an empty dialog.
  EXPECT_EQ(load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, 12345), kNoWindow);
}

// WM_INITDLG arrives while the dialog is still hidden, with load_dialog's last argument (77 here)
// in mp2. Text set during that message is what the shown dialog keeps.
TEST_F(DialogTest, InitDialogRunsBeforeTheDialogShowsAndTheFirstControlGetsTheFocus) {
  bool visible_at_init = true;
  MParam data_at_init = 0;
  Hwnd dlg = load_dialog(
      HWND_DESKTOP, kNoWindow,
      [&](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
        if (msg == WM_INITDLG) {
          visible_at_init = is_window_visible(hwnd);
          data_at_init = mp2;
          set_window_text(hwnd, "Select Product Destination");
        }
        return def_dlg_proc(hwnd, msg, mp1, mp2);
      },
      DLG_DESTINATION, 77);
  EXPECT_FALSE(visible_at_init);
  EXPECT_EQ(data_at_init, 77);
  EXPECT_TRUE(is_window_visible(dlg));
  EXPECT_EQ(window_text(dlg), "Select Product Destination");
  // Browse is the first control that takes the focus.
  EXPECT_EQ(query_focus(), window_from_id(dlg, 303));
}

// User actions are delivered as messages, so pump_until runs the queue until all three WM_COMMANDs
// are logged. short1 of mp1 gives their order: Enter as DID_OK, Escape as DID_CANCEL, then
// Browse's own id 303.
TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeMeansCancel) {
  MessageLog log;
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, recording_proc(&log), DLG_DESTINATION);
  ASSERT_TRUE(user_press_enter(dlg));
  ASSERT_TRUE(user_press_escape(dlg));
  ASSERT_TRUE(user_press_button(dlg, 303));
  pump_until([&] { return log.count(WM_COMMAND) == 3; });
  std::vector<MParam> commands;
  for (const Msg& m : log.entries()) {
    if (m.msg == WM_COMMAND) commands.push_back(short1_from_mp(m.mp1));
  }
  EXPECT_EQ(commands, (std::vector<MParam>{DID_OK, DID_CANCEL, 303}));

  // Escape stands for the Cancel button: while it is disabled, Escape does
  // nothing; so does Enter with a disabled default button.
  ASSERT_TRUE(enable_control(dlg, DID_CANCEL, false));
  ASSERT_TRUE(enable_control(dlg, DID_OK, false));
  // The user_ calls return false when the action had no effect, which is how the disabled buttons
  // show here.
  EXPECT_FALSE(user_press_escape(dlg));
  EXPECT_FALSE(user_press_enter(dlg));
  EXPECT_FALSE(user_press_button(dlg, DID_CANCEL));
}

// DLG_ABOUT's only sampled button has id 1, yet Escape still reaches its procedure as DID_CANCEL.
// Escape is refused only when a Cancel button exists and is disabled, as in the test above.
TEST_F(DialogTest, EscapeInADialogWithoutCancelStillSendsCancel) {
  MessageLog log;
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, recording_proc(&log), DLG_ABOUT);
  ASSERT_TRUE(user_press_escape(dlg));
  pump_until([&] { return log.count(WM_COMMAND) == 1; });
  EXPECT_EQ(short1_from_mp(log.entries().back().mp1), DID_CANCEL);
}

// The program's own select_list_item sends nothing; only the user_ calls notify. Typing focuses
// 304 and changes it (SETFOCUS, CHANGE). Choosing in 306 takes the focus away from 304 (KILLFOCUS)
// and gives LBSELECT then EFCHANGE. Focusing 304 again adds a sixth notice.
TEST_F(DialogTest, UserActionsNotifyTheDialogProcedure) {
  MessageLog log;
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, recording_proc(&log), DLG_DESTINATION);
  ASSERT_NE(insert_list_item(dlg, 306, LIT_END, "C:  1,000 KB"), LIT_ERROR);
  ASSERT_NE(insert_list_item(dlg, 306, LIT_END, "D:  2,000 KB"), LIT_ERROR);
  ASSERT_TRUE(select_list_item(dlg, 306, 0));  // the program's own change: no notice

  ASSERT_TRUE(user_type_text(dlg, 304, "D:\\WORK"));
  ASSERT_TRUE(user_select_item(dlg, 306, 1));
  ASSERT_TRUE(user_focus(dlg, 304));
  pump_until([&] { return log.count(WM_CONTROL) == 6; });

  std::vector<std::pair<uint16_t, uint16_t>> notices;
  for (const Msg& m : log.entries()) {
    // short1 of mp1 is the control id and short2 the notification code.
    if (m.msg == WM_CONTROL) notices.emplace_back(short1_from_mp(m.mp1), short2_from_mp(m.mp1));
  }
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {
      {304, EN_SETFOCUS},  {304, EN_CHANGE},  {304, EN_KILLFOCUS},
      {306, CBN_LBSELECT}, {306, CBN_EFCHANGE}, {304, EN_SETFOCUS}};
  EXPECT_EQ(notices, expected);
  EXPECT_EQ(dlg_item_text(dlg, 304), "D:\\WORK");
  EXPECT_EQ(dlg_item_text(dlg, 306), "D:  2,000 KB");  // a combo box shows its selection
}

// Focus starts on Browse (303), as the init test showed. Disabling the drive list 306 takes it out
// of the cycle, so five forward tabs visit 304, 1, 2, 303, 304, and one backward tab from 304
// returns to 303.
TEST_F(DialogTest, TabMovesTheFocusThroughTheControlsThatTakeIt) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_DESTINATION);
  ASSERT_TRUE(enable_control(dlg, 306, false));
  std::vector<uint16_t> order;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(user_tab(dlg, false));
    order.push_back(query_window_id(query_focus()));
  }
  // From Browse: the path, OK, Cancel (the drive list is disabled), round again.
  EXPECT_EQ(order, (std::vector<uint16_t>{304, 1, 2, 303, 304}));
  ASSERT_TRUE(user_tab(dlg, true));
  EXPECT_EQ(query_window_id(query_focus()), 303);
}

// The sorted insert puts "/  20 KB" before "/media/usb  5 KB" because the space after "/" (0x20)
// is below 'm', and "~" (0x7E) sorts last.
TEST_F(DialogTest, ListsInsertSortedAndSearchIgnoringCase) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_DESTINATION);
  for (const char* item : {"~  10 KB", "/media/usb  5 KB", "/  20 KB"}) {
    insert_list_item(dlg, 306, LIT_SORTASCENDING, item);
  }
  EXPECT_EQ(query_list_count(dlg, 306), 3);
  EXPECT_EQ(list_item_text(dlg, 306, 0), "/  20 KB");
  EXPECT_EQ(list_item_text(dlg, 306, 1), "/media/usb  5 KB");
  EXPECT_EQ(list_item_text(dlg, 306, 2), "~  10 KB");
  // The substring search ignores case unless LSS_CASESENSITIVE is given. A start index of 0
  // searches from item 1 on, so "KB" finds item 1 rather than item 0. With neither the substring
  // nor the prefix flag, "/" matches no item.
  EXPECT_EQ(search_list_item(dlg, 306, "USB", LSS_SUBSTRING), 1);
  EXPECT_EQ(search_list_item(dlg, 306, "USB", LSS_SUBSTRING | LSS_CASESENSITIVE), LIT_NONE);
  EXPECT_EQ(search_list_item(dlg, 306, "KB", LSS_SUBSTRING, 0), 1);  // after item 0
  EXPECT_EQ(search_list_item(dlg, 306, "/", LSS_PREFIX), 0);
  EXPECT_EQ(search_list_item(dlg, 306, "/", 0), LIT_NONE);

  ASSERT_TRUE(select_list_item(dlg, 306, 2));
  ASSERT_TRUE(delete_list_item(dlg, 306, 0));
  // Deleting item 0 shifts the selected item from index 2 to 1, and the selection moves with it.
  EXPECT_EQ(query_list_selection(dlg, 306), 1);  // the selection follows its item
  EXPECT_FALSE(select_list_item(dlg, 306, 5));
  EXPECT_EQ(insert_list_item(dlg, 304, LIT_END, "x"), LIT_ERROR);  // not a list
  char small[4];
  // A 4-byte buffer receives three characters and a NUL, and the return value is the three
  // characters copied.
  EXPECT_EQ(query_list_item_text(dlg, 306, 1, small, sizeof small), 3u);
  EXPECT_STREQ(small, "~  ");
}

// A limit of 8 cuts typed and programmatic text alike: "/home/user/product" keeps "/home/us".
// Queries always NUL-terminate within the given size, and an unknown control id yields 0 and an
// empty string.
TEST_F(DialogTest, EntryTextIsCutAtItsLimitAndQueriesNeverOverrun) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_DESTINATION);
  EXPECT_EQ(query_text_limit(dlg, 304), kDefaultTextLimit);
  ASSERT_TRUE(set_text_limit(dlg, 304, 8));
  ASSERT_TRUE(user_type_text(dlg, 304, "/home/user/product"));
  EXPECT_EQ(dlg_item_text(dlg, 304), "/home/us");
  ASSERT_TRUE(set_dlg_item_text(dlg, 304, "0123456789"));
  EXPECT_EQ(dlg_item_text(dlg, 304), "01234567");
  char buffer[5];
  EXPECT_EQ(query_dlg_item_text(dlg, 304, buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "0123");
  EXPECT_EQ(query_dlg_item_text(dlg, 999, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST_F(DialogTest, AnotherThreadChangesTheModelAndTheMainThreadSeesIt) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_PROGRESS);
  std::atomic<bool> done{false};
  // The worker writes texts and the enabled state from another thread, then sets done.
  // wake_all_queues makes the main thread's pump_until check its predicate again instead of
  // waiting for a message that may never come.
  std::thread worker([&] {
    set_dlg_item_text(dlg, 406, "Unpacking");
    for (int i = 0; i < 200; ++i) set_dlg_item_text(dlg, 413, ".\\FILE" + std::to_string(i));
    enable_control(dlg, DID_CANCEL, false);
    done = true;
    wake_all_queues();
  });
  // The main thread reads while the worker writes: every text it sees is whole.
  int status_changes = screen_.changes_reported(window_from_id(dlg, 406));
  pump_until([&] {
    std::string target = dlg_item_text(dlg, 413);
    EXPECT_TRUE(target.empty() || target.rfind(".\\FILE", 0) == 0) << target;
    return done.load();
  });
  worker.join();
  EXPECT_EQ(dlg_item_text(dlg, 406), "Unpacking");
  // The loop ends at i = 199, so the last text written is ".\\FILE199".
  EXPECT_EQ(dlg_item_text(dlg, 413), ".\\FILE199");
  // The renderer heard of the worker's change on the main thread.
  EXPECT_GT(screen_.changes_reported(window_from_id(dlg, 406)), status_changes);
  EXPECT_FALSE(is_window_enabled(window_from_id(dlg, DID_CANCEL)));
  EXPECT_FALSE(user_press_button(dlg, DID_CANCEL));
}

// process_dialog runs the chooser modally, and the step given to add_step acts as the user during
// that run. The owner's Browse is refused, and OK makes the procedure dismiss with DID_OK, which
// process_dialog returns. Once the run ends, the owner takes input again.
TEST_F(DialogTest, DismissHidesTheDialogAndEndsAModalRun) {
  Hwnd owner = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_DESTINATION);
  Hwnd chooser = load_dialog(
      HWND_DESKTOP, owner,
      [](Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
        if (msg == WM_COMMAND) {
          dismiss_dialog(dlg, short1_from_mp(mp1));
          return 0;
        }
        return def_dlg_proc(dlg, msg, mp1, mp2);
      },
      DLG_CHOOSER);
  screen_.add_step([&](HeadlessRenderer& user) {
    // While the chooser runs, its owner takes no input.
    EXPECT_FALSE(user.press_button(owner, 303));
    return user.press_button(chooser, DID_OK);
  });
  EXPECT_EQ(process_dialog(chooser), static_cast<uint32_t>(DID_OK));
  EXPECT_FALSE(is_window_visible(chooser));
  EXPECT_TRUE(is_dialog_dismissed(chooser));
  EXPECT_TRUE(user_press_button(owner, 303));
}

// Focus returns to the control that had it when a dialog above closes,
// whether modeless or modal, or when a box is answered, so that one control
// always shows the focus.
TEST_F(DialogTest, FocusReturnsToTheControlThatHadIt) {
  // With 304 focused, loading About moves the focus to one of About's own controls, so the check
  // compares the focused window's parent.
  Hwnd owner = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_DESTINATION);
  ASSERT_TRUE(user_focus(owner, 304));
  Hwnd about = load_dialog(HWND_DESKTOP, owner, def_dlg_proc, DLG_ABOUT);
  EXPECT_EQ(query_window(query_focus(), QW_PARENT), about);
  dismiss_dialog(about, 1);
  EXPECT_EQ(query_focus(), window_from_id(owner, 304)) << "a modeless dialog hid";

  // Unlike the chooser above, this procedure dismisses and still passes WM_COMMAND on to
  // def_dlg_proc.
  Hwnd chooser = load_dialog(HWND_DESKTOP, owner, [](Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
    if (msg == WM_COMMAND) dismiss_dialog(dlg, short1_from_mp(mp1));
    return def_dlg_proc(dlg, msg, mp1, mp2);
  }, DLG_CHOOSER);
  screen_.add_step([&](HeadlessRenderer& user) { return user.press_button(chooser, DID_CANCEL); });
  EXPECT_EQ(process_dialog(chooser), static_cast<uint32_t>(DID_CANCEL));
  EXPECT_EQ(query_focus(), window_from_id(owner, 304)) << "a modal dialog ended";
  // Destroying About and the chooser after they were hidden leaves the focus on 304.
  destroy_window(about);
  destroy_window(chooser);
  EXPECT_EQ(query_focus(), window_from_id(owner, 304)) << "dialogs went";

  ASSERT_TRUE(user_focus(owner, DID_CANCEL));
  // The box answers MBID_YES, and the focus returns to DID_CANCEL, which held it before the box.
  EXPECT_EQ(message_box(HWND_DESKTOP, owner, "Sure?", "Caption", 51, MB_YESNO), MBID_YES);
  EXPECT_EQ(query_focus(), window_from_id(owner, DID_CANCEL)) << "a box was answered";
  // A control that is disabled gives the focus to the first that takes it.
  enable_control(owner, DID_CANCEL, false);
  EXPECT_EQ(query_focus(), window_from_id(owner, 303));
}

TEST_F(DialogTest, SystemMenuModelAndClose) {
  MessageLog log;
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, recording_proc(&log), DLG_PROGRESS);
  // The system menu is a child window found by the frame id FID_SYSMENU.
  Hwnd menu = window_from_id(dlg, FID_SYSMENU);
  ASSERT_NE(menu, kNoWindow);
  MenuItem item;
  // The true argument lets the query search submenus, where SC_MOVE and SC_SIZE lie. SC_MOVE is
  // enabled (attribute 0), SC_SIZE is disabled, and SC_HIDE is not in the menu at all.
  ASSERT_TRUE(query_menu_item(menu, SC_MOVE, true, &item));
  EXPECT_EQ(item.attribute, 0);
  ASSERT_TRUE(query_menu_item(menu, SC_SIZE, true, &item));
  EXPECT_EQ(item.attribute, MIA_DISABLED);
  EXPECT_FALSE(query_menu_item(menu, SC_SIZE, false, nullptr));  // it lies in the submenu
  EXPECT_FALSE(query_menu_item(menu, SC_HIDE, true, nullptr));

  // Close through the system menu reaches the dialog as Cancel.
  ASSERT_TRUE(user_choose_system_menu_item(dlg, SC_CLOSE));
  pump_until([&] { return log.count(WM_COMMAND) == 1; });
  EXPECT_EQ(short1_from_mp(log.entries().back().mp1), DID_CANCEL);

  // Pruned items can no longer be chosen; disabled ones never could.
  ASSERT_TRUE(delete_menu_item(menu, SC_CLOSE, true));
  EXPECT_FALSE(user_choose_system_menu_item(dlg, SC_CLOSE));
  EXPECT_FALSE(user_choose_system_menu_item(dlg, SC_SIZE));
  // A second delete of the same item fails because it is already gone.
  EXPECT_FALSE(delete_menu_item(menu, SC_CLOSE, true));
  // The validation box has no system menu at all.
  Hwnd wait_box = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_VALIDATION);
  EXPECT_EQ(window_from_id(wait_box, FID_SYSMENU), kNoWindow);
}

// A standard frame gets a client, returned through the last argument, and a menu. WS_MAXIMIZED
// makes it cover the desktop. Choosing menu item 710 sends WM_INITMENU and then WM_COMMAND with
// CMDSRC_MENU. The F3 accelerator sends 261 with CMDSRC_ACCELERATOR. The unknown item 711 and the
// unbound F4 do nothing, and the system menu's Close reaches the client as WM_CLOSE.
TEST_F(DialogTest, MainWindowFrameForwardsCloseAndMenuCommandsToItsClient) {
  MessageLog log;
  Hwnd client = kNoWindow;
  Hwnd frame = create_std_window(
      HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, FCF_STANDARD,
      [&](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
        if (msg == WM_CREATE || msg == WM_COMMAND || msg == WM_CLOSE || msg == WM_INITMENU) {
          log.add(msg, mp1, mp2);
        }
        return def_window_proc(hwnd, msg, mp1, mp2);
      },
      "Main", 1, &client);
  ASSERT_NE(frame, kNoWindow);
  ASSERT_NE(client, kNoWindow);
  EXPECT_EQ(window_from_id(frame, FID_CLIENT), client);
  EXPECT_EQ(query_window_rect(frame), query_window_rect(HWND_DESKTOP));
  ASSERT_TRUE(insert_menu_item(window_from_id(frame, FID_MENU), {710, 0, "~About", {}}));

  ASSERT_TRUE(set_accelerator_table(frame, {{"F3", 261}}));

  ASSERT_TRUE(user_choose_menu_item(frame, 710));
  EXPECT_FALSE(user_choose_menu_item(frame, 711));
  ASSERT_TRUE(user_press_key(frame, "F3"));
  EXPECT_FALSE(user_press_key(frame, "F4"));
  ASSERT_TRUE(user_choose_system_menu_item(frame, SC_CLOSE));
  // The client's default answer to WM_CLOSE is the quit message.
  EXPECT_FALSE(run_until([] { return false; }));
  std::vector<uint32_t> messages;
  for (const Msg& m : log.entries()) messages.push_back(m.msg);
  EXPECT_EQ(messages,
            (std::vector<uint32_t>{WM_CREATE, WM_INITMENU, WM_COMMAND, WM_COMMAND, WM_CLOSE}));
  // Entries 2 and 3 are the two WM_COMMANDs, after WM_CREATE and WM_INITMENU.
  EXPECT_EQ(short1_from_mp(log.entries()[2].mp1), 710);
  EXPECT_EQ(short1_from_mp(log.entries()[2].mp2), CMDSRC_MENU);
  EXPECT_EQ(short1_from_mp(log.entries()[3].mp1), 261);
  EXPECT_EQ(short1_from_mp(log.entries()[3].mp2), CMDSRC_ACCELERATOR);
}

}  // namespace
}  // namespace kavel::testing
