// The terminal renderer: the whole delivery in full-screen dialogs in a
// terminal. It draws the window model (the cyan main window with its caption
// and menu, each dialog at the dialog-unit scale, the message boxes) and
// reports keys, clicks and Ctrl-C to the platform; it decides nothing.
//
// Its one meeting point with the message loop is wait_for_input, which polls
// the queue's wake descriptor, the keyboard and the self-pipe of its signal
// handlers, bounded by the loop's timeout (the next timer). The terminal is
// given back by shutdown(), by the destructor, at exit, and on every signal
// that ends the process. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/renderer.h"
#include "ui/terminal/terminal_keyboard.h"
#include "ui/terminal/terminal_scene.h"
#include "ui/terminal/terminal_ui_state.h"

namespace kavel {

class TerminalScreen;

class TerminalRenderer : public Renderer {
 public:
  explicit TerminalRenderer(std::unique_ptr<TerminalScreen> screen);
  ~TerminalRenderer() override;
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  // Gives the terminal back as it was found (modes, cursor, screen contents);
  // afterwards the renderer draws nothing and waits only for the queue. Call
  // it before another program takes the terminal. Safe to call twice.
  void shutdown();

  // --- Renderer.
  Size desktop_size() const override;
  Size border_size() const override { return {1, 1}; }
  void wait_for_input(int wake_fd, int timeout_ms) override;
  void window_changed(Hwnd hwnd) override;
  void message_box_opened(const MessageBoxView& box) override;
  void message_box_closed(uint32_t box, uint32_t result) override;
  void message_box_changed(uint32_t box) override;
  void paint(const PaintOp& op) override;
  void alarm(AlarmKind kind) override;
  void beep(uint32_t frequency_hz, uint32_t duration_ms) override;

 private:
  void redraw();
  void take_signals();
  void take_input();

  std::unique_ptr<TerminalScreen> screen_;
  SceneOptions options_;
  TerminalUiState ui_;
  PaintStore paints_;
  TerminalKeyboard keyboard_{ui_};
  std::vector<Hotspot> hotspots_;
  bool dirty_ = true;
  uint64_t last_redraw_ms_ = 0;
};

// Makes the terminal renderer on standard input and output. Returns null,
// with a sentence saying why in `reason`, when they are not a usable terminal
// (not a terminal, $TERM unset or unknown to terminfo, a terminal that cannot
// place the cursor); the terminal is then left untouched.
std::unique_ptr<TerminalRenderer> make_terminal_renderer(std::string* reason);

}  // namespace kavel
