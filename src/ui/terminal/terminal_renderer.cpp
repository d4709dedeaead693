// The terminal renderer. See terminal_renderer.h.
#include "ui/terminal/terminal_renderer.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/window.h"
#include "ui/terminal/terminal_layout.h"
#include "ui/terminal/terminal_screen.h"
#include "ui/terminal/terminal_signals.h"

namespace kavel {

namespace {

// Paint calls come in bursts (the validation bar while the main thread is
// busy hashing and runs no loop); the screen follows them at most this often.
constexpr uint64_t kPaintIntervalMs = 40;
// Changes the program makes are drawn at most this often.
constexpr uint64_t kFrameMs = 20;
// Keys read in one go before the loop gets its turn again.
constexpr int kMaxInputsPerWake = 64;

}  // namespace

TerminalRenderer::TerminalRenderer(std::unique_ptr<TerminalScreen> screen)
    : screen_(std::move(screen)) {
  options_.unicode = screen_ != nullptr && screen_->unicode();
}

TerminalRenderer::~TerminalRenderer() { shutdown(); }

void TerminalRenderer::shutdown() {
  if (screen_ != nullptr) screen_->close();
}

Size TerminalRenderer::desktop_size() const {
  if (screen_ == nullptr || !screen_->is_open()) return desktop_units(kMinimumRows, kMinimumCols);
  return desktop_units(screen_->rows(), screen_->cols());
}

void TerminalRenderer::redraw() {
  if (screen_ == nullptr || !screen_->is_open()) return;
  paints_.forget_gone();
  Scene scene = compose_scene(screen_->rows(), screen_->cols(), options_, ui_, paints_);
  screen_->show(scene);
  hotspots_ = std::move(scene.hotspots);
  dirty_ = false;
  last_redraw_ms_ = steady_clock_ms();
}

void TerminalRenderer::take_signals() {
  SignalNotes notes = take_signal_notes();
  if (notes.stop) {
    screen_->stop_and_resume();
    desktop_resized();
    dirty_ = true;
  }
  if (notes.resize) {
    screen_->follow_resize();
    ui_.open_combo = kNoWindow;
    desktop_resized();
    dirty_ = true;
  }
  if (notes.interrupt) {
    keyboard_.key({KeyCode::Interrupt, 0});
    dirty_ = true;
  }
}

void TerminalRenderer::take_input() {
  for (int i = 0; i < kMaxInputsPerWake; ++i) {
    TerminalInput input = screen_->read();
    if (input.kind == TerminalInput::Kind::None) return;
    dirty_ = true;
    if (input.kind == TerminalInput::Kind::Resize) {
      screen_->follow_resize();
      desktop_resized();
      continue;
    }
    // While the terminal is too small nothing shows to act on, but Ctrl-C
    // still reaches the program.
    bool too_small = screen_->rows() < options_.min_rows || screen_->cols() < options_.min_cols;
    if (too_small && !(input.kind == TerminalInput::Kind::Key &&
                       input.key.code == KeyCode::Interrupt)) {
      continue;
    }
    if (input.kind == TerminalInput::Kind::Click) {
      keyboard_.click(input.row, input.col, hotspots_);
    } else {
      keyboard_.key(input.key);
    }
    // What the key did may change what the next key means (a drop-down
    // opened, a box answered): the model is read afresh for each.
    redraw();
  }
}

void TerminalRenderer::wait_for_input(int wake_fd, int timeout_ms) {
  bool live = screen_ != nullptr && screen_->is_open();
  if (!live) {
    pollfd fd{wake_fd, POLLIN, 0};
    while (poll(&fd, 1, timeout_ms) < 0 && errno == EINTR) {
    }
    return;
  }
  take_signals();
  // The worker changes the screen for every file; drawing each change would
  // only keep the main thread from the keyboard, so changes wait for the
  // next frame. What the user types is drawn at once (take_input).
  if (dirty_) {
    uint64_t since = steady_clock_ms() - last_redraw_ms_;
    if (since >= kFrameMs) {
      redraw();
    } else {
      int until_frame = static_cast<int>(kFrameMs - since);
      timeout_ms = timeout_ms < 0 ? until_frame : std::min(timeout_ms, until_frame);
    }
  }
  pollfd fds[3] = {{wake_fd, POLLIN, 0},
                   {screen_->input_fd(), POLLIN, 0},
                   {terminal_signal_fd(), POLLIN, 0}};
  int ready = poll(fds, 3, timeout_ms);
  if (ready > 0 && (fds[2].revents & POLLIN) != 0) take_signals();
  if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) take_input();
  if (dirty_ && steady_clock_ms() - last_redraw_ms_ >= kFrameMs) redraw();
}

void TerminalRenderer::window_changed(Hwnd) { dirty_ = true; }

void TerminalRenderer::message_box_opened(const MessageBoxView&) {
  // A box from the worker arrives while the main thread is in its loop; it
  // shows at once, not only at the next key.
  redraw();
}

void TerminalRenderer::message_box_closed(uint32_t, uint32_t) { dirty_ = true; }

void TerminalRenderer::message_box_changed(uint32_t) { dirty_ = true; }

void TerminalRenderer::paint(const PaintOp& op) {
  // A picture takes several calls (track, bar, text). The screen shows what
  // came before this call, which is a whole picture, never one half drawn;
  // the loop shows the last one when the main thread waits again.
  if (steady_clock_ms() - last_redraw_ms_ >= kPaintIntervalMs) redraw();
  paints_.add(op);
  dirty_ = true;
}

void TerminalRenderer::alarm(AlarmKind) {
  if (screen_ != nullptr) screen_->bell();
}

void TerminalRenderer::beep(uint32_t, uint32_t) {
  if (screen_ != nullptr) screen_->bell();
}

std::unique_ptr<TerminalRenderer> make_terminal_renderer(std::string* reason) {
  std::unique_ptr<TerminalScreen> screen = TerminalScreen::open(reason);
  if (screen == nullptr) return nullptr;
  return std::make_unique<TerminalRenderer>(std::move(screen));
}

}  // namespace kavel
