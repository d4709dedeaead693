// Splitting the setup program's arguments: quoting and escaping as a POSIX
// shell does it, and nothing a shell would expand or execute.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/shell_words.h"

extern char** environ;

namespace kavel {
namespace {

using Words = std::vector<std::string>;

struct Case {
  const char* text;
  Words words;
};

// Texts a shell splits the same way, with nothing in them it would expand.
const Case kPlainCases[] = {
    {"", {}},
    {"   \t\n ", {}},
    {"/S", {"/S"}},
    {"  -a   -b\t-c\n", {"-a", "-b", "-c"}},
    {"'two words' \"and two\"", {"two words", "and two"}},
    {"''", {""}},
    {"\"\" x ''", {"", "x", ""}},
    {"a'b'\"c\"d", {"abcd"}},
    {"\"a\\\"b\" \"c\\\\d\" \"e\\nf\" \"g\\\nh\"", {"a\"b", "c\\d", "e\\nf", "gh"}},
    {"a\\ b c\\'d \\\"e\\\"", {"a b", "c'd", "\"e\""}},
    {"x\\\ny", {"xy"}},
    {"trailing\\", {"trailing\\"}},
    {"/DIR=\"C:\\Program Files\\Pkg\"", {"/DIR=C:\\Program Files\\Pkg"}},
};

// Texts a shell would expand or run; here they are only words.
const Case kShellSyntaxCases[] = {
    {"; rm -rf /", {";", "rm", "-rf", "/"}},
    {"$(id)", {"$(id)"}},
    {"`id`", {"`id`"}},
    {"$HOME ~ * ?.txt [ab]", {"$HOME", "~", "*", "?.txt", "[ab]"}},
    {"a|b && c > out < in &", {"a|b", "&&", "c", ">", "out", "<", "in", "&"}},
    {"\"$(id)\" '$USER'", {"$(id)", "$USER"}},
    {"\"\\$HOME\" \"\\`x\\`\"", {"$HOME", "`x`"}},
    {"# not a comment", {"#", "not", "a", "comment"}},
};

TEST(ShellWords, SplitsAsTheTableSays) {
  auto check = [](const Case& c) {
    Words words = {"stale"};
    ASSERT_EQ(split_shell_words(c.text, words), ShellWordsStatus::kOk) << c.text;
    EXPECT_EQ(words, c.words) << c.text;
  };
  for (const Case& c : kPlainCases) check(c);
  for (const Case& c : kShellSyntaxCases) check(c);
}

// What /bin/sh makes of `text` as the arguments of a command.
Words split_by_shell(const std::string& text) {
  int out[2];
  if (::pipe(out) != 0) return {"pipe failed"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The text comes last, so that a backslash at its end stays at the end.
  std::string script = "f() { for w; do printf '%s\\001' \"$w\"; done; }; f " + text;
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string output;
  char chunk[256];
  for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, got);
  ::close(out[0]);
  if (spawned != 0) return {"spawn failed"};
  ::waitpid(pid, nullptr, 0);
  Words words;
  for (size_t start = 0, end; (end = output.find('\001', start)) != std::string::npos; start = end + 1) {
    words.push_back(output.substr(start, end - start));
  }
  return words;
}

// A line feed without a backslash before it ends a shell command, so the
// shell cannot show how such a text splits.
bool has_bare_line_feed(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\\')) return true;
  }
  return false;
}

TEST(ShellWords, AgreesWithTheShellWhereNothingIsExpanded) {
  for (const Case& c : kPlainCases) {
    if (has_bare_line_feed(c.text)) continue;
    EXPECT_EQ(split_by_shell(c.text), c.words) << c.text;
  }
}

TEST(ShellWords, UnterminatedQuotesAreErrors) {
  struct Bad {
    const char* text;
    ShellWordsStatus status;
  } cases[] = {
      {"'open", ShellWordsStatus::kUnterminatedSingleQuote},
      {"a 'b' 'c", ShellWordsStatus::kUnterminatedSingleQuote},
      {"'it\\'s'", ShellWordsStatus::kUnterminatedSingleQuote},  // no escapes inside '...'
      {"\"open", ShellWordsStatus::kUnterminatedDoubleQuote},
      {"\"ends in escape\\\"", ShellWordsStatus::kUnterminatedDoubleQuote},
      {"\"ends in backslash\\", ShellWordsStatus::kUnterminatedDoubleQuote},
  };
  for (const Bad& c : cases) {
    Words words = {"stale"};
    EXPECT_EQ(split_shell_words(c.text, words), c.status) << c.text;
    EXPECT_TRUE(words.empty()) << c.text;
    EXPECT_STRNE(describe(c.status), describe(ShellWordsStatus::kOk));
  }
}

}  // namespace
}  // namespace kavel
