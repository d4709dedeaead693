// Paint surfaces: drawing calls handed straight to the renderer.
#include "platform/paint.h"

#include "platform/window_system_state.h"
#include "platform/renderer.h"

namespace kavel {

using detail::state;
using detail::State;

namespace {

void send_to_renderer(const PaintOp& op) {
  State* s = state();
  // The op is dropped silently when there is no state, no renderer, or the caller is off the main
  // thread.
  if (s != nullptr && s->renderer != nullptr && s->on_main_thread()) s->renderer->paint(op);
}

}  // namespace

const char* colour_name(Colour colour) {
  switch (colour) {
    case CLR_BACKGROUND: return "CLR_BACKGROUND";
    case CLR_WHITE: return "CLR_WHITE";
    case CLR_BLACK: return "CLR_BLACK";
    case CLR_BLUE: return "CLR_BLUE";
    case CLR_RED: return "CLR_RED";
    case CLR_PINK: return "CLR_PINK";
    case CLR_GREEN: return "CLR_GREEN";
    case CLR_CYAN: return "CLR_CYAN";
    case CLR_YELLOW: return "CLR_YELLOW";
    case CLR_DARKGRAY: return "CLR_DARKGRAY";
    case CLR_PALEGRAY: return "CLR_PALEGRAY";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

int32_t query_sys_value(SystemValue value) {
  State* s = state();
  if (s == nullptr) return 0;
  // The values are read under the mutex; without state every value is 0.
  std::lock_guard lock(s->mutex);
  switch (value) {
    case SV_CXBORDER: return s->border.cx;
    case SV_CYBORDER: return s->border.cy;
    case SV_CXSCREEN: return s->desktop.cx;
    case SV_CYSCREEN: return s->desktop.cy;
  }
  return 0;
}

PaintSurface::PaintSurface(Hwnd window) {
  // Otherwise window_ stays kNoWindow, and every drawing call on the surface returns at once. The
  // check is made only here, at construction.
  if (is_main_thread() && is_window(window)) window_ = window;
}

void PaintSurface::fill_rect(const Rect& rect, Colour colour) {
  if (!valid()) return;
  PaintOp op;
  op.kind = PaintOp::Kind::FillRect;
  op.window = window_;
  op.rect = rect;
  op.colour = colour;
  send_to_renderer(op);
}

void PaintSurface::draw_text(std::string_view text, const Rect& rect, Colour colour,
                             Colour background, uint32_t flags) {
  if (!valid()) return;
  PaintOp op;
  op.kind = PaintOp::Kind::DrawText;
  op.window = window_;
  op.rect = rect;
  op.colour = colour;
  op.background = background;
  // The back mix is copied at call time, so set_back_mix affects only later calls.
  op.back_mix = back_mix_;
  op.flags = flags;
  op.text = std::string(text);
  send_to_renderer(op);
}

// Unlike begin_paint, this leaves needs_paint alone, so a pending paint request still stands.
PaintSurface get_presentation_space(Hwnd window) { return PaintSurface(window); }

PaintSurface begin_paint(Hwnd window) {
  State* s = state();
  if (s != nullptr) {
    std::lock_guard lock(s->mutex);
    // needs_paint is cleared under the mutex before the surface is made, whichever thread calls.
    if (detail::Window* found = s->find(window)) found->needs_paint = false;
  }
  return PaintSurface(window);
}

}  // namespace kavel
