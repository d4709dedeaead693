// Stored names as paths below the destination. A stored name uses "\"
// between components and normally starts with ".\". Packed data is outside
// input, so a name is refused before anything is created for it when it is
// absolute (a leading "\" or "/", or a drive letter and colon), empty, or
// has an empty or ".." component.
#pragma once

#include <string>

namespace kavel {

// Turns the stored `name` into a path relative to the destination, with "/"
// separators and without "." components; the name "." itself (the
// destination's own directory record) gives ".". Returns false when the
// name is refused.
bool member_relative_path(const char* name, std::string& relative);

// The directory a relative path lies in: "." for a name at the top.
std::string relative_parent(const std::string& relative);

}  // namespace kavel
