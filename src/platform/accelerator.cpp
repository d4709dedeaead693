// Accelerator tables kept with their frame windows.
#include "platform/accelerator.h"

#include "platform/input.h"
#include "platform/window.h"
#include "platform/window_system_state.h"

namespace kavel {

// Replaces the frame's whole table under the shared state's mutex. Returns false when there is no
// state or the frame is unknown.
bool set_accelerator_table(Hwnd frame, std::vector<Accelerator> table) {
  detail::State* s = detail::state();
  if (s == nullptr) return false;
  std::lock_guard lock(s->mutex);
  detail::Window* window = s->find(frame);
  if (window == nullptr) return false;
  window->accelerators = std::move(table);
  return true;
}

// Returns a copy, so callers can walk the table after the lock is released.
std::vector<Accelerator> query_accelerator_table(Hwnd frame) {
  detail::State* s = detail::state();
  if (s == nullptr) return {};
  std::lock_guard lock(s->mutex);
  detail::Window* window = s->find(frame);
  return window == nullptr ? std::vector<Accelerator>{} : window->accelerators;
}

// Works only on the main thread and for a frame that accepts input. The first entry whose key
// matches posts WM_COMMAND to the frame's client window if it has one, else to the frame itself.
bool user_press_key(Hwnd frame, std::string_view key) {
  if (!is_main_thread() || !accepts_input(frame)) return false;
  for (const Accelerator& entry : query_accelerator_table(frame)) {
    if (entry.key != key) continue;
    Hwnd client = window_from_id(frame, FID_CLIENT);
    return post_msg(client != kNoWindow ? client : frame, WM_COMMAND, entry.command,
                    CMDSRC_ACCELERATOR);
  }
  return false;
}

}  // namespace kavel
