// Running a shell command from a test and quoting words for it.
#pragma once

#include <string>

namespace kavel::testing {

// Runs a shell command and returns what it printed on standard output.
std::string shell_output(const std::string& command);
// Quotes a text for the shell.
std::string shell_quote(const std::string& text);

}  // namespace kavel::testing
