// The progress dialog's procedure. See progress_dialog.h.
#include "dialogs/progress_dialog.h"

#include <memory>

#include "dialogs/elapsed_time.h"
#include "dialogs/percent_bar.h"
#include "dialogs/window_helpers.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/pause_gate.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "resources/string_ids.h"
#include "resources/strings.h"
#include "dialogs/message_boxes.h"

namespace kavel {

namespace {

// Texts the dialog takes from the string table, in the order it sets them.
struct TableText {
  uint16_t control;
  uint32_t string_id;
};
// initialise sets these in this order, so PROGRESS_STATUS, set last, starts with the idle text.
constexpr TableText kTableTexts[] = {
    {DID_CANCEL, STR_CANCEL},
    {PROGRESS_GROUP, STR_PROGRESS},
    {PROGRESS_STATUS_LABEL, STR_STATUS},
    {PROGRESS_CLOCK_LABEL, STR_ELAPSED_TIME},
    {PROGRESS_PERCENT_LABEL, STR_PERCENT},
    {PROGRESS_FILES_GROUP, STR_FILES},
    {PROGRESS_SOURCE_LABEL, STR_SOURCE},
    {PROGRESS_TARGET_LABEL, STR_TARGET},
    {PROGRESS_CANCEL_NOTE, STR_PRESS_CANCEL},
    {PROGRESS_STATUS, STR_IDLE},
};

// Per-dialog state, reached through a shared pointer that the dialog procedure's closure holds, so
// it lives as long as that procedure.
struct ProgressDialog {
  explicit ProgressDialog(const ProgressDialogContext& from) : context(from) {}

  ProgressDialogContext context;
  ElapsedTime clock;
  bool asking = false;                // the cancel question is open
  // This flag and finished_flag keep an end-of-operation command that arrived while the cancel
  // question was open, with its mp2, until the answer is in.
  bool finished_while_asking = false;
  MParam finished_flag = 0;
};

void initialise(Hwnd dialog, ProgressDialog& data) {
  center_on_parent(dialog);
  prune_system_menu(dialog);
  set_window_text(dialog, load_string(STR_PROGRESS_TITLE));
  for (const TableText& text : kTableTexts) set_dlg_item_text(dialog, text.control, load_string(text.string_id));
  set_dlg_item_text(dialog, PROGRESS_SOURCE, data.context.packed_file_path);
  set_dlg_item_text(dialog, PROGRESS_TARGET, " ");
  data.clock = ElapsedTime{};
  set_dlg_item_text(dialog, PROGRESS_CLOCK, data.clock.text());
  // The clock advances only through these timer ticks; finish stops the timer before the dialog
  // goes.
  start_timer(dialog, kClockTimer, kClockIntervalMs);
}

// The operation has ended: the dialog closes and the flow takes over.
void finish(Hwnd dialog, ProgressDialog& data, MParam flag) {
  stop_timer(dialog, kClockTimer);
  dismiss_dialog(dialog, 0);
  ProgressDialogContext& context = data.context;
  // The command is loaded at close, so after a confirmed cancel has replaced completion_command
  // with cancelled_command, the owner receives the replacement together with the worker's flag.
  post_msg(context.owner, WM_COMMAND, static_cast<MParam>(context.progress.completion_command.load()), flag);
  // The worker has finished with it: it sent the command that ends it.
  if (context.open_dialog.load() == dialog) {
    context.progress.dialog_present = false;
    context.open_dialog = kNoWindow;
  }
  destroy_window(dialog);
}

void ask_to_cancel(Hwnd dialog, ProgressDialog& data) {
  // A second Cancel press while the question is open does nothing.
  if (data.asking) return;
  ProgressDialogContext& context = data.context;
  data.asking = true;
  // The gate is closed before the modal box, so the worker halts at its next cancel check instead
  // of running on while the user decides.
  context.pause_gate.close();
  const uint32_t answer = show_string(dialog, STR_CANCEL_QUESTION, MB_YESNO | MB_QUERY);
  // A Yes given after the operation has already ended changes nothing; the operation is passed on
  // as it ended.
  if (answer == MBID_YES && !data.finished_while_asking) {
    context.progress.cancel_requested = 1;
    set_dlg_item_text(dialog, PROGRESS_STATUS, load_string(STR_CANCELING));
    set_dlg_item_text(dialog, PROGRESS_TARGET, "");
    context.progress.completion_command = context.cancelled_command;
  }
  const uint32_t opened = context.pause_gate.open();
  data.asking = false;
  // Any result other than 0 or kGateNotClosed means the worker cannot resume: the user is told,
  // the owner gets WM_QUIT, and a deferred finish is not delivered.
  if (opened != 0 && opened != kGateNotClosed) {
    show_string(dialog, STR_CANNOT_RESUME, MB_OK | MB_ERROR);
    post_msg(context.owner, WM_QUIT, 0, 0);
    return;
  }
  if (data.finished_while_asking) finish(dialog, data, data.finished_flag);
}

MResult progress_dialog_proc(ProgressDialog& data, Hwnd dialog, uint32_t msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_INITDLG:
      initialise(dialog, data);
      return 0;
    case WM_TIMER:
      data.clock.tick();
      set_dlg_item_text(dialog, PROGRESS_CLOCK, data.clock.text());
      return 0;
    case WM_PAINT:
      // The bar is painted from the shared percentage before the default procedure runs.
      draw_percent_bar(dialog, PROGRESS_BAR, data.context.progress.percent_done.load());
      return def_dlg_proc(dialog, msg, mp1, mp2);
    case WM_COMMAND:
      switch (short1_from_mp(mp1)) {
        case DID_CANCEL:
          ask_to_cancel(dialog, data);
          break;
        case kOperationFinishedCommand:
          // Not under an open question: the dialog would go, and the flow
          // move on, while the user is still being asked.
          if (data.asking) {
            data.finished_while_asking = true;
            data.finished_flag = mp2;
          } else {
            finish(dialog, data, mp2);
          }
          break;
        default:
          break;
      }
      return 0;
    default:
      return def_dlg_proc(dialog, msg, mp1, mp2);
  }
}

}  // namespace

Hwnd open_progress_dialog(const ProgressDialogContext& context) {
  // The procedure's captured copy of this pointer keeps the state alive after this call returns.
  auto data = std::make_shared<ProgressDialog>(context);
  const Hwnd dialog = load_dialog(
      HWND_DESKTOP, context.owner,
      [data](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
        return progress_dialog_proc(*data, hwnd, msg, mp1, mp2);
      },
      DLG_PROGRESS);
  context.open_dialog = dialog;
  // dialog_present is false when loading failed and kNoWindow came back.
  context.progress.dialog_present = dialog != kNoWindow;
  return dialog;
}

}  // namespace kavel
