// Signals while the terminal renderer owns the terminal. Nothing is decided
// in a signal handler: Ctrl-C (SIGINT), a resize (SIGWINCH) and a stop
// (Ctrl-Z, SIGTSTP) only write a byte to a self-pipe that the renderer polls
// beside the keyboard; the renderer then acts on its own thread (for a stop:
// gives the terminal back, stops, and takes it again when continued). The signals that end the
// process (SIGTERM, SIGHUP, SIGQUIT, and the crash signals SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) first give the terminal back with async-signal-safe
// writes prepared in advance, then end the process as they would have.
//
// Signal dispositions belong to the process, so there is one set of handlers
// at a time: install() while the terminal is ours, uninstall() when it is not.
#pragma once

#include <termios.h>

#include <string>

namespace kavel {

struct SignalNotes {
  bool interrupt = false;  // Ctrl-C
  bool resize = false;     // the terminal changed size
  bool stop = false;       // Ctrl-Z: the user wants the process stopped
};

// Installs the handlers. `restore` is what to write to `tty_fd` and `saved`
// the terminal modes to set back before the process ends on a signal. False
// when the self-pipe cannot be made.
bool install_terminal_signals(int tty_fd, const termios& saved, const std::string& restore);
// Puts the earlier handlers back and closes the self-pipe.
void uninstall_terminal_signals();
// The self-pipe's read end to poll, or -1.
int terminal_signal_fd();
// Takes the notes written since the last call.
SignalNotes take_signal_notes();
// Gives the terminal back now if it is still ours (also safe in a handler).
void restore_terminal_now();
// The terminal is given back (a stop) or ours again (continued).
void terminal_given_back();
void terminal_taken_again();

}  // namespace kavel
