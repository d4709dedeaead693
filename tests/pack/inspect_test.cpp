// The packed file's own answers, run through the real binaries: --check,
// --list and --info on a freshly packed tree, and on damaged copies.
#include <gtest/gtest.h>

#include <sstream>

#include "pack/packed_reader.h"
#include "pack/test_tree.h"
#include "shell/command_line.h"

namespace kavel::testing {
namespace {

// All four files get this time, and its seconds are even, so the listing below can show 06:07:08
// unchanged.
constexpr time_t kTreeTime = 1709618828;  // 2024-03-05 06:07:08 UTC

// Each test packs a fresh tree: README.txt of 4000 bytes, an empty file two levels down, 5000
// random bytes and a 10-byte script. That makes four files in four directories (., doc, doc/guide,
// media).
class PackedFileAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path tree = dir_ / "tree";
    write_file(tree / "README.txt", text_content(4000), 0644, kTreeTime);
    write_file(tree / "doc/guide/empty.txt", "", 0644, kTreeTime);
    write_file(tree / "media/noise.bin", random_content(5000), 0644, kTreeTime);
    write_file(tree / "setup.sh", "#!/bin/sh\n", 0755, kTreeTime);
    // TZ=UTC makes the stored local file times equal UTC, so the dates and times that --list
    // prints can be compared with fixed text.
    const CommandResult packed =
        run_pack({"--quiet", "--id", "NOTES", "--description", "Orchard Notes 2.1", "--setup",
                  "setup.sh", "--setup-args", "--lang en", tree.string(), packed_.string()},
                 "TZ=UTC");
    ASSERT_EQ(packed.status, 0) << packed.err;
  }

  // A copy of the packed file with `bytes` written at `offset`.
  fs::path damaged_copy(size_t offset, const std::string& bytes) {
    // Overwrites bytes.size() bytes in place, so the copy keeps the original length. Every call
    // writes the same damaged.run, so each call replaces the previous copy; mode 0755 lets it be
    // run directly.
    std::string content = read_text(packed_);
    content.replace(offset, bytes.size(), bytes);
    const fs::path copy = dir_ / "damaged.run";
    write_file(copy, content, 0755);
    return copy;
  }

  TempDir dir_;
  fs::path packed_ = dir_ / "notes.run";
};

TEST_F(PackedFileAnswers, HelpAndVersionNameTheProduct) {
  const CommandResult help = run_command({packed_.string(), "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with a start position of 0 only matches at index 0, so this is a prefix check on the
  // first line of the help text.
  EXPECT_EQ(help.out.rfind(packed_.string() + " delivers Orchard Notes 2.1 (NOTES).\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos) << help.out;
  // Each documented exit status has to start its own line with a two-space indent.
  for (const char* status : {"\n  0  ", "\n  3  ", "\n  5  ", "\n  6  "}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  }
  const CommandResult version = run_command({packed_.string(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("Orchard Notes 2.1 (NOTES)\nkavel ") + KAVEL_VERSION + "\n");
}

TEST_F(PackedFileAnswers, CheckSaysIntact) {
  const CommandResult result = run_command({packed_.string(), "--check"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, packed_.string() + ": intact\n");
}

// One case for each region of the packed file: member data, the stub in front, the stored digest
// and the product record. Every case must give exit status 3 and the word "corrupted".
TEST_F(PackedFileAnswers, CheckFindsEveryKindOfDamage) {
  const std::string original = read_text(packed_);
  const ParsedPackedFile parsed = parse_packed_file(original);
  struct Case {
    const char* what;
    size_t offset;
    std::string bytes;
  } cases[] = {
      {"a byte of member data", parsed.sections.back().offset + 30, "\x5a"},
      {"a byte of the stub", 100, std::string(1, char(original[100] ^ 1))},
      {"the stored digest", parsed.locator_offset + 16, std::string(1, char(original[parsed.locator_offset + 16] ^ 1))},
      {"the product record", parsed.product_offset + 30, "Z"},
  };
  for (const Case& c : cases) {
    // Each case starts again from the intact file, because damaged_copy always reads packed_
    // rather than the previous copy.
    const CommandResult result = run_command({damaged_copy(c.offset, c.bytes).string(), "--check"});
    EXPECT_EQ(result.status, 3) << c.what;
    EXPECT_NE(result.out.find(": corrupted"), std::string::npos) << c.what << ": " << result.out;
  }
  // Without a digest only the members' own checks can tell: an intact file
  // passes and says so, a damaged member still fails.
  const fs::path undigested = damaged_copy(parsed.locator_offset + 16, std::string(16, '\0'));
  // Sixteen zero bytes where the digest is stored are read as no digest at all, so the check falls
  // back to the members' own checks and still passes.
  const CommandResult bare = run_command({undigested.string(), "--check"});
  EXPECT_EQ(bare.status, 0) << bare.out;
  EXPECT_EQ(bare.out, undigested.string() + ": carries no digest; every member checked\n");
  std::string both = read_text(undigested);
  // This XORs the same spot as the first damage case, so the member's own checks must catch it now
  // that there is no digest to compare.
  both[parsed.sections.back().offset + 30] ^= 0x5a;  // its stored size
  write_file(dir_ / "both.run", both, 0755);
  EXPECT_EQ(run_command({(dir_ / "both.run").string(), "--check"}).status, 3);

  // A copy cut short no longer matches its digest either.
  write_file(dir_ / "short.run", original.substr(0, original.size() - 10), 0755);
  // Removing the last ten bytes makes the whole-file digest fail, even though nothing was changed
  // in place.
  EXPECT_EQ(run_command({(dir_ / "short.run").string(), "--check"}).status, 3);
}

TEST_F(PackedFileAnswers, ListShowsEveryEntryLikeAnArchiveLister) {
  const CommandResult result = run_command({packed_.string(), "--list"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Header, rule, 8 entries (4 directories, 4 files), rule, total.
  ASSERT_EQ(lines.size(), 12u) << result.out;
  EXPECT_NE(lines[0].find("Length"), std::string::npos);
  EXPECT_NE(lines[0].find("Name"), std::string::npos);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"./", "Dir"},
      {"README.txt", "Deflate"},
      {"doc/", "Dir"},
      {"doc/guide/", "Dir"},
      {"doc/guide/empty.txt", "Stored"},
      {"media/", "Dir"},
      {"media/noise.bin", "Stored"},
      {"setup.sh", "Stored"},  // too small to shrink
  };
  // lines[2 + i] skips the header and the first rule. The name is the text after the last space,
  // so paths that contain spaces would break this check.
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[2 + i];
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), expected[i].first) << line;
    EXPECT_NE(line.find(expected[i].second), std::string::npos) << line;
  }
  // lines[3] is README.txt: its 4000-byte length sits right-aligned in the first column, and the
  // time shows because the tree was packed under TZ=UTC.
  EXPECT_NE(lines[3].find("      4000  "), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("2024-03-05 06:07:08"), std::string::npos) << lines[3];
  // Random bytes do not compress, so noise.bin is kept stored and its length and stored size are
  // both 5000.
  EXPECT_NE(lines[8].find("      5000        5000  Stored"), std::string::npos) << lines[8];
  EXPECT_NE(lines.back().find("4 files, 4 directories"), std::string::npos) << lines.back();
  // The total length is right-aligned in the first ten columns: 9010 takes four of them, after six
  // spaces.
  EXPECT_EQ(lines.back().substr(0, 10), "      9010");  // 4000 + 0 + 5000 + 10
}

TEST_F(PackedFileAnswers, ListReportsADamagedRun) {
  const ParsedPackedFile parsed = parse_packed_file(read_text(packed_));
  // Eight X's written at the start of one section make the run unreadable, and --list reports this
  // on stderr with status 3 instead of printing a partial listing.
  const CommandResult result = run_command({damaged_copy(parsed.sections[3].offset, "XXXXXXXX").string(), "--list"});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.err.find("damaged"), std::string::npos) << result.err;
}

TEST_F(PackedFileAnswers, InfoDescribesTheProduct) {
  const CommandResult result = run_command({packed_.string(), "--info"});
  ASSERT_EQ(result.status, 0) << result.err;
  const ParsedPackedFile parsed = parse_packed_file(read_text(packed_));
  std::string digest;
  // Each digest byte becomes two lowercase hex digits, so the 16 bytes give the 32-character text
  // that --info must print.
  for (unsigned char c : parsed.digest) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    digest += hex;
  }
  // The unpacked total appears twice, once as part of the sentence and once grouped with a comma
  // (9,010), so both forms are checked.
  for (const std::string& expected : std::vector<std::string>{
       "Format version:   2\n", "Product id:       NOTES\n", "Description:      Orchard Notes 2.1\n",
        "Setup program:    setup.sh\n", "Setup arguments:  --lang en\n",
        "bytes unpacked, 4 files in 4 directories", "9,010 bytes unpacked",
        "Digest (MD5):     " + digest + "\n"}) {
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
  }
}

// The packer answers the same questions about a packed file it is given,
// without running it.
TEST_F(PackedFileAnswers, PackerChecksListsAndDescribesToo) {
  // The packer's answers must match the packed file's own answers byte for byte, for --check,
  // --list and --info alike.
  const CommandResult check = run_pack({"--check", packed_.string()});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, run_command({packed_.string(), "--check"}).out);
  EXPECT_EQ(run_pack({"--list", packed_.string()}).out, run_command({packed_.string(), "--list"}).out);
  EXPECT_EQ(run_pack({"--info", packed_.string()}).out, run_command({packed_.string(), "--info"}).out);
  // Changing only the last byte is still caught by the packer's check and gives status 3.
  const CommandResult damaged = run_pack({"--check", damaged_copy(read_text(packed_).size() - 1, "?").string()});
  EXPECT_EQ(damaged.status, 3);
  write_file(dir_ / "plain.txt", "not a packed file at all");
  // A file that is not a packed file gives status 3 for each of the three options. The message is
  // searched for in both streams, so it may appear on either one.
  for (const char* option : {"--check", "--list", "--info"}) {
    const CommandResult plain = run_pack({option, (dir_ / "plain.txt").string()});
    EXPECT_EQ(plain.status, 3) << option;
    EXPECT_NE((plain.out + plain.err).find("plain.txt: not a packed file"), std::string::npos)
        << option << ": " << plain.out << plain.err;
  }
}

// The delivery program is run with nothing packed onto it: all three answers succeed and describe
// an empty product.
TEST(BareDeliveryProgram, AnswersAsAnEmptyProduct) {
  const CommandResult check = run_command({KAVEL_BIN, "--check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.out.find("intact (it carries no product)"), std::string::npos) << check.out;
  const CommandResult list = run_command({KAVEL_BIN, "--list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("0 files, 0 directories"), std::string::npos) << list.out;
  const CommandResult info = run_command({KAVEL_BIN, "--info"});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("Product id:       (none)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Setup program:    (none)"), std::string::npos) << info.out;
}

TEST(BareDeliveryProgram, HelpVersionAndUsage) {
  const CommandResult help = run_command({KAVEL_BIN, "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--check", "--list", "--info", "--target", "--remove", "/nx"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // With no product to name, the help text starts with the usage line instead of the product
  // sentence.
  EXPECT_EQ(help.out.rfind("usage:", 0), 0u) << "no product to name";
  EXPECT_EQ(run_command({KAVEL_BIN, "--version"}).out, std::string("kavel ") + KAVEL_VERSION + "\n");
  // Each of these is a usage error (status 2, with the usage text on stderr); "--target" fails
  // because it has no value after it.
  for (const char* bad : {"--unpack-now", "--ui=windows", "--target"}) {
    const CommandResult result = run_command({KAVEL_BIN, bad});
    EXPECT_EQ(result.status, 2) << bad;
    EXPECT_NE(result.err.find("usage:"), std::string::npos) << bad;
  }
}

// Cases for the parser: two action options conflict, and an unknown option is an error even before
// --help, while --help after a valid action wins. "--target=" with an empty value, --target
// combined with --remove, an unknown --ui value and a bare "nx" without its slash are all
// rejected.
TEST(CommandLineParsing, OptionsAndTheirErrors) {
  struct Case {
    std::vector<const char*> arguments;
    CommandAction action;
  } cases[] = {
      {{}, CommandAction::kDeliver},
      {{"--check"}, CommandAction::kCheck},
      {{"--list"}, CommandAction::kList},
      {{"--info", "/nx"}, CommandAction::kInfo},
      {{"--check", "--list"}, CommandAction::kUsageError},
      {{"--bogus", "--help"}, CommandAction::kUsageError},
      {{"--check", "--help"}, CommandAction::kHelp},
      {{"--version"}, CommandAction::kVersion},
      {{"--target"}, CommandAction::kUsageError},
      {{"--target="}, CommandAction::kUsageError},
      {{"--target", "/a", "--remove"}, CommandAction::kUsageError},
      {{"--ui=windows"}, CommandAction::kUsageError},
      {{"--ui=desktop"}, CommandAction::kDeliver},
      {{"nx"}, CommandAction::kUsageError},
  };
  for (const Case& c : cases) {
    // The parser receives the full argv, so "kavel" is put in front as the program name.
    std::vector<const char*> argv = {"kavel"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine line = parse_command_line(int(argv.size()), argv.data());
    EXPECT_EQ(line.action, c.action) << (c.arguments.empty() ? "" : c.arguments[0]);
    // Every rejected command line has to carry a non-empty message to show the user.
    if (c.action == CommandAction::kUsageError) {
      EXPECT_FALSE(line.error.empty());
    }
  }
  // "/nX" in mixed case still sets no_setup, and the other options are checked together in a
  // single parse.
  const char* argv[] = {"kavel", "/nX", "--target=/opt/notes", "--quiet", "--ui=headless"};
  const CommandLine line = parse_command_line(5, argv);
  EXPECT_EQ(line.action, CommandAction::kDeliver);
  EXPECT_TRUE(line.no_setup);
  EXPECT_TRUE(line.has_target);
  EXPECT_EQ(line.target, "/opt/notes");
  EXPECT_TRUE(line.quiet);
  EXPECT_FALSE(line.remove);
  EXPECT_EQ(line.ui, UiChoice::kHeadless);
  const char* remove_argv[] = {"kavel", "--remove", "--ui=terminal"};
  const CommandLine removal = parse_command_line(3, remove_argv);
  EXPECT_TRUE(removal.remove);
  EXPECT_EQ(removal.ui, UiChoice::kTerminal);
  const char* desktop_argv[] = {"kavel", "--ui=desktop"};
  EXPECT_EQ(parse_command_line(2, desktop_argv).ui, UiChoice::kDesktop);
}

}  // namespace
}  // namespace kavel::testing
