// A word starts at its first character that is not a blank, and a quote
// pair, even an empty one, starts a word too; that is why a word is tracked
// by `in_word` rather than by whether its text is empty.
#include "platform/shell_words.h"

namespace kavel {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Characters a backslash escapes inside double quotes; before any other
// character the backslash stays.
bool escapable_in_double_quotes(char c) {
  return c == '"' || c == '\\' || c == '$' || c == '`' || c == '\n';
}

}  // namespace

ShellWordsStatus split_shell_words(std::string_view text, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  bool in_word = false;
  auto end_word = [&] {
    if (in_word) words.push_back(std::move(word));
    word.clear();
    in_word = false;
  };

  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (is_blank(c)) {
      end_word();
    } else if (c == '\\') {
      if (i + 1 == text.size()) {  // a backslash at the very end stays itself
        word += c;
        in_word = true;
      } else if (text[++i] != '\n') {
        word += text[i];
        in_word = true;
      }
    } else if (c == '\'') {
      size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) {
        words.clear();
        return ShellWordsStatus::kUnterminatedSingleQuote;
      }
      word.append(text.substr(i + 1, close - i - 1));
      in_word = true;
      i = close;
    } else if (c == '"') {
      in_word = true;
      for (++i;; ++i) {
        if (i == text.size()) {
          words.clear();
          return ShellWordsStatus::kUnterminatedDoubleQuote;
        }
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < text.size() && escapable_in_double_quotes(text[i + 1])) {
          ++i;
          if (text[i] != '\n') word += text[i];
        } else {
          word += text[i];
        }
      }
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();
  return ShellWordsStatus::kOk;
}

const char* describe(ShellWordsStatus status) {
  switch (status) {
    case ShellWordsStatus::kOk:
      return "well formed";
    case ShellWordsStatus::kUnterminatedSingleQuote:
      return "a single quote is not closed";
    case ShellWordsStatus::kUnterminatedDoubleQuote:
      return "a double quote is not closed";
  }
  return "unknown";
}

}  // namespace kavel
