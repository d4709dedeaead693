// Variables the program sets in its own environment for itself only. The
// desktop toolkit is told that there is no session bus, for one, so that it
// starts no bus of its own; a program the delivery starts must still find
// the bus its user has. Such a variable is set here, only where the user
// has not set it, and left out of the environment of every program the
// delivery starts.
#pragma once

#include <vector>

namespace kavel {

// Sets `name` to `value` unless the environment holds `name` already. Call
// it before any other thread reads the environment.
void set_own_variable(const char* name, const char* value);

// The environment for a program we start, as execve wants it: ours without
// what set_own_variable set. The strings are the environment's own, valid
// while nobody changes it.
std::vector<char*> started_program_environment();

}  // namespace kavel
