// Answers about a packed file that need no dialog: what it holds (--list)
// and what it is (--info). Each reads the packed file with the section
// reader, prints to the given streams and returns the program's exit status.
// Whether it is intact (--check) is the engine's answer (engine/check_report.h).
#pragma once

#include <cstdio>
#include <string>

#include "container/container.h"

namespace kavel {

inline constexpr int kExitInspected = 0;
// The packed file is corrupted, or cannot be read or understood.
inline constexpr int kExitDamaged = 3;

// Why open_packed_file answered `result` for `c`, in words.
std::string describe_open_failure(ResultCode result, const Container& c);

// Opens the packed file at `path` into `c`. When it cannot be opened,
// prints "NAME: why" on `err` and returns false.
bool open_inspected_file(Container& c, const char* path, const char* name, std::FILE* err);

// Prints the product's directories and files with their sizes, storage
// method and date, a header line first and a total line last. Does not
// validate the digest. Returns 0, or 3 (with a message naming `name` on
// `err`) when the packed data cannot be walked.
int list_packed_file(const char* path, const char* name, std::FILE* out, std::FILE* err);

// Prints the format version, product id and description, setup program and
// arguments, product size and stored digest. Returns 0 or 3 (message on `err`).
int describe_packed_file(const char* path, const char* name, std::FILE* out, std::FILE* err);

// The product a packed file carries, as --help and --version name it: its
// description and, in brackets, its id; read without validating the file.
// Empty when it carries no product record or cannot be read.
std::string packed_product_name(const char* path);

}  // namespace kavel
