// A window system whose dialogs the terminal renderer's scene draws and whose
// keys its keyboard reports, without a terminal: the headless renderer holds
// the model's screen (80 x 24 cells) and leaves every box for the test to
// answer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/window_helpers.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "ui/headless/headless_renderer.h"
#include "ui/terminal/terminal_keyboard.h"
#include "ui/terminal/terminal_layout.h"
#include "ui/terminal/terminal_scene.h"

namespace kavel::testing {

// What a dialog procedure received.
struct Received {
  uint32_t msg;
  MParam mp1;
  MParam mp2;
};

// The headless user on a screen whose size a test can change, as a terminal's.
class ResizableUser : public HeadlessRenderer {
 public:
  explicit ResizableUser(Size size) : HeadlessRenderer(HeadlessOptions{size, {1, 1}, false}), size_(size) {}
  Size desktop_size() const override { return size_; }
  void resize(Size size) { size_ = size; }

 private:
  Size size_;
};

class TerminalTest : public ::testing::Test {
 public:
  TerminalTest()
      : user_(desktop_units(24, 80)),
        windows_(std::make_unique<WindowSystem>(&user_)) {}

  // Loads a template centred on the desktop; its procedure records
  // commands, control notifications and interrupts, then does the default.
  Hwnd open(uint16_t template_id) {
    return load_dialog(HWND_DESKTOP, HWND_DESKTOP, [this](Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
      if (msg == WM_INITDLG) center_on_parent(dlg);
      if (msg == WM_COMMAND || msg == WM_CONTROL || msg == WM_INTERRUPT) received_.push_back({msg, mp1, mp2});
      return def_dlg_proc(dlg, msg, mp1, mp2);
    }, template_id);
  }

  // Runs every message waiting in the queue.
  void pump() {
    Msg msg;
    while (peek_msg(&msg)) dispatch_msg(msg);
  }

  Scene draw(int rows = 24, int cols = 80, bool unicode = true) {
    SceneOptions options;
    options.unicode = unicode;
    return compose_scene(rows, cols, options, ui_, paints_);
  }

  bool press(KeyCode code, char32_t ch = 0) {
    bool changed = keyboard_.key({code, ch});
    pump();
    return changed;
  }
  void type(std::u32string_view text) {
    for (char32_t c : text) press(KeyCode::Char, c);
  }

  // The commands the dialog received, in order.
  std::vector<uint16_t> commands() const {
    std::vector<uint16_t> out;
    for (const Received& r : received_) {
      if (r.msg == WM_COMMAND) out.push_back(short1_from_mp(r.mp1));
    }
    return out;
  }

  ResizableUser user_;
  std::unique_ptr<WindowSystem> windows_;
  TerminalUiState ui_;
  PaintStore paints_;
  TerminalKeyboard keyboard_{ui_};
  std::vector<Received> received_;
};

// The row of a scene that holds `text`, or -1.
inline int find_row(const Scene& scene, std::string_view text) {
  for (int r = 0; r < scene.grid.rows(); ++r) {
    if (scene.grid.row_text(r).find(text) != std::string::npos) return r;
  }
  return -1;
}

// The column where `text` starts on `row` (in cells; ASCII rows), or -1.
inline int find_col(const Scene& scene, int row, std::string_view text) {
  std::string line = scene.grid.row_text(row);
  size_t at = line.find(text);
  if (at == std::string::npos) return -1;
  // Box lines take several bytes but one cell each.
  int col = 0;
  for (size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
  }
  return col;
}

}  // namespace kavel::testing
