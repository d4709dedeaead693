// A terminal for the end-to-end tests: a tmux server of its own (its own
// socket name), one 80 x 24 window running a command, keys sent as a person
// types them, and the screen read back as text. Every wait polls the screen
// for a bounded time; nothing sleeps for a fixed long while.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/shell_command.h"

namespace kavel::testing {

// True when tmux can be run here.
bool tmux_available();

class TmuxSession {
 public:
  // Starts `command` under bash in a detached 80 x 24 window with
  // `environment` ("NAME=value") set for it. After the command the window
  // shows one line, "EXIT=<status> " and the terminal's line discipline
  // ("icanon echo", or "-icanon -echo" when they were left off), and stays
  // open.
  TmuxSession(const std::string& command, const std::vector<std::string>& environment,
              int cols = 80, int rows = 24);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The screen as text (capture-pane -p), or with colours as escapes (-e).
  std::string screen() const;
  std::string screen_with_colours() const;
  // Sends tmux key names ("Enter", "Tab", "C-c", "BTab", "Down").
  void keys(const std::vector<std::string>& names) const;
  // Types text literally.
  void type(const std::string& text) const;
  // Waits until the screen contains `text`; false after `timeout_ms`.
  bool wait_for(const std::string& text, int timeout_ms = 5000) const;
  // Waits until the screen contains every one of `texts` at once (a screen
  // read while the program is still drawing may hold some of a picture
  // only); false after `timeout_ms`.
  bool wait_for_all(const std::vector<std::string>& texts, int timeout_ms = 5000) const;
  // Waits until `ready` holds for the screen (as text, or with colours as
  // escapes when `colours`); false after `timeout_ms`.
  bool wait_until(const std::function<bool(const std::string& screen)>& ready, int timeout_ms = 5000,
                  bool colours = false) const;
  // Waits until the screen no longer contains `text`.
  bool wait_gone(const std::string& text, int timeout_ms = 5000) const;
  // Resizes the window.
  void resize(int cols, int rows) const;
  // The process id of the command's first child (the program under test),
  // or 0.
  int program_pid() const;

 private:
  std::string tmux(const std::string& arguments) const;

  std::string socket_;
};

}  // namespace kavel::testing
