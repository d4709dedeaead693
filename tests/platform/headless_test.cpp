// The headless renderer as a scripted user: rules for dialogs and boxes,
// steps taken when the loop is idle, and the records of what was shown.
#include <gtest/gtest.h>

#include "platform/alarm.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform_fixture.h"
#include "resources/dialog_templates.h"

namespace kavel::testing {
namespace {

using HeadlessTest = PlatformTest;

// The window procedure acts only on OK: it reads item 304, asks a Yes-style OK/Cancel query, and
// records the path and dismisses the dialog only when that query returns MBID_OK. The scripted
// user types into 304 and presses OK once DLG_DESTINATION shows, and any box whose text matches
// "Please confirm" is answered OK.
TEST_F(HeadlessTest, AScriptFillsADialogAndAnswersItsQuestions) {
  // A destination dialog in miniature: OK asks to confirm, then ends.
  std::string accepted;
  // Starting at 0 means a box that never ran leaves this unequal to MBID_OK.
  uint32_t confirm_answer = 0;
  Hwnd dlg = kNoWindow;
  auto proc = [&](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
    if (msg == WM_COMMAND && short1_from_mp(mp1) == DID_OK) {
      std::string path = dlg_item_text(hwnd, 304);
      confirm_answer = message_box(HWND_DESKTOP, hwnd,
                                   "Please confirm that you wish to create " + path + " directory.",
                                   "Kavel", 51, MB_OKCANCEL | MB_QUERY);
      if (confirm_answer == MBID_OK) {
        accepted = path;
        dismiss_dialog(hwnd, 1);
      }
      return 0;
    }
    return def_dlg_proc(hwnd, msg, mp1, mp2);
  };
  std::vector<std::string> printed;
  // The hook sees every box shown and stores it formatted as "[caption] text {buttons}", the shape
  // the last check expects.
  screen_.set_box_hook([&](const MessageBoxView& box) { printed.push_back(format_message_box(box)); });
  screen_.answer_boxes("Please confirm", MBID_OK);
  screen_.on_dialog(DLG_DESTINATION, [](HeadlessRenderer& user, Hwnd hwnd) {
    EXPECT_TRUE(user.type_text(hwnd, 304, "/tmp/product"));
    EXPECT_TRUE(user.press_button(hwnd, DID_OK));
  });
  // Loading shows the dialog; the rule, the press and the box all happen while pump_until drives
  // the loop, which stops once the procedure has dismissed the dialog.
  dlg = load_dialog(HWND_DESKTOP, kNoWindow, proc, DLG_DESTINATION);
  pump_until([&] { return is_dialog_dismissed(dlg); });
  EXPECT_EQ(accepted, "/tmp/product");
  EXPECT_EQ(confirm_answer, MBID_OK);
  // Exactly one box: the confirmation asked from inside WM_COMMAND.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0],
            "[Kavel] Please confirm that you wish to create /tmp/product directory. {OK/Cancel}");
}

// Each of the sixty steps moves the test clock on by 1000 ms, so the one-second timer started in
// WM_INITDLG comes due once per step: 60 steps, 60 ticks.
TEST_F(HeadlessTest, StepsRunInOrderWhenTheLoopIsIdleAndMoveTheClock) {
  // A one-second clock that counts ticks, as the progress dialog's does.
  int ticks = 0;
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow,
                         [&](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
                           if (msg == WM_INITDLG) start_timer(hwnd, 1, 1000);
                           if (msg == WM_TIMER) ++ticks;
                           return def_dlg_proc(hwnd, msg, mp1, mp2);
                         },
                         DLG_PROGRESS);
  for (int i = 0; i < 60; ++i) {
    screen_.add_step([&](HeadlessRenderer&) {
      clock_.advance(1000);
      return true;
    });
  }
  // Both conditions are needed, since the last step can finish while its WM_TIMER is still waiting
  // to be dispatched.
  pump_until([&] { return screen_.steps_done() && ticks == 60; });
  EXPECT_EQ(ticks, 60);
  // Nothing dismisses the progress dialog, so it is still found under the same handle.
  EXPECT_EQ(screen_.find_dialog(DLG_PROGRESS), dlg);
}

// Item 608 reads "2.0" without being set here, so that text comes from the DLG_ABOUT template.
TEST_F(HeadlessTest, DescribesTheScreenAndRecordsSoundsFromAnyThread) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_ABOUT);
  set_window_text(dlg, "About Box");
  set_dlg_item_text(dlg, 609, "Unnamed product");
  std::string screen = screen_.describe_screen();
  EXPECT_NE(screen.find("dialog 600: \"About Box\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("text 608: \"2.0\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("text 609: \"Unnamed product\""), std::string::npos) << screen;

  std::atomic<bool> done{false};
  // wake_all_queues lets the main loop in pump_until notice done rather than keep waiting for a
  // message.
  std::thread worker([&] {
    alarm(HWND_DESKTOP, WA_ERROR);
    done = true;
    wake_all_queues();
  });
  pump_until([&] { return done.load(); });
  worker.join();
  // Sounds are kept in call order: the worker's alarm first, then this beep at 60 Hz.
  beep(60, 100);
  ASSERT_EQ(screen_.sounds().size(), 2u);
  EXPECT_TRUE(screen_.sounds()[0].is_alarm);
  EXPECT_EQ(screen_.sounds()[0].kind, WA_ERROR);
  EXPECT_FALSE(screen_.sounds()[1].is_alarm);
  EXPECT_EQ(screen_.sounds()[1].frequency_hz, 60u);
}

// The rule fires when the dialog first shows and again after show_window, dismissing it each time,
// so the dialog ends hidden after two runs.
TEST_F(HeadlessTest, ADialogRuleRunsAgainEachTimeItsDialogShows) {
  int runs = 0;
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_ABOUT);
  screen_.on_dialog(DLG_ABOUT, [&](HeadlessRenderer&, Hwnd hwnd) {
    ++runs;
    dismiss_dialog(hwnd, 1);
  });
  pump_until([&] { return runs == 1; });
  show_window(dlg, true);
  pump_until([&] { return runs == 2; });
  EXPECT_FALSE(is_window_visible(dlg));
}

}  // namespace
}  // namespace kavel::testing
