// The program's string table: every text the user sees, by its numeric id.
// The texts are compiled in; message boxes, dialogs and templates load them
// by id, so a text is changed here and nowhere else. Tests can make a string
// missing to see that the program copes without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavel {

// Copies string `id` into `buffer` (of `size` bytes), cut to size - 1
// characters and always NUL-terminated when size > 0. Returns the number of
// characters copied, without the NUL; 0 when the string is missing (the
// buffer then holds an empty text) or size is 0. Safe from any thread.
size_t load_string(uint32_t id, char* buffer, size_t size);

// The whole text of string `id`, or an empty text when it is missing.
std::string load_string(uint32_t id);

// While it lives, string `id` reads as missing, as though the table had no
// entry for it. Lifetimes may nest and overlap; meant for tests.
class MissingStringForTest {
 public:
  explicit MissingStringForTest(uint32_t id);
  ~MissingStringForTest();
  MissingStringForTest(const MissingStringForTest&) = delete;
  MissingStringForTest& operator=(const MissingStringForTest&) = delete;

 private:
  uint32_t id_;
};

}  // namespace kavel
