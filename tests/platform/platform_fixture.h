// A fresh window system for each test: a headless renderer as the screen, a
// manual clock for the timers, and a few helpers to record what procedures saw.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "ui/headless/headless_renderer.h"

namespace kavel::testing {

class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest() : system_(&screen_, clock_.function()) {}

  // An object window of the calling thread that runs `proc`.
  static Hwnd make_window(WindowProc proc) {
    WindowSpec spec;
    spec.parent = HWND_OBJECT;
    spec.proc = std::move(proc);
    return create_window(spec);
  }

  // Runs the main loop until `done` holds; fails the test on WM_QUIT.
  static void pump_until(const std::function<bool()>& done) { ASSERT_TRUE(run_until(done)); }

  HeadlessRenderer screen_;
  ManualClock clock_;
  WindowSystem system_;
};

// Messages a procedure received, in order; safe across threads.
class MessageLog {
 public:
  void add(uint32_t msg, MParam mp1 = 0, MParam mp2 = 0) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Msg{kNoWindow, msg, mp1, mp2});
  }
  std::vector<Msg> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  size_t count(uint32_t msg) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const Msg& m : entries_) n += m.msg == msg;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Msg> entries_;
};

}  // namespace kavel::testing
