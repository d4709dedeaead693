// Dialog units to cells: every template maps onto an 80 x 24 terminal with
// its controls on separate rows and inside their dialog's frame.
#include <gtest/gtest.h>

#include "platform/dialog_template.h"
#include "resources/dialog_templates.h"
#include "ui/terminal/terminal_layout.h"

namespace kavel::testing {
namespace {

TEST(TerminalLayout, CellsCoverTheUnitsWhoseMiddleTheyHold) {
  struct Case {
    int start, length, size;
    CellSpan expected;
  } cases[] = {
      {0, 292, 4, {0, 73}},   // the destination dialog's width
      {0, 163, 8, {0, 20}},   // and its height
      {22, 230, 4, {5, 58}},  // the progress bar's track
      {22, 1, 4, {5, 1}},     // a sliver still takes its cell
      {93, 6, 8, {12, 1}},    // a thin bar takes the row of its middle
      {200, 0, 4, {0, 0}},    // no size, no cells
      {-6, 8, 8, {-1, 1}},    // left of the origin
  };
  for (const Case& c : cases) {
    CellSpan span = cover_span(c.start, c.length, c.size);
    EXPECT_EQ(span.first, c.expected.first) << c.start << "+" << c.length;
    EXPECT_EQ(span.count, c.expected.count) << c.start << "+" << c.length;
  }
}

// Every control of every template lies inside its dialog's frame (not on
// the title or border rows), and no two one-row controls share a cell.
TEST(TerminalLayout, EveryTemplateFitsInsideItsFrame) {
  for (uint16_t id : {DLG_DESTINATION, DLG_PROGRESS, DLG_ABOUT, DLG_VALIDATION, DLG_CHOOSER}) {
    const DialogTemplate* tmpl = find_dialog_template(id);
    ASSERT_NE(tmpl, nullptr);
    CellRect frame = top_level_cells({0, 0, tmpl->cx, tmpl->cy, true}, 24);
    EXPECT_LE(frame.height, 24 - 2) << id;  // below the main window's caption line
    EXPECT_LE(frame.width, 80) << id;
    std::vector<std::pair<CellRect, const ControlTemplate*>> placed;
    for (const ControlTemplate& control : tmpl->controls) {
      WindowView view;
      view.kind = control.kind;
      view.pos = {control.x, control.y, control.cx, control.cy, true};
      view.control_flags = control.flags;
      CellRect cells = control_cells(view, {tmpl->cx, tmpl->cy});
      if (control.cx == 0) continue;
      EXPECT_GE(cells.row, 1) << id << "/" << control.id;
      EXPECT_LE(cells.bottom(), frame.height - 1) << id << "/" << control.id;
      EXPECT_GE(cells.col, 1) << id << "/" << control.id;
      EXPECT_LE(cells.right(), frame.width - 1) << id << "/" << control.id;
      if (control.kind == WindowKind::GroupBox || control.kind == WindowKind::ListBox) continue;
      for (const auto& [other, other_control] : placed) {
        // Templates may let neighbours touch by a unit; the texts still
        // do not meet.
        bool units_apart = control.x >= other_control->x + other_control->cx ||
                           other_control->x >= control.x + control.cx ||
                           control.y >= other_control->y + other_control->cy ||
                           other_control->y >= control.y + control.cy;
        if (units_apart) {
          EXPECT_TRUE(cells.intersect(other).empty()) << id << "/" << control.id;
        }
      }
      placed.emplace_back(cells, &control);
    }
  }
}

TEST(TerminalLayout, DestinationDialogControlsLandOnTheirRows) {
  const DialogTemplate* tmpl = find_dialog_template(DLG_DESTINATION);
  auto cells_of = [&](uint16_t id) {
    for (const ControlTemplate& control : tmpl->controls) {
      if (control.id != id) continue;
      WindowView view;
      view.kind = control.kind;
      view.pos = {control.x, control.y, control.cx, control.cy, true};
      view.control_flags = control.flags;
      return control_cells(view, {tmpl->cx, tmpl->cy});
    }
    return CellRect{};
  };
  // The drive list's entry line stands beside its label, the path field
  // beside Browse, OK and Cancel on the last row inside the frame.
  EXPECT_EQ(cells_of(306).row, cells_of(305).row);
  EXPECT_EQ(cells_of(304).row, cells_of(303).row);
  EXPECT_EQ(cells_of(1).row, 18);
  EXPECT_EQ(cells_of(2).row, 18);
  EXPECT_EQ(cells_of(301), (CellRect{1, 4, 64, 3}));
  EXPECT_EQ(cells_of(304), (CellRect{7, 5, 46, 1}));
}

}  // namespace
}  // namespace kavel::testing
