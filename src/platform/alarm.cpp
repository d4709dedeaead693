// Sounds, made by the renderer on the main thread.
#include "platform/alarm.h"

#include "platform/window_system_state.h"
#include "platform/renderer.h"

namespace kavel {

void alarm(Hwnd, AlarmKind kind) {
  detail::State* s = detail::state();
  if (s == nullptr) return;
  // The desktop argument is ignored. The renderer is checked inside the task on the main thread,
  // so a renderer missing at that moment drops the sound without error.
  detail::run_on_main_thread(s, [s, kind] {
    if (s->renderer != nullptr) s->renderer->alarm(kind);
  });
}

void beep(uint32_t frequency_hz, uint32_t duration_ms) {
  detail::State* s = detail::state();
  if (s == nullptr) return;
  detail::run_on_main_thread(s, [s, frequency_hz, duration_ms] {
    if (s->renderer != nullptr) s->renderer->beep(frequency_hz, duration_ms);
  });
}

}  // namespace kavel
