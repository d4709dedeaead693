// The main window. See main_window.h.
#include "shell/main_window.h"

#include "resources/string_ids.h"
#include "shell/dialog_openers.h"
#include "platform/accelerator.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "resources/strings.h"
#include "shell/delivery_flow.h"
#include "shell/delivery_state.h"
#include "dialogs/message_boxes.h"
#include "shell/worker.h"

namespace kavel {

namespace {
constexpr uint16_t kMainWindowId = 1;

void paint_background(Hwnd hwnd) {
  PaintSurface surface = begin_paint(hwnd);
  surface.fill_rect(query_window_rect(hwnd), CLR_CYAN);
}

// Asks before the program ends, unless the close came with 0xABCD.
MResult close_main_window(DeliveryState& state, Hwnd hwnd, MParam mp1, MParam mp2) {
  if (mp1 != kCloseWithoutAsking) {
    // A validation on the worker holds still while the user is asked, so
    // that the delivery does not move on under the question (an unpacking
    // or removal goes on: the dialog behind the box keeps moving).
    const bool validating = state.validation.box.load() != kNoWindow;
    if (validating) state.pause_gate.close();
    const uint32_t answer = show_string(state.frame, STR_QUIT_QUESTION, MB_YESNO | MB_QUERY);
    if (answer == MBID_YES) state.stop_validation = true;
    if (validating) state.pause_gate.open();
    if (answer == MBID_NO) return 0;
    // A signal came meanwhile: the flow ends the program once what it
    // wrote is rolled back; quitting now would leave it half done.
    if (state.ending_signal.load() != 0) return 0;
    if (!state.ended) state.exit_status = kExitCancelled;
  }
  state.ended = true;
  return def_window_proc(hwnd, WM_CLOSE, mp1, mp2);
}

// Ctrl-C in a terminal: while unpacking runs (the progress dialog shows and
// its Cancel can be pressed) it is that Cancel; anywhere else it is a close.
MResult interrupt(DeliveryState& state, Hwnd hwnd) {
  const Hwnd progress = state.progress_dialog.load();
  if (progress != kNoWindow && is_window_visible(progress) &&
      is_window_enabled(window_from_id(progress, DID_CANCEL))) {
    post_msg(progress, WM_COMMAND, DID_CANCEL, CMDSRC_OTHER);
    return 0;
  }
  return close_main_window(state, hwnd, 0, 0);
}

}  // namespace

Hwnd create_main_window(DeliveryState& state) {
  char title[100];
  load_string(STR_CAPTION, title, sizeof title);
  Hwnd client = kNoWindow;
  const Hwnd frame = create_std_window(
      HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, FCF_STANDARD,
      [&state](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
        return main_window_proc(state, hwnd, msg, mp1, mp2);
      },
      title, kMainWindowId, &client);
  if (frame == kNoWindow) return kNoWindow;
  MenuItem about;
  about.id = CMD_ABOUT;
  about.text = "~About";
  insert_menu_item(window_from_id(frame, FID_MENU), about);
  set_accelerator_table(frame, {{"F3", CMD_KEY_F3}});
  state.frame = frame;
  state.client = client;
  return frame;
}

void show_product_in_caption(DeliveryState& state, const char* description) {
  if (state.frame == kNoWindow || description == nullptr || description[0] == '\0') return;
  set_window_text(state.frame, load_string(STR_CAPTION) + " - " + description);
}

MResult main_window_proc(DeliveryState& state, Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_PAINT:
      paint_background(hwnd);
      return 0;
    case WM_COMMAND:
      if (short1_from_mp(mp1) == CMD_ABOUT) {
        open_about_box(state);
      } else {
        run_flow_command(state, short1_from_mp(mp1), mp2);
      }
      return 0;
    case WM_INITMENU:
      return 0;
    case WM_WORKER_FAILED:
      show_alert(HWND_DESKTOP, STR_INITIALIZATION_FAILED, MB_OK | MB_ERROR, true);
      state.exit_status = kExitStartFailed;
      post_msg(hwnd, WM_CLOSE, kCloseWithoutAsking, 0);
      return 0;
    case WM_CLOSE:
      return close_main_window(state, hwnd, mp1, mp2);
    case WM_INTERRUPT:
      return interrupt(state, hwnd);
    case WM_TIMER:
      if (short1_from_mp(mp1) == kSignalTimer) answer_open_boxes_after_signal();
      return 0;
    default:
      return def_window_proc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace kavel
