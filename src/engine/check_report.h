// The answer to --check, for both programs: whether a packed file is
// intact, in one line, as a delivery would find it.
#pragma once

#include <cstdio>

namespace kavel {

// Validates the digest and walks every member as a delivery would, writing
// nothing, and prints one line, "NAME: intact" or "NAME: corrupted (...)"
// (or why the file cannot be checked). `path` is read, `name` is what the
// line calls it. Returns 0 or 3.
int check_packed_file(const char* path, const char* name, std::FILE* out);

}  // namespace kavel
