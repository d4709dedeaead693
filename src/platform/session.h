// Starting the product's setup program once the product is unpacked. On a
// desktop it runs in a session of its own and outlives us; an unattended
// run either waits for it (its status decides ours) or, asked not to, starts
// it like a desktop; in a terminal it takes the terminal over as the very
// last thing we do. Arguments are words handed to
// exec, never a command line for a shell to interpret.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell_words.h"

namespace kavel {

// Where the delivery program shows itself, which decides how a started
// program is set apart from it.
enum class SessionMode {
  kDesktop,   // a new session (setsid): no controlling terminal, survives us
  kHeadless,  // as on a desktop
  kTerminal,  // stays in our session; see exec_in_terminal for the foreground case
};

// The program to execute and its argument vector (argv[0] included).
struct SetupCommand {
  std::string program;
  std::vector<std::string> argv;
};

// How a setup program is run here: a name ending in ".sh", ".cmd" or ".bat"
// (any case) runs under /bin/sh with the full name and the arguments;
// anything else is executed directly. `full_name` is the setup program's
// absolute path; `arguments_text` is split with split_shell_words. Fills
// `command` and returns kOk, or the splitting error (command untouched).
ShellWordsStatus setup_command(std::string_view full_name, std::string_view arguments_text,
                               SetupCommand& command);

// Starts `program` with `argv` (argv[0] included) in `start_directory`,
// inheriting the environment and the standard streams, and returns without
// waiting for it. No zombie is left behind: the program is the grandchild
// of the caller. In kDesktop and kHeadless mode it runs in a new session.
// Returns 0 once the program is executing, or the errno of the step that
// failed (changing to the directory, executing the program, forking).
int start_detached(const std::string& program, const std::vector<std::string>& argv,
                   const std::string& start_directory, SessionMode mode);

// Runs `program` with `argv` in `start_directory` as our own child, in our
// session and process group (a Ctrl-C at the terminal reaches it as it
// reaches us), inheriting the environment and the standard streams, and
// waits until it ends. `started`, when given, learns its process id once it
// runs (to pass signals on). Returns 0 with `wait_status` as waitpid gives
// it, or the errno of the step that kept it from running (changing to the
// directory, executing the program, forking).
int run_and_wait(const std::string& program, const std::vector<std::string>& argv,
                 const std::string& start_directory, int& wait_status,
                 const std::function<void(pid_t)>& started = {});

// The terminal case, called as the program's very last step, after the
// renderer has given the terminal back: flushes our output and replaces
// this process with `program` in `start_directory`. The setup program thus
// keeps our process id, our place in the foreground and the terminal, and
// the shell that started us returns when it ends. Returns only on failure,
// with the errno, our current directory unchanged.
int exec_in_terminal(const std::string& program, const std::vector<std::string>& argv,
                     const std::string& start_directory);

}  // namespace kavel
