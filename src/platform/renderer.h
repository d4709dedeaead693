// The renderer interface: what shows the platform's windows to a person.
//
// A renderer is a screen and a keyboard, nothing more. It draws the window
// model (frames, dialogs, their controls, open message boxes and the program's
// paint calls) and reports what the user does through platform/input.h. Every
// decision (what a key means, whether a button may be pressed, what a box
// answers) stays in the platform layer, so the headless, terminal and desktop
// renderers behave alike and only look different. The platform calls a
// renderer from the main thread only, never while it holds a lock of its own,
// and a renderer may call platform functions from any of its methods. The one
// point where a renderer meets the message loop is wait_for_input: the main
// thread waits there, and the renderer polls the queue's wake descriptor
// beside its own input.
#pragma once

#include <cstdint>

#include "platform/alarm.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/window.h"

namespace kavel {

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The desktop's size in dialog units.
  virtual Size desktop_size() const = 0;
  // The width and height of a window border in dialog units.
  virtual Size border_size() const { return {1, 1}; }

  // Waits until `wake_fd` is readable, the renderer's own input has arrived
  // and been reported, or `timeout_ms` passes (-1: no limit). Returns early
  // after any input it reported. Need not drain `wake_fd`.
  virtual void wait_for_input(int wake_fd, int timeout_ms) = 0;

  // A window was created, changed (text, position, visibility, enabling,
  // items, selection, focus) or destroyed; the renderer reads it back through
  // the platform's queries (describe_window). Changes are reported in batches
  // before the main thread waits.
  virtual void window_changed(Hwnd hwnd) = 0;

  // A box opened; it stays until the user answers it (user_answer_message_box),
  // after which message_box_closed follows.
  virtual void message_box_opened(const MessageBoxView& box) = 0;
  virtual void message_box_closed(uint32_t box, uint32_t result) = 0;
  // The focus moved to another button of an open box (open_message_boxes
  // tells which).
  virtual void message_box_changed(uint32_t /*box*/) {}

  // One drawing call of the program's, in the window's coordinates.
  virtual void paint(const PaintOp& op) = 0;

  // Whether a change that another thread makes must rouse the main thread at
  // once, so that the screen follows it. A renderer that shows no screen to
  // anyone says no: the change then waits for the next batch, and a worker
  // that reports progress all the time does not keep the main thread busy.
  virtual bool shows_changes_at_once() const { return true; }

  virtual void alarm(AlarmKind kind) = 0;
  virtual void beep(uint32_t frequency_hz, uint32_t duration_ms) = 0;
};

}  // namespace kavel
