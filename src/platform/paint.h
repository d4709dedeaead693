// Painting: what the program draws beyond its controls (the percent bar, the
// main window's background). A paint surface belongs to one window and draws
// in its coordinates (dialog units, origin lower left, rectangles exclusive at
// right and top); each call goes straight to the renderer, which draws it (the
// headless renderer records it). Surfaces work on the main thread only: on any
// other thread they are inert, since renderers are driven from the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace kavel {

// Named colours.
enum class Colour : uint8_t {
  CLR_BACKGROUND,
  CLR_WHITE,
  CLR_BLACK,
  CLR_BLUE,
  CLR_RED,
  CLR_PINK,
  CLR_GREEN,
  CLR_CYAN,
  CLR_YELLOW,
  CLR_DARKGRAY,
  CLR_PALEGRAY,
};
// The names unqualified, as callers write them (GCC 10 has no `using enum`).
inline constexpr Colour CLR_BACKGROUND = Colour::CLR_BACKGROUND;
inline constexpr Colour CLR_WHITE = Colour::CLR_WHITE;
inline constexpr Colour CLR_BLACK = Colour::CLR_BLACK;
inline constexpr Colour CLR_BLUE = Colour::CLR_BLUE;
inline constexpr Colour CLR_RED = Colour::CLR_RED;
inline constexpr Colour CLR_PINK = Colour::CLR_PINK;
inline constexpr Colour CLR_GREEN = Colour::CLR_GREEN;
inline constexpr Colour CLR_CYAN = Colour::CLR_CYAN;
inline constexpr Colour CLR_YELLOW = Colour::CLR_YELLOW;
inline constexpr Colour CLR_DARKGRAY = Colour::CLR_DARKGRAY;
inline constexpr Colour CLR_PALEGRAY = Colour::CLR_PALEGRAY;
// The colour's name as written above ("CLR_BLUE").
const char* colour_name(Colour colour);

// How text backgrounds are mixed: painted over, or left as they were.
enum class BackMix : uint8_t { BM_OVERPAINT, BM_LEAVEALONE };
inline constexpr BackMix BM_OVERPAINT = BackMix::BM_OVERPAINT;
inline constexpr BackMix BM_LEAVEALONE = BackMix::BM_LEAVEALONE;

// draw_text flags.
enum : uint32_t {
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0100,
  DT_RIGHT = 0x0200,
  DT_VCENTER = 0x0400,
};

// System values.
enum class SystemValue : uint8_t { SV_CXBORDER, SV_CYBORDER, SV_CXSCREEN, SV_CYSCREEN };
inline constexpr SystemValue SV_CXBORDER = SystemValue::SV_CXBORDER;
inline constexpr SystemValue SV_CYBORDER = SystemValue::SV_CYBORDER;
inline constexpr SystemValue SV_CXSCREEN = SystemValue::SV_CXSCREEN;
inline constexpr SystemValue SV_CYSCREEN = SystemValue::SV_CYSCREEN;
// A system value the renderer reports (borders in dialog units, the desktop size).
int32_t query_sys_value(SystemValue value);

// One drawing call, as renderers receive it.
struct PaintOp {
  enum class Kind : uint8_t { FillRect, DrawText } kind = Kind::FillRect;
  Hwnd window = kNoWindow;
  Rect rect;
  Colour colour = CLR_BLACK;       // fill colour, or text colour
  Colour background = CLR_BACKGROUND;
  BackMix back_mix = BM_OVERPAINT;
  uint32_t flags = 0;              // DT_*
  std::string text;
};

// A window's surface. Move-only; it draws nothing when invalid.
class PaintSurface {
 public:
  PaintSurface() = default;
  explicit PaintSurface(Hwnd window);
  PaintSurface(PaintSurface&&) noexcept = default;
  PaintSurface& operator=(PaintSurface&&) noexcept = default;

  // False when the window is gone or the caller is not the main thread.
  bool valid() const { return window_ != kNoWindow; }
  Hwnd window() const { return window_; }

  void fill_rect(const Rect& rect, Colour colour);
  void set_back_mix(BackMix mix) { back_mix_ = mix; }
  // Draws `text` within `rect` aligned as `flags` say, in `colour`; the
  // background in `background` unless the back mix is BM_LEAVEALONE.
  void draw_text(std::string_view text, const Rect& rect, Colour colour, Colour background,
                 uint32_t flags);

 private:
  Hwnd window_ = kNoWindow;
  BackMix back_mix_ = BM_OVERPAINT;
};

// A surface for drawing on a window at any time (the validation box paints
// its bar while the main thread is busy).
PaintSurface get_presentation_space(Hwnd window);
// A surface for answering WM_PAINT: marks the window as painted.
PaintSurface begin_paint(Hwnd window);

}  // namespace kavel
