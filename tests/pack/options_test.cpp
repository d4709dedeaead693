// The packer's command line: usage errors exit 2 with a usage line and
// create nothing; --help and --version answer and exit 0.
#include <gtest/gtest.h>

#include "pack/packed_reader.h"
#include "pack/test_tree.h"

namespace kavel::testing {
namespace {

// Every case here must be refused before anything is written: status 2, the usage line on stderr,
// and no out.run. The cases are missing or extra operands, an unknown option, an empty id, a
// nine-character id, an id with a tab, a 51-character description, levels 0, 10 and "x", --store
// together with --level, --setup-args, a 260-character --setup, an option after the operands, and
// mode options without their operands or combined with each other.
TEST(PackOptions, BadUsageExitsTwoAndCreatesNothing) {
  TempDir dir;
  write_file(dir / "tree/a.txt", "a");
  const std::string tree = (dir / "tree").string();
  const std::string out = (dir / "out.run").string();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {tree},
      {tree, out, "extra"},
      {"--bogus", tree, out},
      {"--id", "", tree, out},
      {"--id", "NINECHARS", tree, out},
      {"--id", "A\tB", tree, out},
      {"--description", std::string(51, 'd'), tree, out},
      {"--level", "0", tree, out},
      {"--level", "10", tree, out},
      {"--level", "x", tree, out},
      {"--store", "--level", "3", tree, out},
      {"--setup-args", "-x", tree, out},
      {"--setup", std::string(260, 's'), tree, out},
      {tree, out, "--id"},
      {"--check"},
      {"--list", out, tree},
      {"--check", "--info", out},
  };
  // Each case runs in the same tree with the same out path, so one stray out.run from an earlier
  // case would also fail every later case's last check.
  for (const auto& arguments : cases) {
    const CommandResult result = run_pack(arguments);
    std::string shown;
    // Arguments are cut to 20 characters so the long description and setup cases stay readable in
    // a failure message.
    for (const auto& a : arguments) shown += a.substr(0, 20) + " ";
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_NE(result.err.find("usage: kavel-pack"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(out)) << shown;
  }
}

// Help must name every option and SOURCE_DATE_EPOCH; both --help and --version answer on stdout
// with status 0.
TEST(PackOptions, HelpAndVersion) {
  const CommandResult help = run_pack({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--id", "--description", "--setup", "--setup-args", "--store",
                             "--level", "--follow", "--stub", "--quiet", "SOURCE_DATE_EPOCH"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const CommandResult version = run_pack({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 only matches at the start, so this checks that the version output begins
  // with "kavel-pack ".
  EXPECT_EQ(version.out.rfind("kavel-pack ", 0), 0u);
}

// The limits are inclusive: an 8-character id and a 50-character description are kept whole, while
// nine characters and 51 were refused as usage errors above. The "--option=value" spelling is
// accepted too.
TEST(PackOptions, LimitsOfIdAndDescriptionAreTakenWhole) {
  TempDir dir;
  write_file(dir / "tree/a.txt", "a");
  const CommandResult result =
      run_pack({"--quiet", "--id=ABCDEFGH", "--description=" + std::string(50, 'D'),
                (dir / "tree").string(), (dir / "out.run").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");  // --quiet
  const ParsedPackedFile parsed = parse_packed_file(read_text(dir / "out.run"));
  EXPECT_EQ(parsed.product_id, "ABCDEFGH");
  EXPECT_EQ(parsed.product_description, std::string(50, 'D'));
}

// The source directory is named Orchard-Notes-Pro, so the expected id "Orchard-" is its first
// eight characters.
TEST(PackOptions, DefaultsAndStore) {
  TempDir dir;
  write_file(dir / "Orchard-Notes-Pro/notes.txt", text_content(4000));
  const CommandResult result =
      run_pack({"--store", (dir / "Orchard-Notes-Pro").string(), (dir / "out.run").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // The summary line on stdout counts the single member as "1 files".
  EXPECT_NE(result.out.find("1 files"), std::string::npos) << result.out;
  const ParsedPackedFile parsed = parse_packed_file(read_text(dir / "out.run"));
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  // Without --id the directory's name gives the id; the description follows it.
  EXPECT_EQ(parsed.product_id, "Orchard-");
  EXPECT_EQ(parsed.product_description, "Orchard-");
  // Without --setup the record names no program.
  EXPECT_EQ(parsed.setup_name, "\x01");
  EXPECT_EQ(parsed.setup_arguments, "\x01");
  ASSERT_EQ(parsed.sections.size(), 2u);
  EXPECT_EQ(parsed.sections[1].method, 0);  // --store, although the text would shrink
}

// A setup program missing from the tree is not a usage error: it exits 1, names the file and
// leaves no output behind.
TEST(PackOptions, SetupProgramMustBeInTheTree) {
  TempDir dir;
  write_file(dir / "tree/bin/install.sh", "#!/bin/sh\n", 0755);
  const std::string tree = (dir / "tree").string();
  const CommandResult missing = run_pack({"--setup", "setup.sh", tree, (dir / "a.run").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("setup.sh"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "a.run"));
  // A program in a subdirectory is named with the packed data's separator;
  // without --setup-args its arguments are marked absent.
  const CommandResult nested = run_pack({"--setup", "bin/install.sh", tree, (dir / "b.run").string()});
  ASSERT_EQ(nested.status, 0) << nested.err;
  const ParsedPackedFile parsed = parse_packed_file(read_text(dir / "b.run"));
  // The "/" given on the command line is stored as a backslash.
  EXPECT_EQ(parsed.setup_name, "bin\\install.sh");
  EXPECT_EQ(parsed.setup_arguments, "\x01");
}

}  // namespace
}  // namespace kavel::testing
