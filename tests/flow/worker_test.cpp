// The worker thread as start-up and the main window meet it: a worker that
// cannot set itself up fails the start, its failure notice ends the program
// without the quit question, and a second start is refused.
#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/strings.h"
#include "shell/worker.h"

namespace kavel::test {
namespace {

TEST_F(FlowTest, AWorkerThatCannotSetItselfUpFailsTheStart) {
  product().write(packed_);
  MissingStringForTest no_class_name(931);

  EXPECT_EQ(run(), kExitStartFailed);

  ASSERT_EQ(user_->boxes().size(), 1u);
  const MessageBoxView& alert = user_->boxes()[0].view;
  EXPECT_EQ(alert.text, "Initialization failed.");
  EXPECT_EQ(alert.window_id, 550);
  EXPECT_EQ(alert.caption, kDefaultCaption);
  ASSERT_FALSE(user_->sounds().empty());
  EXPECT_TRUE(user_->sounds()[0].is_alarm);
  EXPECT_EQ(state_->frame, kNoWindow) << "no main window without a worker";
}

TEST_F(FlowTest, TheWorkersFailureNoticeEndsWithoutTheQuitQuestion) {
  product().write(packed_);
  user_->on_dialog(DLG_DESTINATION,
                   [this](HeadlessRenderer&, Hwnd) { post_msg(state_->client, WM_WORKER_FAILED, 0, 0); });

  EXPECT_EQ(run(), kExitStartFailed);

  EXPECT_EQ(texts(), std::vector<std::string>{"Initialization failed."});
}

TEST_F(FlowTest, ASecondStartOfARunningWorkerIsRefused) {
  WindowSystem windows(user_.get());
  ASSERT_TRUE(start_worker(*state_));
  const Hwnd object = state_->worker.object_window.load();
  EXPECT_FALSE(start_worker(*state_));
  EXPECT_EQ(state_->worker.object_window.load(), object);
  stop_worker(*state_);
  EXPECT_FALSE(is_window(object));
}

}  // namespace
}  // namespace kavel::test
