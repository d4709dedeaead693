// The terminal itself, through ncurses: opening it without ever exiting on
// failure (no terminfo entry for $TERM, input or output not a terminal),
// sending a composed grid out in colours (or attributes on a monochrome
// terminal), reading keys and mouse clicks, following a resize, and giving
// the terminal back exactly as it was found. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/terminal/terminal_keyboard.h"
#include "ui/terminal/terminal_scene.h"

namespace kavel {

// One thing read from the terminal.
struct TerminalInput {
  enum class Kind : uint8_t { None, Key, Click, Resize } kind = Kind::None;
  KeyEvent key;
  int row = 0;  // a click's cell
  int col = 0;
};

class TerminalScreen {
 public:
  // Takes the terminal on standard input and output. Returns null, with the
  // reason in `reason`, when there is no usable terminal; the terminal is
  // then left untouched.
  static std::unique_ptr<TerminalScreen> open(std::string* reason);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Gives the terminal back: normal modes, cursor shown, our screen gone.
  // Safe to call more than once.
  void close();
  bool is_open() const { return open_; }

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool unicode() const { return unicode_; }
  bool colour() const { return colour_; }
  int input_fd() const { return input_fd_; }

  // Shows a composed screen; only the cells that changed are sent.
  void show(const Scene& scene);
  // Reads the next key or click without waiting; Kind::None when none waits.
  TerminalInput read();
  // Takes the terminal's new size after a resize signal.
  void follow_resize();
  // Gives the terminal back, stops the process (as Ctrl-Z asks) and, once it
  // is continued, takes the terminal again and repaints it.
  void stop_and_resume();
  void bell();

 private:
  TerminalScreen() = default;
  int colour_pair(Colour fg, Colour bg);
  unsigned attributes(const Cell& cell, int* pair);

  bool open_ = false;
  int input_fd_ = 0;
  int output_fd_ = 1;
  int rows_ = 0;
  int cols_ = 0;
  bool unicode_ = false;
  bool colour_ = false;
  bool sixteen_colours_ = false;
  int alt_down_key_ = 0;
  int next_pair_ = 1;
  int pairs_[256] = {};
  struct ScreenHandle;
  std::unique_ptr<ScreenHandle> handle_;
};

}  // namespace kavel
