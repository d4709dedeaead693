// Painting: WM_PAINT reaches a window when it shows and when another thread
// asks for it, and every drawing call reaches the renderer, which records it.
#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform_fixture.h"
#include "resources/dialog_templates.h"

namespace kavel::testing {
namespace {

using PaintTest = PlatformTest;

// Paints a bar over control 403 the way a percent bar does.
MResult bar_proc(Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2) {
  if (msg == WM_PAINT) {
    // The bar's position is read at each paint, so the track follows control 403 wherever the
    // dialog template places it.
    WindowPos bar = query_window_pos(window_from_id(dlg, 403));
    int32_t bx = query_sys_value(SV_CXBORDER);
    int32_t by = query_sys_value(SV_CYBORDER);
    // The track is the bar inset by one border width on every side: a bar at x 10, 100 wide, with
    // a horizontal border of 1 spans 11 to 109.
    Rect track{bar.x + bx, bar.y + by, bar.x + bar.cx - bx, bar.y + bar.cy - by};
    PaintSurface surface = get_presentation_space(dlg);
    surface.fill_rect(track, CLR_DARKGRAY);
    // The back mix is set before the text, so the recorded DrawText carries BM_LEAVEALONE.
    surface.set_back_mix(BM_LEAVEALONE);
    surface.draw_text(" 42 %", track, CLR_WHITE, CLR_DARKGRAY, DT_CENTER | DT_VCENTER);
  }
  // Every message, WM_PAINT included, still goes on to def_dlg_proc.
  return def_dlg_proc(dlg, msg, mp1, mp2);
}

TEST_F(PaintTest, ADialogIsPaintedWhenItShowsAndTheCallsAreRecorded) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, bar_proc, DLG_PROGRESS);
  // Showing the dialog yields exactly two recorded calls: the fill first, then the text.
  pump_until([&] { return screen_.paint_log().size() == 2; });
  const std::vector<PaintOp>& log = screen_.paint_log();
  EXPECT_EQ(log[0].kind, PaintOp::Kind::FillRect);
  EXPECT_EQ(log[0].window, dlg);
  EXPECT_EQ(log[0].rect, (Rect{22, 93, 252, 99}));
  EXPECT_EQ(log[0].colour, CLR_DARKGRAY);
  EXPECT_EQ(log[1].kind, PaintOp::Kind::DrawText);
  EXPECT_EQ(log[1].text, " 42 %");
  EXPECT_EQ(log[1].back_mix, BM_LEAVEALONE);
  EXPECT_EQ(log[1].flags, static_cast<uint32_t>(DT_CENTER | DT_VCENTER));
  EXPECT_STREQ(colour_name(log[1].colour), "CLR_WHITE");
}

TEST_F(PaintTest, AHiddenDialogIsNotPaintedUntilShown) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, bar_proc, DLG_VALIDATION);
  Msg msg;
  while (peek_msg(&msg)) dispatch_msg(msg);
  EXPECT_TRUE(screen_.paint_log().empty());
  show_window(dlg, true);
  pump_until([&] { return !screen_.paint_log().empty(); });
  EXPECT_EQ(screen_.paint_log()[0].rect, (Rect{11, 41, 289, 47}));
}

TEST_F(PaintTest, AWorkersSentPaintIsDrawnByTheMainThread) {
  Hwnd dlg = load_dialog(HWND_DESKTOP, kNoWindow, bar_proc, DLG_PROGRESS);
  pump_until([&] { return screen_.paint_log().size() == 2; });
  // Clearing the log leaves only what the worker's request causes.
  screen_.clear_paint_log();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Drawing straight from the worker draws nothing: renderers belong to
    // the main thread.
    PaintSurface surface = get_presentation_space(dlg);
    EXPECT_FALSE(surface.valid());
    surface.fill_rect({0, 0, 1, 1}, CLR_RED);
    // The paint is asked for from the worker, but the log shows it done by the main thread's
    // dispatch.
    send_msg(dlg, WM_PAINT, 0, 0);
    done = true;
    // Wakes the queues so the main loop gets to test done again.
    wake_all_queues();
  });
  pump_until([&] { return done.load(); });
  worker.join();
  // Exactly the bar's two calls: the worker's red fill never reached the renderer.
  ASSERT_EQ(screen_.paint_log().size(), 2u);
  EXPECT_EQ(screen_.paint_log()[0].colour, CLR_DARKGRAY);
}

TEST_F(PaintTest, SystemValuesComeFromTheRenderer) {
  HeadlessOptions options;
  options.desktop = {640, 480};
  options.border = {2, 3};
  HeadlessRenderer screen(options);
  // A renderer of its own, so the system values reflect these options and not the fixture's
  // screen.
  system_.set_renderer(&screen);
  EXPECT_EQ(query_sys_value(SV_CXBORDER), 2);
  EXPECT_EQ(query_sys_value(SV_CYBORDER), 3);
  EXPECT_EQ(query_window_rect(HWND_DESKTOP), (Rect{0, 0, 640, 480}));
  // Puts the fixture's renderer back; the EXPECT checks above do not end the test, so this still
  // runs when they fail.
  system_.set_renderer(&screen_);
}

}  // namespace
}  // namespace kavel::testing
