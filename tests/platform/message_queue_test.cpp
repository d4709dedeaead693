// The queue semantics the program relies on: posting never blocks, sending
// runs the procedure on the owning thread (blocking a sender from another
// thread until it has run), WM_QUIT ends the loop, timers fire in order.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "platform/msgbox.h"
#include "platform/thread.h"
#include "platform_fixture.h"

namespace kavel::testing {
namespace {

constexpr uint32_t WM_PING = WM_USER + 1;
constexpr uint32_t WM_PONG = WM_USER + 2;

using MessageQueueTest = PlatformTest;

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
  MessageLog log;
  Hwnd hwnd = make_window([&](Hwnd, uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_PING) log.add(msg, mp1);
    return 0;
  });
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(post_msg(hwnd, WM_PING, i, 0));
  ASSERT_TRUE(post_msg(hwnd, WM_QUIT, 0, 0));
  ASSERT_TRUE(post_msg(hwnd, WM_PING, 99, 0));  // behind the quit: never reached

  Msg msg;
  while (get_msg(&msg)) dispatch_msg(msg);
  EXPECT_EQ(msg.msg, static_cast<uint32_t>(WM_QUIT));
  std::vector<Msg> seen = log.entries();
  ASSERT_EQ(seen.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i].mp1, i);
}

TEST_F(MessageQueueTest, PostNeverBlocksEvenWhenTheOwnerIsBusy) {
  // The worker owns a window but never reads its queue until released; a
  // thousand posts from the main thread still return at once.
  std::promise<Hwnd> made;
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  std::atomic<int> received{0};
  std::thread worker([&] {
    MessageQueue queue;
    Hwnd hwnd = make_window([&](Hwnd, uint32_t msg, MParam, MParam) -> MResult {
      if (msg == WM_PING) ++received;
      return 0;
    });
    made.set_value(hwnd);
    {
      std::unique_lock lock(mutex);
      released_cv.wait(lock, [&] { return released; });
    }
    Msg msg;
    while (get_msg(&msg)) dispatch_msg(msg);
  });
  Hwnd hwnd = made.get_future().get();
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(post_msg(hwnd, WM_PING, i, 0));
  post_msg(hwnd, WM_QUIT, 0, 0);
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  released_cv.notify_all();
  worker.join();
  EXPECT_EQ(received.load(), 1000);
}

TEST_F(MessageQueueTest, SendOnTheOwningThreadIsAPlainCall) {
  Hwnd hwnd = make_window([](Hwnd, uint32_t msg, MParam mp1, MParam) -> MResult {
    return msg == WM_PING ? mp1 * 2 : 0;
  });
  EXPECT_EQ(send_msg(hwnd, WM_PING, 21, 0), 42);
}

TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheOwnerAndBlocksUntilRun) {
  std::thread::id ran_on;
  std::atomic<bool> ran{false};
  Hwnd hwnd = make_window([&](Hwnd, uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg != WM_PING) return 0;
    ran_on = std::this_thread::get_id();
    ran = true;
    return mp1 + 1;
  });
  std::atomic<MResult> result{0};
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    result = send_msg(hwnd, WM_PING, 41, 0);
    // The send cannot return before the procedure has run on the owner.
    EXPECT_TRUE(ran.load());
    returned = true;
    wake_all_queues();
  });
  pump_until([&] { return returned.load(); });
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(MessageQueueTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  // Main sends to the worker's window; the worker's procedure sends back to
  // a main window while main still waits in its own send.
  Hwnd main_window = make_window([](Hwnd, uint32_t msg, MParam mp1, MParam) -> MResult {
    return msg == WM_PONG ? mp1 + 100 : 0;
  });
  std::promise<Hwnd> made;
  std::thread worker([&] {
    MessageQueue queue;
    Hwnd hwnd = make_window([&](Hwnd, uint32_t msg, MParam mp1, MParam) -> MResult {
      if (msg == WM_PING) return send_msg(main_window, WM_PONG, mp1, 0) + 1;
      return def_window_proc(kNoWindow, msg, mp1, 0);
    });
    made.set_value(hwnd);
    Msg msg;
    while (get_msg(&msg)) dispatch_msg(msg);
  });
  Hwnd worker_window = made.get_future().get();
  EXPECT_EQ(send_msg(worker_window, WM_PING, 1, 0), 102);
  post_msg(worker_window, WM_QUIT, 0, 0);
  worker.join();
}

TEST_F(MessageQueueTest, SendToAWindowThatIsGoneReturnsZero) {
  Hwnd hwnd = make_window([](Hwnd, uint32_t msg, MParam, MParam) -> MResult {
    return msg == WM_PING ? 7 : 0;
  });
  ASSERT_TRUE(destroy_window(hwnd));
  EXPECT_FALSE(is_window(hwnd));
  EXPECT_EQ(send_msg(hwnd, WM_PING, 0, 0), 0);
  EXPECT_FALSE(post_msg(hwnd, WM_PING, 0, 0));
}

TEST_F(MessageQueueTest, ASenderIsReleasedWhenTheOwnersQueueEnds) {
  // The worker ends without ever reading its queue: a send waiting for it
  // must not wait for ever.
  std::promise<Hwnd> made;
  std::promise<void> send_queued;
  std::thread worker([&] {
    MessageQueue queue;
    made.set_value(make_window([](Hwnd, uint32_t msg, MParam, MParam) -> MResult {
      return msg == WM_PING ? 5 : 0;
    }));
    send_queued.get_future().wait();
  });
  Hwnd hwnd = made.get_future().get();
  std::atomic<bool> sending{false};
  std::thread sender([&] {
    sending = true;
    EXPECT_EQ(send_msg(hwnd, WM_PING, 0, 0), 0);
  });
  while (!sending.load()) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let the send queue up
  send_queued.set_value();
  worker.join();
  sender.join();
  EXPECT_FALSE(is_window(hwnd));
}

TEST_F(MessageQueueTest, TimersFireInOrderOfTheirDeadlinesByTheClock) {
  MessageLog log;
  Hwnd hwnd = make_window([&](Hwnd, uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_TIMER) log.add(msg, mp1);
    return 0;
  });
  ASSERT_TRUE(start_timer(hwnd, 1, 1000));
  ASSERT_TRUE(start_timer(hwnd, 2, 300));
  clock_.advance(999);  // timer 2 is due at 300, 600 and 900
  pump_until([&] { return log.count(WM_TIMER) == 3; });
  clock_.advance(1);    // timer 1 at 1000 comes before timer 2 at 1200
  clock_.advance(200);
  pump_until([&] { return log.count(WM_TIMER) == 5; });
  std::vector<MParam> ids;
  for (const Msg& m : log.entries()) ids.push_back(m.mp1);
  EXPECT_EQ(ids, (std::vector<MParam>{2, 2, 2, 1, 2}));

  ASSERT_TRUE(stop_timer(hwnd, 2));
  EXPECT_FALSE(stop_timer(hwnd, 2));
  clock_.advance(800);
  pump_until([&] { return log.count(WM_TIMER) == 6; });
  EXPECT_EQ(log.entries().back().mp1, 1);
}

TEST_F(MessageQueueTest, ThreadWaitKeepsRunningWhatTheEndingThreadSends) {
  // At shutdown the main thread waits for the worker, which still sends to a
  // main window before it ends: the wait must run that send.
  std::atomic<int> served{0};
  Hwnd hwnd = make_window([&](Hwnd, uint32_t msg, MParam, MParam) -> MResult {
    if (msg != WM_PING) return 0;
    ++served;
    return 1;
  });
  Thread worker;
  ASSERT_TRUE(worker.start([&] {
    MessageQueue queue;
    EXPECT_EQ(send_msg(hwnd, WM_PING, 0, 0), 1);
    // Its last words are a box; the waiting main thread's screen shows it.
    EXPECT_EQ(message_box(HWND_DESKTOP, HWND_DESKTOP, "done", nullptr, 51, MB_OK), MBID_OK);
  }));
  worker.wait();
  EXPECT_EQ(served.load(), 1);
  ASSERT_EQ(screen_.boxes().size(), 1u);
  EXPECT_EQ(screen_.boxes()[0].view.text, "done");
  EXPECT_FALSE(worker.running());
}

}  // namespace
}  // namespace kavel::testing
