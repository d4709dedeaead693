// The delivery as the command line asks for it: unattended (--target DIR or
// --remove) with the headless renderer answering for the user, or
// interactive with a renderer that can show dialogs to a person. Without
// one, says what to do instead and exits 2, never waiting for an answer
// that nobody can give.
#pragma once

#include "shell/command_line.h"

namespace kavel {

// Runs the delivery of the packed file this program is, and returns the
// exit status.
int run_program(const CommandLine& line);

}  // namespace kavel
