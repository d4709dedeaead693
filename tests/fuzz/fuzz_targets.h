// What the fuzzers drive, as plain functions: libFuzzer's entry points
// (entry/) call them with each generated input, and the normal tests replay
// every committed seed and every input that once found a fault through
// them (replay_test.cpp). Each must accept any bytes without a sanitizer
// report, a crash or a hang, and leave nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavel::fuzz {

// The bytes as a packed file: the container opens it and reads its locator
// record, validates it, reads its product and setup-program records; it is
// listed, described and checked as --list, --info and --check do; and the
// engine walks its product run in its checking mode, writing nothing.
void packed_file(const uint8_t* data, size_t size);

// The bytes as the user profile: records are read from it and one is
// written back through it.
void profile(const uint8_t* data, size_t size);

}  // namespace kavel::fuzz
