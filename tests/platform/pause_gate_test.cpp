// The pause gate holds a worker at its next check while the main thread asks
// whether to cancel, and lets it go on afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/pause_gate.h"

namespace kavel {
namespace {

TEST(PauseGateTest, AClosedGateStopsTheWorkerAtItsNextCheckUntilItOpens) {
  PauseGate gate;
  std::atomic<int> steps{0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop.load()) {
      gate.check();
      ++steps;
    }
  });
  while (steps.load() < 10) std::this_thread::yield();
  gate.close();
  gate.wait_until_holding();
  int held_at = steps.load();
  // While the gate is closed the worker makes no step at all.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(steps.load(), held_at);
  EXPECT_EQ(gate.waiting(), 1);

  EXPECT_EQ(gate.open(), 0u);
  while (steps.load() < held_at + 10) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_EQ(gate.waiting(), 0);
}

TEST(PauseGateTest, OpeningAnOpenGateSaysItWasNotClosed) {
  PauseGate gate;
  EXPECT_EQ(gate.open(), kGateNotClosed);
  gate.check();  // an open gate never waits
  gate.close();
  EXPECT_TRUE(gate.is_closed());
  EXPECT_EQ(gate.open(), 0u);
  EXPECT_FALSE(gate.is_closed());
}

}  // namespace
}  // namespace kavel
