// Modal message boxes: styles and answers, the owner held while a box is
// open, and boxes asked for by the worker thread, which the main thread's
// renderer shows while both threads keep running what is sent to them.
#include <gtest/gtest.h>

#include <future>

#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform_fixture.h"
#include "resources/dialog_templates.h"

namespace kavel::testing {
namespace {

constexpr uint32_t WM_PING = WM_USER + 1;

using MessageBoxTest = PlatformTest;

// One style to try, the buttons it must give in order, and the button it must make the default.
struct StyleCase {
  uint32_t style;
  std::vector<uint32_t> buttons;
  uint32_t default_button;
};

// Each style's answer is its last button. The shown view must carry the same style, window id 51
// and caption, with its own button list and default; for example, MB_YESNO | MB_QUERY defaults to
// Yes, but adding MB_DEFBUTTON2 makes No the default.
TEST_F(MessageBoxTest, StylesGiveTheirButtonsAndTheAnswerComesBack) {
  const std::vector<StyleCase> cases = {
      {MB_OK | MB_INFORMATION, {MBID_OK}, MBID_OK},
      {MB_OK | MB_ERROR, {MBID_OK}, MBID_OK},
      {MB_OKCANCEL | MB_WARNING, {MBID_OK, MBID_CANCEL}, MBID_OK},
      {MB_YESNO | MB_QUERY, {MBID_YES, MBID_NO}, MBID_YES},
      {MB_YESNO | MB_ERROR | MB_DEFBUTTON2, {MBID_YES, MBID_NO}, MBID_NO},
      {MB_OKCANCEL | MB_QUERY | MB_MOVEABLE, {MBID_OK, MBID_CANCEL}, MBID_OK},
  };
  screen_.set_box_policy([](const MessageBoxView& box) -> std::optional<uint32_t> {
    return box.buttons.back();  // the last button, so defaults cannot pass by luck
  });
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "text", "Caption", 51, c.style),
              c.buttons.back());
    const MessageBoxView& shown = screen_.boxes().back().view;
    EXPECT_EQ(shown.buttons, c.buttons);
    EXPECT_EQ(shown.default_button, c.default_button);
    EXPECT_EQ(shown.style, c.style);
    EXPECT_EQ(shown.window_id, 51);
    EXPECT_EQ(shown.caption, "Caption");
  }
  // An answered box closes, so none of the six stays open.
  EXPECT_TRUE(open_message_boxes().empty());
}

// Both MBID_ERROR paths leave no record: the unknown style 0x000E is refused with screen_
// attached, and the second box has no renderer to show it.
TEST_F(MessageBoxTest, BoxesThatCannotBeShownAnswerError) {
  // An unknown button style.
  EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "x", nullptr, 550, 0x000E), MBID_ERROR);
  // No screen at all.
  system_.set_renderer(nullptr);
  EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "x", nullptr, 550, MB_OK), MBID_ERROR);
  // screen_ is put back before its records are read.
  system_.set_renderer(&screen_);
  EXPECT_TRUE(screen_.boxes().empty());
}

// A null caption is shown as kDefaultCaption, and 5000 characters of text reach the view
// unchanged.
TEST_F(MessageBoxTest, NoCaptionMeansTheDefaultAndTheTextIsKeptWhole) {
  std::string long_text(5000, 'x');
  EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, long_text, nullptr, 550, MB_OK | MB_ERROR),
            MBID_OK);
  EXPECT_EQ(screen_.boxes().back().view.caption, kDefaultCaption);
  EXPECT_EQ(screen_.boxes().back().view.text, long_text);
}

// With unmatched boxes left unanswered, the box stays open until the step answers it. The step
// returns false while no box is open, and otherwise the result of the valid answer No, after an
// answer that is not a button of the box and one to a box id that does not exist have both been
// refused.
TEST_F(MessageBoxTest, AnswersMustBeButtonsOfTheBox) {
  HeadlessOptions options;
  options.answer_unmatched_boxes = false;
  HeadlessRenderer screen(options);
  system_.set_renderer(&screen);
  screen.add_step([](HeadlessRenderer& user) {
    std::vector<MessageBoxView> open = user.open_boxes();
    if (open.empty()) return false;
    EXPECT_FALSE(user.answer(open[0].box, MBID_OK));  // not a button of a Yes/No box
    EXPECT_FALSE(user.answer(open[0].box + 1, MBID_YES));
    return user.answer(open[0].box, MBID_NO);
  });
  EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "Quit?", nullptr, 51, MB_YESNO), MBID_NO);
  // The local renderer is destroyed at the end of the test, so the system is pointed back at
  // screen_ first.
  system_.set_renderer(&screen_);
}

// The policy never answers, so only keys close the boxes. Enter picks the default, which
// MB_DEFBUTTON2 makes No; Escape is refused on Yes/No but answers Cancel on OK/Cancel.
TEST_F(MessageBoxTest, EnterAndEscapeInABox) {
  screen_.set_answer_unmatched_boxes(false);
  screen_.set_box_policy([](const MessageBoxView& box) -> std::optional<uint32_t> {
    if ((box.style & MB_BUTTON_MASK) == MB_YESNO) {
      EXPECT_FALSE(user_escape_message_box(box.box));  // a question needs an answer
      EXPECT_TRUE(user_enter_message_box(box.box));
    } else {
      EXPECT_TRUE(user_escape_message_box(box.box));
    }
    return std::nullopt;
  });
  EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "q", nullptr, 51, MB_YESNO | MB_DEFBUTTON2),
            MBID_NO);
  EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "w", nullptr, 51, MB_OKCANCEL), MBID_CANCEL);
}

// While a box owned by dlg is open, a press and Escape on dlg are refused and no WM_COMMAND
// reaches its procedure, yet another dialog still takes Enter.
TEST_F(MessageBoxTest, TheOwnerTakesNoInputWhileItsBoxIsOpen) {
  MessageLog log;
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow,
                         [&](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
                           if (msg == WM_COMMAND) log.add(msg, mp1);
                           return def_dlg_proc(hwnd, msg, mp1, mp2);
                         },
                         DLG_DESTINATION);
  Hwnd other = load_dialog(HWND_DESKTOP, kNoWindow, def_dlg_proc, DLG_ABOUT);
  screen_.set_box_policy([&](const MessageBoxView&) -> std::optional<uint32_t> {
    EXPECT_FALSE(user_press_button(dlg, DID_OK));
    EXPECT_FALSE(user_press_escape(dlg));
    EXPECT_TRUE(user_press_enter(other));  // a window the box does not own
    return MBID_OK;
  });
  EXPECT_EQ(message_box(HWND_DESKTOP, dlg, "Could not create", nullptr, 51, MB_OK), MBID_OK);
  EXPECT_EQ(log.count(WM_COMMAND), 0u);
  // Once the box has closed, dlg takes input again.
  EXPECT_TRUE(user_press_button(dlg, DID_OK));
}

// The policy can be asked several times while the box stays open, returning nothing until the
// worker is done. Each send from the worker runs on the main thread inside the box's loop, so
// painted reaches 3 before No is given.
TEST_F(MessageBoxTest, SentMessagesRunWhileTheMainThreadHasABoxOpen) {
  // The worker's synchronous repaint while the cancel question is open: the
  // main thread's nested loop runs it, so neither thread waits for ever.
  std::atomic<int> painted{0};
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow,
                         [&](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
                           if (msg == WM_PING) {
                             EXPECT_TRUE(is_main_thread());
                             return ++painted;
                           }
                           return def_dlg_proc(hwnd, msg, mp1, mp2);
                         },
                         DLG_PROGRESS);
  std::atomic<bool> worker_done{false};
  std::thread worker;
  screen_.set_answer_unmatched_boxes(false);
  screen_.set_box_policy([&](const MessageBoxView&) -> std::optional<uint32_t> {
    // The check starts the worker only on the first call, however often the policy is asked.
    if (!worker.joinable()) {
      worker = std::thread([&] {
        for (int i = 0; i < 3; ++i) send_msg(dlg, WM_PING, 0, 0);
        worker_done = true;
        wake_all_queues();
      });
    }
    if (!worker_done.load()) return std::nullopt;  // answer only once the sends ran
    return MBID_NO;
  });
  EXPECT_EQ(message_box(HWND_DESKTOP, dlg, "Do you really want to cancel?", nullptr, 51,
                        MB_YESNO | MB_QUERY),
            MBID_NO);
  worker.join();
  EXPECT_EQ(painted.load(), 3);
}

// The worker has its own queue and object window, then waits inside message_box. The main renderer
// shows that box, marked as not from the main thread; the policy sends to the worker's window and
// gets 41 + 1 = 42, so the worker keeps running sends while it waits.
TEST_F(MessageBoxTest, TheWorkersBoxShowsOnTheMainScreenAndTheWorkerKeepsRunningSends) {
  std::promise<Hwnd> made;
  std::atomic<uint32_t> answer{0};
  std::thread worker([&] {
    MessageQueue queue;
    made.set_value(create_window({HWND_OBJECT, kNoWindow, WindowKind::Object,
                                  [](Hwnd, uint32_t msg, MParam mp1, MParam) -> MResult {
                                    return msg == WM_PING ? mp1 + 1 : 0;
                                  },
                                  "", 1002, 0, {}}));
    answer = message_box(HWND_DESKTOP, HWND_DESKTOP,
                         "Congratulations! The Product files have been successfully unpacked.",
                         "Kavel", 51, MB_OK | MB_INFORMATION);
    // Waking the queues lets the main loop in pump_until see the answer.
    wake_all_queues();
  });
  Hwnd object_window = made.get_future().get();
  bool sent_while_open = false;
  screen_.set_box_policy([&](const MessageBoxView& box) -> std::optional<uint32_t> {
    EXPECT_FALSE(box.from_main_thread);
    // The worker waits for this answer, yet still runs what is sent to it.
    sent_while_open = send_msg(object_window, WM_PING, 41, 0) == 42;
    return MBID_OK;
  });
  pump_until([&] { return answer.load() != 0; });
  worker.join();
  EXPECT_EQ(answer.load(), MBID_OK);
  EXPECT_TRUE(sent_while_open);
  ASSERT_EQ(screen_.boxes().size(), 1u);
  EXPECT_EQ(screen_.boxes()[0].view.caption, "Kavel");
  EXPECT_TRUE(screen_.boxes()[0].answered);
}

// The first policy call posts WM_QUIT and gives no answer; the box's loop goes on, and the second
// call answers OK. The quit is left for the outer loop, where get_msg then returns false with
// WM_QUIT.
TEST_F(MessageBoxTest, AQuitPostedWhileABoxIsOpenWaitsForTheOuterLoop) {
  Hwnd hwnd = make_window({});
  bool posted = false;
  screen_.set_answer_unmatched_boxes(false);
  screen_.set_box_policy([&](const MessageBoxView&) -> std::optional<uint32_t> {
    if (!posted) {
      posted = true;
      post_msg(hwnd, WM_QUIT, 0, 0);
      return std::nullopt;
    }
    return MBID_OK;
  });
  EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "x", nullptr, 51, MB_OK), MBID_OK);
  Msg msg;
  EXPECT_FALSE(get_msg(&msg));
  EXPECT_EQ(msg.msg, static_cast<uint32_t>(WM_QUIT));
}

}  // namespace
}  // namespace kavel::testing
