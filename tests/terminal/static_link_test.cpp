// The kavel executable, the stub every packed file carries, needs nothing
// but the C library at run time: the terminal library is linked in, and its
// terminfo database is the system's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tmux_session.h"

namespace kavel::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // sanitizer runtimes cannot be linked statically
#else
constexpr bool kSanitized = false;
#endif

TEST(StaticLink, KavelNeedsOnlyTheCLibrary) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer build links its runtime dynamically";
  std::string out = shell_output(std::string("ldd ") + KAVEL_BIN + " 2>&1");
  ASSERT_FALSE(out.empty());
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    bool allowed = line.find("linux-vdso") != std::string::npos ||
                   line.find("libc.so") != std::string::npos ||
                   line.find("ld-linux") != std::string::npos;
    EXPECT_TRUE(allowed) << line;
  }
}

}  // namespace
}  // namespace kavel::testing
