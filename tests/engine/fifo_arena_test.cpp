// The first-in, first-out arena: buffers never overlap, room comes back in
// the order it was taken, and the block wraps round.
#include <gtest/gtest.h>

#include <deque>
#include <utility>

#include "engine/fifo_arena.h"

namespace kavel {
namespace {

// Steps: a size to allocate (expecting room or not), or 0 to release the oldest.
struct Step {
  size_t size;
  bool fits;
};

TEST(FifoArenaTest, TakesAndGivesBackInOrderAndWrapsRound) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"fills to the end exactly", {{40, true}, {60, true}, {1, false}}},
      {"larger than the block never fits", {{101, false}, {100, true}}},
      {"wraps to the start once the front is free", {{60, true}, {30, true}, {0, true}, {50, true}, {11, false}}},
      {"no room at the end or in front", {{30, true}, {60, true}, {20, false}, {0, true}, {20, true}}},
      {"wrapped: only the gap between", {{50, true}, {40, true}, {0, true}, {30, true}, {20, true}, {1, false}}},
      {"empty again starts at the front", {{70, true}, {0, true}, {100, true}}},
  };
  for (const Case& k : cases) {
    FifoArena arena(100);
    std::deque<std::pair<uint8_t*, size_t>> held;
    for (const Step& step : k.steps) {
      if (step.size == 0) {
        arena.release_oldest();
        held.pop_front();
        continue;
      }
      uint8_t* got = arena.allocate(step.size);
      ASSERT_EQ(got != nullptr, step.fits) << k.what << ": " << step.size;
      if (!got) continue;
      for (const auto& [at, size] : held) {
        EXPECT_TRUE(got + step.size <= at || at + size <= got) << k.what << ": overlaps";
      }
      held.emplace_back(got, step.size);
    }
    size_t used = 0;
    for (const auto& [at, size] : held) used += size;
    EXPECT_EQ(arena.used(), used) << k.what;
    for (size_t i = 0; i < held.size(); ++i) arena.release_oldest();
    EXPECT_TRUE(arena.empty()) << k.what;
  }
}

}  // namespace
}  // namespace kavel
