// Splits the setup program's arguments text into words, as a POSIX shell
// would split them, without ever handing the text to a shell: quotes and
// backslashes group and escape, and nothing else is special. "$(id)",
// "`id`", "$HOME", "*" and "; rm -rf /" stay the literal words they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavel {

enum class ShellWordsStatus {
  kOk,
  kUnterminatedSingleQuote,
  kUnterminatedDoubleQuote,
};

// Splits `text` into `words` (replacing their content). Blanks (space, tab,
// newline) separate words; '...' keeps everything literal; "..." keeps all
// but \" \\ \$ \` and backslash-newline, which it unescapes; outside quotes
// a backslash makes the next character literal, and backslash-newline joins
// lines. "" and '' make an empty word. On an error `words` is left empty.
ShellWordsStatus split_shell_words(std::string_view text, std::vector<std::string>& words);

// A short English description of a status, for messages and logs.
const char* describe(ShellWordsStatus status);

}  // namespace kavel
