// An X display of the tests' own, and a person's hands on it: Xvfb started
// on a display number it picks itself (-displayfd) and ended with the test,
// xdotool to find windows by their title, bring the keyboard to them, press
// keys and type, and a close request as a window manager sends it. Every
// wait polls for a bounded time; nothing sleeps for a fixed while.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/shell_command.h"

namespace kavel::testing {

// Why the desktop tests cannot run here ("" when they can): Xvfb or
// xdotool missing.
std::string desktop_tools_missing();

class XDisplay {
 public:
  XDisplay(int width = 1280, int height = 800);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  // ":N"
  const std::string& name() const { return name_; }

  // The visible windows whose title matches `title` (an extended regular
  // expression), as xdotool's window ids.
  std::vector<std::string> windows(const std::string& title) const;
  // Waits for a visible window whose title matches and whose id is none of
  // `known`; "" after `timeout_ms`.
  std::string wait_for_window(const std::string& title, const std::vector<std::string>& known = {},
                              int timeout_ms = 20000) const;
  // Waits until window `id` no longer shows.
  bool wait_gone(const std::string& id, int timeout_ms = 20000) const;
  // Brings the keyboard to window `id` and presses xdotool key names
  // ("Return", "Tab", "alt+a", "ctrl+a") one after the other.
  void keys(const std::string& id, const std::string& names) const;
  // Types `text` into the control that has the keyboard in window `id`.
  void type(const std::string& id, const std::string& text) const;
  // Asks window `id` to close, as a window manager's close button does.
  bool close(const std::string& id) const;
  // Saves the whole screen as a PNG.
  bool screenshot(const std::string& path) const;

 private:
  std::string xdotool(const std::string& arguments) const;

  pid_t server_ = -1;
  std::string name_;
};

// A program started with its own environment, standard streams to files.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::string& output_path, const std::string& error_path);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits for the program to end and gives its exit status (128 + N for a
  // signal); -1 when it still runs after `timeout_ms`.
  int wait_exit(int timeout_ms = 60000);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Checks `ready` every 20 ms until it holds or `timeout_ms` has passed;
// returns whether it held.
bool poll_until(const std::function<bool()>& ready, int timeout_ms);

}  // namespace kavel::testing
