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
    // The C library's own libraries, as the baseline build's gate allows
    // them (cmake/check_stub.cmake), the loader and the kernel's vDSO.
    bool allowed = false;
    for (const char* name : {"linux-vdso.so", "libc.so", "libpthread.so", "libdl.so", "librt.so",
                             "libm.so", "ld-linux-x86-64.so"}) {
      allowed = allowed || line.find(name) != std::string::npos;
    }
    EXPECT_TRUE(allowed) << line;
  }
}

}  // namespace
}  // namespace kavel::testing
