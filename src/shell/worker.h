// The worker thread: the program's second thread, which runs the two long
// operations (unpacking the product, removing what was unpacked) so that the
// main thread stays free for the progress dialog, its clock and its Cancel
// button. It owns an invisible object window; the main thread hands it an
// operation by posting 4397 (unpack) or 4400 (removal) there, and the
// validation of the packed file (4401), which reports its end to the main
// window as the flow's command 1001 with the result code. The worker
// reports back only through the progress dialog: the status and target
// texts, the repaint of the percent bar, its own message boxes (STR_UNPACKED, STR_UNPACK_FAILED)
// and, at the end of every operation, the command 414 with 1 (the product
// was unpacked) or 0.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "engine/engine.h"
#include "platform/message.h"
#include "platform/steady_condition.h"
#include "platform/thread.h"

namespace kavel {

struct DeliveryState;

// Messages of the object window, and the worker's notice to the main window.
enum : uint32_t {
  WM_WORKER_FAILED = WM_USER + 300,     // 4396: the worker could not set itself up
  WM_UNPACK_REQUEST = WM_USER + 301,    // 4397
  WM_PROGRESS_REFRESH = WM_USER + 303,  // 4399: sent by the engine on the worker itself
  WM_REMOVAL_REQUEST = WM_USER + 304,   // 4400
  WM_VALIDATE_REQUEST = WM_USER + 305,  // 4401: prove the packed file intact, read its product record
};
static_assert(WM_WORKER_FAILED == 4396 && WM_REMOVAL_REQUEST == 4400);

// The id of the worker's object window.
constexpr uint16_t kObjectWindowId = 1002;
// How long start-up waits for the worker to report that it is ready.
constexpr int kWorkerStartTimeoutMs = 10000;

// The worker thread's own state. One per DeliveryState; the engine in it is
// used by the worker thread only.
struct Worker {
  Thread thread;
  std::atomic<Hwnd> object_window{kNoWindow};
  // Set once the object window exists; never cleared.
  std::atomic<bool> running{false};
  // The start event, on which start_worker waits.
  std::mutex start_mutex;
  SteadyCondition start_cv;
  bool start_posted = false;
  Engine engine;
  std::unique_ptr<ProgressSink> sink;
  // The bar last painted: the dialog and the percentage. A refresh that
  // would paint the same picture again is not sent across the threads.
  Hwnd painted_dialog = kNoWindow;
  uint32_t painted_percent = 0;
  // Whether the running operation is a removal, which nothing may cut short;
  // guards the switch against a cancel that a signal asks for meanwhile.
  std::mutex operation_mutex;
  bool removing = false;
};

// Starts the worker thread and waits up to 10 seconds until its object
// window exists. Returns true only then; false when a worker runs already,
// the thread cannot be created, or it could not set itself up. Main thread.
bool start_worker(DeliveryState& state);

// Asks the worker to end and waits until it has, running what is sent to the
// main thread meanwhile. A running operation is finished first. Main thread.
void stop_worker(DeliveryState& state);

// Asks a running unpacking to stop at its next cancel check, as a confirmed
// Cancel does. False, and nothing asked, while a removal runs. Any thread.
bool cancel_unpacking(DeliveryState& state);

// Posts or sends a message to the worker's object window; what post_msg or
// send_msg returns (false or 0 when the worker has no window).
bool post_to_worker(DeliveryState& state, uint32_t msg, MParam mp1, MParam mp2);
MResult send_to_worker(DeliveryState& state, uint32_t msg, MParam mp1, MParam mp2);

}  // namespace kavel
