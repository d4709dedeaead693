// Sounds: the alarm a box may ring and a plain beep. The renderer makes them
// (a terminal bell, a desktop sound; the headless renderer records them).
// Any thread: a call from another thread is handed to the main thread.
#pragma once

#include <cstdint>

#include "platform/message.h"

namespace kavel {

enum class AlarmKind : uint8_t { WA_WARNING, WA_NOTE, WA_ERROR };
// The names unqualified, as callers write them (GCC 10 has no `using enum`).
inline constexpr AlarmKind WA_WARNING = AlarmKind::WA_WARNING;
inline constexpr AlarmKind WA_NOTE = AlarmKind::WA_NOTE;
inline constexpr AlarmKind WA_ERROR = AlarmKind::WA_ERROR;

// Rings an alarm. `desktop` is HWND_DESKTOP (kept for the callers' shape).
void alarm(Hwnd desktop, AlarmKind kind);
// A beep of `frequency_hz` for `duration_ms`.
void beep(uint32_t frequency_hz, uint32_t duration_ms);

}  // namespace kavel
