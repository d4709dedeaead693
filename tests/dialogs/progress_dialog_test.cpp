// The progress dialog: its texts, its clock, the percent bar as painted,
// Cancel with the worker held at the pause gate, and the operation finished
// command passed on to the main window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dialogs/elapsed_time.h"
#include "dialogs/progress_dialog.h"
#include "dialogs_fixture.h"
#include "shell/dialog_openers.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/paint.h"

namespace kavel::testing {
namespace {

constexpr uint16_t kUnpackDone = 1004;
constexpr uint16_t kRemovalDone = 1007;
constexpr const char* kCancelQuestion = "Do you really want to cancel the current operation?";

// Stands in for the worker thread: between chunks it passes the pause gate
// and stops once a cancel is requested, as the engine does.
class FakeWorker {
 public:
  explicit FakeWorker(DeliveryState& state)
      : thread_([this, &state] {
          while (!stop_ && state.progress.cancel_requested.load() == 0) {
            state.pause_gate.check();
            ++checks_;
            std::this_thread::yield();
          }
        }) {}
  ~FakeWorker() {
    stop_ = true;
    thread_.join();
  }
  // Waits (up to ten seconds) until it has passed the gate again.
  bool moves_on() const {
    const uint64_t from = checks_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (checks_ == from && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return checks_ != from;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> checks_{0};
  std::thread thread_;
};

class ProgressDialogTest : public DialogsTest {
 protected:
  // Boxes are answered by each test's own rules only.
  ProgressDialogTest() : DialogsTest(HeadlessOptions{{320, 200}, {1, 1}, false}) {
    state_.progress.completion_command = kUnpackDone;
    dialog_ = open_progress_dialog(state_);
  }

  // The paint calls of one WM_PAINT with `percent` done.
  std::vector<PaintOp> paint_with(uint32_t percent) {
    screen_.clear_paint_log();
    state_.progress.percent_done = percent;
    send_msg(dialog_, WM_PAINT, 0, 0);
    std::vector<PaintOp> ops;
    for (const PaintOp& op : screen_.paint_log()) {
      if (op.window == dialog_) ops.push_back(op);
    }
    return ops;
  }

  // The worker's side of the end of an operation: command 414, sent from
  // its own thread; returns once the main window has the next command.
  void finish_operation(MParam flag) {
    std::thread worker([this, flag] { send_msg(dialog_, WM_COMMAND, kOperationFinishedCommand, flag); });
    EXPECT_TRUE(run_until([this] { return !commands_.empty(); }));
    worker.join();
  }

  // Answers the cancel question with `answer`, first making sure the
  // worker is held at the gate while the question is open.
  void answer_cancel_question(uint32_t answer, bool* held) {
    screen_.set_box_policy([this, answer, held](const MessageBoxView& box) -> std::optional<uint32_t> {
      if (box.text != kCancelQuestion) return std::nullopt;
      if (state_.pause_gate.is_closed()) {
        state_.pause_gate.wait_until_holding();
        *held = state_.pause_gate.waiting() == 1;
      }
      return answer;
    });
  }

  Hwnd dialog_ = kNoWindow;
};

TEST_F(ProgressDialogTest, OpensWithItsTextsAndTheClockAtZero) {
  EXPECT_EQ(state_.progress_dialog.load(), dialog_);
  EXPECT_TRUE(state_.progress.dialog_present.load());
  EXPECT_EQ(window_text(dialog_), "Unpacking and copying files");
  const std::vector<std::pair<uint16_t, std::string>> texts = {
      {401, "Press cancel to quit unpacking. If you press cancel, you will have the option to remove "
            "files that have been copied."},
      {402, "Progress"},  {404, "Files"},   {405, "Status:"},  {407, "Elapsed Time:"},
      {409, "Percent"},   {410, "Source:"}, {411, "Target:"},  {PROGRESS_STATUS, "Idle"},
      {PROGRESS_CLOCK, "00:00:00"},          {PROGRESS_SOURCE, "/downloads/pkg.run"},
      {PROGRESS_TARGET, " "},               {DID_CANCEL, "Cancel"},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(dlg_item_text(dialog_, id), text) << id;
  EXPECT_FALSE(query_menu_item(window_from_id(dialog_, FID_SYSMENU), SC_CLOSE, true, nullptr));
}

TEST_F(ProgressDialogTest, TheClockCountsItsOneSecondTimer) {
  clock_.advance(59'000);
  ASSERT_TRUE(run_until([this] { return dlg_item_text(dialog_, PROGRESS_CLOCK) == "00:00:59"; }));
  clock_.advance(1'000);
  ASSERT_TRUE(run_until([this] { return dlg_item_text(dialog_, PROGRESS_CLOCK) == "00:01:00"; }));

  ElapsedTime elapsed;
  const std::vector<std::pair<uint32_t, std::string>> marks = {
      {59, "00:00:59"}, {60, "00:01:00"}, {3'599, "00:59:59"}, {3'600, "01:00:00"},
      {359'999, "99:59:59"}, {360'000, "100:00:00"}, {3'600'000, "1000:00:00"}};
  uint32_t ticks = 0;
  for (const auto& [at, text] : marks) {
    while (ticks < at) {
      elapsed.tick();
      ++ticks;
    }
    EXPECT_EQ(elapsed.text(), text);
  }
}

TEST_F(ProgressDialogTest, ThePercentBarIsPaintedAsTheSettingSays) {
  // Control 403 lies at 21, 92 and is 232 by 8; the border is 1 by 1.
  const Rect track{22, 93, 252, 99};
  std::vector<PaintOp> ops = paint_with(0);
  ASSERT_EQ(ops.size(), 1u);  // an empty track, no text
  EXPECT_EQ(ops[0].kind, PaintOp::Kind::FillRect);
  EXPECT_EQ(ops[0].rect, track);
  EXPECT_EQ(ops[0].colour, CLR_DARKGRAY);

  struct Case {
    uint32_t percent;
    int32_t done_right;
    const char* text;
  };
  for (const Case& c : {Case{1, 23, "  1 %"}, Case{42, 118, " 42 %"}, Case{150, 252, "100 %"}}) {
    SCOPED_TRACE(c.percent);
    ops = paint_with(c.percent);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].rect, track);
    EXPECT_EQ(ops[0].colour, CLR_DARKGRAY);
    EXPECT_EQ(ops[1].kind, PaintOp::Kind::FillRect);
    EXPECT_EQ(ops[1].rect, (Rect{22, 93, c.done_right, 99}));
    EXPECT_EQ(ops[1].colour, CLR_BLUE);
    EXPECT_EQ(ops[2].kind, PaintOp::Kind::DrawText);
    EXPECT_EQ(ops[2].text, c.text);
    EXPECT_EQ(ops[2].rect, track);
    EXPECT_EQ(ops[2].colour, CLR_WHITE);
    EXPECT_EQ(ops[2].background, CLR_DARKGRAY);
    EXPECT_EQ(ops[2].back_mix, BM_LEAVEALONE);
    EXPECT_EQ(ops[2].flags, DT_CENTER | DT_VCENTER);
  }
}

TEST_F(ProgressDialogTest, ConfirmedCancelHoldsTheWorkerThenStopsIt) {
  set_dlg_item_text(dialog_, PROGRESS_STATUS, "Unpacking");
  set_dlg_item_text(dialog_, PROGRESS_TARGET, "docs/readme.txt");
  bool held = false;
  answer_cancel_question(MBID_YES, &held);
  FakeWorker worker(state_);
  ASSERT_TRUE(screen_.press_button(dialog_, DID_CANCEL));
  settle();
  EXPECT_TRUE(held);
  ASSERT_EQ(screen_.boxes().size(), 1u);
  EXPECT_EQ(screen_.boxes()[0].view.style & (MB_BUTTON_MASK | MB_ICON_MASK), MB_YESNO | MB_QUERY);
  EXPECT_EQ(screen_.boxes()[0].view.owner, dialog_);
  EXPECT_EQ(state_.progress.cancel_requested.load(), 1u);
  EXPECT_EQ(dlg_item_text(dialog_, PROGRESS_STATUS), "Canceling");
  EXPECT_EQ(dlg_item_text(dialog_, PROGRESS_TARGET), "");
  EXPECT_EQ(state_.progress.completion_command.load(), kRemovalDone);
  EXPECT_FALSE(state_.pause_gate.is_closed());
  EXPECT_TRUE(commands_.empty());  // the dialog waits for the worker's end

  // The worker rolls back and reports; the dialog closes and passes it on.
  finish_operation(0);
  EXPECT_EQ(commands_, (std::vector<PostedCommand>{{kRemovalDone, 0}}));
  EXPECT_FALSE(is_window(dialog_)) << "the dialog went, its clock with it";
  clock_.advance(5'000);
  settle();
}

TEST_F(ProgressDialogTest, DeclinedCancelChangesNothingAndTheWorkerGoesOn) {
  set_dlg_item_text(dialog_, PROGRESS_STATUS, "Unpacking");
  set_dlg_item_text(dialog_, PROGRESS_TARGET, "docs/readme.txt");
  bool held = false;
  answer_cancel_question(MBID_NO, &held);
  FakeWorker worker(state_);
  ASSERT_TRUE(screen_.press_escape(dialog_));  // Escape is Cancel
  settle();
  EXPECT_TRUE(held);
  EXPECT_EQ(screen_.boxes().size(), 1u);
  EXPECT_EQ(state_.progress.cancel_requested.load(), 0u);
  EXPECT_EQ(dlg_item_text(dialog_, PROGRESS_STATUS), "Unpacking");
  EXPECT_EQ(dlg_item_text(dialog_, PROGRESS_TARGET), "docs/readme.txt");
  EXPECT_EQ(state_.progress.completion_command.load(), kUnpackDone);
  EXPECT_TRUE(worker.moves_on());

  finish_operation(1);  // the flag passes through unchanged
  EXPECT_EQ(commands_, (std::vector<PostedCommand>{{kUnpackDone, 1}}));
  EXPECT_FALSE(is_window_visible(dialog_));
}

TEST_F(ProgressDialogTest, AnOperationThatEndsUnderTheQuestionIsPassedOnAfterIt) {
  std::atomic<bool> sent{false};
  std::thread worker;
  screen_.add_step([&](HeadlessRenderer&) {
    if (screen_.open_boxes().empty()) return false;
    worker = std::thread([&] {
      send_msg(dialog_, WM_COMMAND, kOperationFinishedCommand, 1);
      sent = true;
      wake_all_queues();
    });
    return true;
  });
  screen_.add_step([&](HeadlessRenderer& user) {
    if (!sent) return false;
    // Still open: the dialog did not close under its own question.
    EXPECT_TRUE(is_window_visible(dialog_));
    EXPECT_TRUE(commands_.empty());
    return user.answer(screen_.open_boxes()[0].box, MBID_YES);
  });
  ASSERT_TRUE(screen_.press_button(dialog_, DID_CANCEL));
  ASSERT_TRUE(run_until([&] { return !commands_.empty(); }));
  worker.join();
  // The answer came too late to cancel anything: the outcome goes on as it was.
  EXPECT_EQ(commands_, (std::vector<PostedCommand>{{kUnpackDone, 1}}));
  EXPECT_EQ(state_.progress.cancel_requested.load(), 0u);
  EXPECT_FALSE(is_window_visible(dialog_));
}

}  // namespace
}  // namespace kavel::testing
