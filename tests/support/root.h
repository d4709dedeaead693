// Tests that meet a refused write or read change to user nobody for that
// step, since root ignores file modes; only root may change user. Such a
// test skips, saying why, when the suite runs as an ordinary user.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

namespace kavel::test {

inline bool running_as_root() { return ::geteuid() == 0; }

}  // namespace kavel::test

// At the start of a test that changes to user nobody.
#define KAVEL_SKIP_UNLESS_ROOT()                                                              \
  if (!::kavel::test::running_as_root())                                                      \
  GTEST_SKIP() << "needs root: it changes to user nobody, which only root may, to meet the " \
                  "refusals that root ignores"
