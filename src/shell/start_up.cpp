// Start-up, the main loop and shutdown. See start_up.h.
#include "shell/start_up.h"

#include <unistd.h>

#include <cstdio>

#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/string_ids.h"
#include "resources/strings.h"
#include "shell/delivery_flow.h"
#include "shell/delivery_state.h"
#include "shell/main_window.h"
#include "dialogs/message_boxes.h"
#include "shell/worker.h"
#include "platform/renderer.h"

namespace kavel {

namespace {

void alert(uint32_t id) { show_alert(HWND_DESKTOP, id, MB_OK | MB_ERROR, true); }

// Dialogs go before the worker stops, so that nothing it still sends them
// waits for a window that is about to go; the main window takes every
// dialog it owns with it, so nothing is left for the window system to sweep.
void shut_down(DeliveryState& state) {
  // A validation still running stops at its next chunk.
  state.stop_validation = true;
  state.progress.dialog_present = false;
  destroy_window(state.progress_dialog.load());
  state.progress_dialog = kNoWindow;
  destroy_window(state.destination_dialog);
  destroy_window(state.about_box);
  destroy_window(state.validation.box.exchange(kNoWindow));
  destroy_window(state.frame);
  state.destination_dialog = state.about_box = kNoWindow;
  stop_worker(state);
  // An unpacking neither rolled back nor made final (the program ended
  // another way): what it replaced is not wanted back.
  keep_unpacked(state.worker.engine);
}

}  // namespace

std::string query_program_path() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string default_destination(const std::string& home, const std::string& packed_file_path) {
  std::string name = packed_file_path.substr(packed_file_path.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (home.empty()) return name;
  return home.back() == '/' ? home + name : home + "/" + name;
}

bool init_application(DeliveryState& state) {
  char class_name[20];
  char caption[50];
  if (load_string(STR_CLASS_NAME, class_name, sizeof class_name) == 0 ||
      load_string(STR_CAPTION, caption, sizeof caption) == 0) {
    return false;
  }
  if (!start_worker(state)) return false;
  state.destination_directory = default_destination(state.settings.home, state.packed_file_path);
  return true;
}

int run_delivery(DeliveryState& state, Renderer* renderer) {
  WindowSystem windows(renderer);
  if (!init_application(state)) {
    alert(STR_INITIALIZATION_FAILED);
    stop_worker(state);
    return kExitStartFailed;
  }
  if (create_main_window(state) == kNoWindow) {
    alert(STR_MAIN_WINDOW_FAILED);
    stop_worker(state);
    return kExitStartFailed;
  }
  post_msg(state.client, WM_COMMAND, CMD_START_DELIVERY, 0);
  Msg msg;
  while (get_msg(&msg)) dispatch_msg(msg);
  shut_down(state);
  return state.exit_status;
}

}  // namespace kavel
