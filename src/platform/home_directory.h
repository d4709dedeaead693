// The user's home directory, which the profile and the list of places both
// start from.
#pragma once

#include <string>

namespace kavel {

// $HOME when it is an absolute path, else the password database's entry for
// the running user; empty when neither gives an absolute path.
std::string home_directory();

}  // namespace kavel
