// Text from a packed file is shown with its control characters spelled out.
#include <gtest/gtest.h>

#include "platform/printable_text.h"

namespace kavel::testing {
namespace {

TEST(PrintableText, SpellsOutEveryControlCharacterAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Orchard Notes 2.1", "Orchard Notes 2.1"},
      {"a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},
      {"line\nnext\tcol\rback", "line\\nnext\\tcol\\rback"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b" "31m", "c1 \\u009b31m"},                    // CSI as UTF-8
      {"raw \x9b" "31m", "raw \\x9b31m"},                          // CSI to an 8-bit terminal
      {"caf\xc3\xa9 \xe6\x97\xa5 \xc2\xa0", "caf\xc3\xa9 \xe6\x97\xa5 \xc2\xa0"},  // letters and NBSP stay
      {"cut \xe6\x97", "cut \\xe6\\x97"},
      {"C:\\setup", "C:\\setup"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable_text(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace kavel::testing
