// The worker thread, its object window and its two operations. See worker.h.
#include "shell/worker.h"

#include "container/member_name.h"
#include "container/product_record.h"
#include "dialogs/progress_dialog.h"
#include "dialogs/validation_box.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/printable_text.h"
#include "platform/window.h"
#include "resources/string_ids.h"
#include "resources/strings.h"
#include "shell/delivery_flow.h"
#include "shell/delivery_state.h"
#include "dialogs/message_boxes.h"

namespace kavel {

namespace {

// A stored name as the user knows the file: its path below the destination
// ("lexers/_php_builtins.py" for ".\lexers\_php_builtins.py"). A name the
// engine will refuse is shown with "/" between its parts all the same.
std::string shown_target(const char* name) {
  std::string shown;
  if (member_relative_path(name, shown)) return shown;
  shown = name;
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
  return shown;
}

// The engine's progress goes to the progress dialog: the repaint is the
// refresh message on our own object window, and the cancel check waits at
// the pause gate while the user is asked whether to cancel.
class DialogProgressSink : public ProgressSink {
 public:
  explicit DialogProgressSink(DeliveryState& state) : state_(state) {}
  void refresh() override { send_to_worker(state_, WM_PROGRESS_REFRESH, 0, 0); }
  void set_target(const char* name) override {
    set_dlg_item_text(state_.progress_dialog.load(), PROGRESS_TARGET, printable_text(shown_target(name)));
  }
  void before_cancel_check() override { state_.pause_gate.check(); }

 private:
  DeliveryState& state_;
};

void set_status(DeliveryState& state, uint32_t string_id) {
  char text[300];
  load_string(string_id, text, sizeof text);
  set_dlg_item_text(state.progress_dialog.load(), PROGRESS_STATUS, text);
}

// Tells the progress dialog that the operation ended; it closes and passes
// the outcome on to the flow.
void finish_operation(DeliveryState& state, bool unpacked) {
  send_msg(state.progress_dialog.load(), WM_COMMAND, kOperationFinishedCommand, unpacked ? 1 : 0);
}

// The engine asks for a refresh after every chunk, thousands of times for a
// large product, but the bar shows only whole percentages: each send is a
// round trip to the main thread, so only a changed bar is sent, and none
// when nobody watches the screen.
void progress_refresh(DeliveryState& state) {
  if (state.progress.percent_done.load() > 100) state.progress.percent_done = 100;
  const Hwnd dialog = state.progress_dialog.load();
  if (dialog == kNoWindow || !state.progress.dialog_present.load()) return;
  Worker& worker = state.worker;
  const uint32_t percent = state.progress.percent_done.load();
  if (dialog == worker.painted_dialog && percent == worker.painted_percent) return;
  worker.painted_dialog = dialog;
  worker.painted_percent = percent;
  if (screen_follows_changes()) send_msg(dialog, WM_PAINT, 0, 0);
}

void unpack_operation(DeliveryState& state) {
  Worker& worker = state.worker;
  {
    std::lock_guard lock(worker.operation_mutex);
    worker.removing = false;
  }
  set_status(state, STR_UNPACKING);
  // Nothing of an earlier delivery is removed by an unpacking.
  state.previous_destination.clear();
  const ResultCode result = unpack(worker.engine, state.container,
                                   UnpackRequest{state.destination_directory, state.created_directories});
  // A removal that follows works below the directory just used.
  state.previous_destination = state.destination_directory;

  // The engine may have ended while the cancel question is open; the worker
  // holds still until it is answered, so its own box never opens under it.
  state.pause_gate.check();
  const Hwnd dialog = state.progress_dialog.load();
  if (result == kSuccess || result == kNoSections) {
    state.progress.percent_done = 100;
    send_to_worker(state, WM_PROGRESS_REFRESH, 0, 0);
    // After a signal nobody may be there to press OK.
    if (state.ending_signal.load() == 0) show_string(dialog, STR_UNPACKED, MB_OK | MB_INFORMATION);
    finish_operation(state, true);
  } else if (result == kCancelled) {
    // A cancelled unpacking is rolled back without asking.
    post_to_worker(state, WM_REMOVAL_REQUEST, 0, 0);
  } else {
    // A code is a name, not an amount: no thousands separator.
    const std::string code = std::to_string(result);
    // After a signal the answer is Yes without asking.
    if (state.ending_signal.load() != 0 ||
        show_string_s(dialog, STR_UNPACK_FAILED, code.c_str(), MB_YESNO | MB_ERROR) == MBID_YES) {
      post_to_worker(state, WM_REMOVAL_REQUEST, 0, 0);
    } else {
      // The user keeps what was unpacked, in place of what it replaced.
      keep_unpacked(worker.engine);
      finish_operation(state, false);
    }
  }
}

void removal_operation(DeliveryState& state) {
  Worker& worker = state.worker;
  const Hwnd dialog = state.progress_dialog.load();
  set_status(state, STR_REMOVING);
  set_dlg_item_text(dialog, PROGRESS_TARGET, "");
  // A removal cannot be cancelled, even one that a cancel just started.
  {
    std::lock_guard lock(worker.operation_mutex);
    worker.removing = true;
    state.progress.cancel_requested = 0;
  }
  enable_control(dialog, DID_CANCEL, false);
  // What could not be removed stays; the flow lists what was kept because
  // it changed since it was unpacked.
  remove(worker.engine, state.container, state.previous_destination);
  finish_operation(state, false);
}

// Hashing a large file takes a while: on this thread the main thread stays
// free to repaint, to take keys and resizes, and to ask whether to quit,
// while which the validation holds still at the pause gate.
void validate_operation(DeliveryState& state) {
  Container& container = state.container;
  container.stop_validation = &state.stop_validation;
  container.progress_callback = [&state](int64_t done, int64_t total) {
    state.pause_gate.check();
    report_validation_progress(state.validation, done, total);
  };
  // The packed file is opened once (at start, when the program opened its
  // own file): validation and every later read use that descriptor.
  ResultCode result = container.packed_file.valid()
                          ? adopt_packed_file(container, std::move(container.packed_file))
                          : open_packed_file(container, state.packed_file_path.c_str());
  if (result == kSuccess) result = read_product_record(container);
  container.progress_callback = nullptr;
  container.stop_validation = nullptr;
  post_msg(state.client, WM_COMMAND, CMD_PACKED_FILE_CHECKED, static_cast<MParam>(result));
}

MResult object_window_proc(DeliveryState& state, Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_VALIDATE_REQUEST:
      validate_operation(state);
      return 0;
    case WM_UNPACK_REQUEST:
      unpack_operation(state);
      return 0;
    case WM_REMOVAL_REQUEST:
      removal_operation(state);
      return 0;
    case WM_PROGRESS_REFRESH:
      progress_refresh(state);
      return 0;
    default:
      // WM_CLOSE posts WM_QUIT, which ends the worker's loop.
      return def_window_proc(hwnd, msg, mp1, mp2);
  }
}

void post_start_event(Worker& worker) {
  std::lock_guard lock(worker.start_mutex);
  worker.start_posted = true;
  worker.start_cv.notify_all();
}

Hwnd create_object_window(DeliveryState& state) {
  char class_name[60];
  if (load_string(STR_OBJECT_CLASS, class_name, sizeof class_name) == 0) return kNoWindow;
  WindowSpec spec;
  spec.parent = HWND_OBJECT;
  spec.kind = WindowKind::Object;
  spec.proc = [&state](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) {
    return object_window_proc(state, hwnd, msg, mp1, mp2);
  };
  spec.text = class_name;
  spec.id = kObjectWindowId;
  return create_window(spec);
}

// The worker thread. Whatever fails while it sets itself up, the main window
// hears of it (once it exists) and start_worker stops waiting at once.
void worker_main(DeliveryState& state) {
  Worker& worker = state.worker;
  {
    MessageQueue queue;
    const Hwnd object = queue.ok() ? create_object_window(state) : kNoWindow;
    if (object == kNoWindow) {
      post_msg(state.client, WM_WORKER_FAILED, 0, 0);
    } else {
      worker.object_window = object;
      worker.running = true;
      post_start_event(worker);
      Msg msg;
      while (get_msg(&msg)) dispatch_msg(msg);
      destroy_window(object);
    }
  }
  worker.object_window = kNoWindow;
  if (!worker.running) post_start_event(worker);
}

}  // namespace

bool start_worker(DeliveryState& state) {
  Worker& worker = state.worker;
  if (worker.running || worker.thread.running()) return false;
  {
    std::lock_guard lock(worker.start_mutex);
    worker.start_posted = false;
  }
  worker.sink = std::make_unique<DialogProgressSink>(state);
  worker.engine.progress = &state.progress;
  worker.engine.sink = worker.sink.get();
  worker.engine.announce = state.settings.announce;
  if (!worker.thread.start([&state] { worker_main(state); })) return false;
  std::unique_lock lock(worker.start_mutex);
  const bool signalled =
      worker.start_cv.wait_for(lock, kWorkerStartTimeoutMs, [&worker] { return worker.start_posted; });
  // The start event alone does not mean the worker can take a request.
  return signalled && worker.running;
}

void stop_worker(DeliveryState& state) {
  post_to_worker(state, WM_CLOSE, 0, 0);
  state.worker.thread.wait();
}

bool cancel_unpacking(DeliveryState& state) {
  std::lock_guard lock(state.worker.operation_mutex);
  if (state.worker.removing) return false;
  state.progress.cancel_requested = 1;
  return true;
}

bool post_to_worker(DeliveryState& state, uint32_t msg, MParam mp1, MParam mp2) {
  return post_msg(state.worker.object_window.load(), msg, mp1, mp2);
}

MResult send_to_worker(DeliveryState& state, uint32_t msg, MParam mp1, MParam mp2) {
  return send_msg(state.worker.object_window.load(), msg, mp1, mp2);
}

}  // namespace kavel
