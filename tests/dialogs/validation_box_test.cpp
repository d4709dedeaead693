// The validation wait box: its text and the bar that each progress report
// paints, including the totals that could overflow or divide by zero.
#include <gtest/gtest.h>

#include "dialogs/validation_box.h"
#include "dialogs_fixture.h"
#include "shell/dialog_openers.h"
#include "platform/dialog.h"
#include "platform/paint.h"

namespace kavel::testing {
namespace {

TEST(ValidationPercent, CountsIn64BitsAndNeverDividesByZero) {
  struct Case {
    int64_t done;
    int64_t total;
    int64_t percent;
  };
  const std::vector<Case> cases = {
      {5, 10, 50},
      {10'000'000, 20'000'000, 50},
      {61'440, 2'203'763'500, 0},   // past 2 GiB: the start of the bar, not its end
      {2'203'763'500, 2'203'763'500, 100},
      {3'000'000'000, 6'000'000'000, 50},
      {61'440, 754'240, 8},
      {1'000'000, 754'240, 132},    // past the total: painted as 100
      {2'000'000'000, 2'100'000'000, 95},
      {100, -45'760, 0},            // a small file's negative total
      {61'440, -45'760, -134},      // and below 0, painted as 100
      {122'880, 0, 100},            // a file of exactly two or four chunks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validation_percent(c.done, c.total), c.percent) << c.done << " of " << c.total;
  }
}

using ValidationBoxTest = DialogsTest;

TEST_F(ValidationBoxTest, ShowsThePackedFileAndPaintsItsBarDirectly) {
  state_.packed_file_path = "/home/ann/Downloads/pkg.run";
  const Hwnd box = open_validation_box(state_);
  ASSERT_NE(box, kNoWindow);
  EXPECT_EQ(state_.validation.box, box);
  EXPECT_TRUE(is_window_visible(box));
  EXPECT_EQ(dlg_item_text(box, VALIDATION_TEXT), "Please wait while validating /home/ann/Downloads/pkg.run");

  struct Case {
    int64_t done;
    int64_t total;
    size_t ops;
    const char* text;
  };
  // Control 403 of the box lies at 10, 40 and is 280 by 8.
  // A report that leaves the bar as it stands paints nothing.
  for (const Case& c : {Case{10'000'000, 20'000'000, 3, " 50 %"}, Case{100, -45'760, 1, ""},
                        Case{61'440, -45'760, 3, "100 %"}, Case{1, 0, 0, ""}, Case{100, -45'760, 1, ""},
                        Case{1, 0, 3, "100 %"}}) {
    SCOPED_TRACE(c.done);
    screen_.clear_paint_log();
    report_validation_progress(state_.validation, c.done, c.total);
    const std::vector<PaintOp>& ops = screen_.paint_log();
    ASSERT_EQ(ops.size(), c.ops);
    if (c.ops == 0) continue;
    EXPECT_EQ(ops[0].window, box);
    EXPECT_EQ(ops[0].rect, (Rect{11, 41, 289, 47}));
    if (c.ops == 3) {
      EXPECT_EQ(ops[2].text, c.text);
    }
  }
  dismiss_dialog(box, 1);
  EXPECT_FALSE(is_window_visible(box));
}

}  // namespace
}  // namespace kavel::testing
