// Packs a small real tree and reads the result back with the tests' own
// reader: locator record, section order and framing, members and their
// storage, records, digest.
#include <gtest/gtest.h>

#include "container/md5.h"
#include "pack/packed_reader.h"
#include "pack/test_tree.h"

namespace kavel::testing {
namespace {

constexpr time_t kTreeTime = 1709618828;  // 2024-03-05 06:07:08 UTC

// Builds one tree per suite, packs it once and parses the result; every test reads the same shared
// state and none changes it. The members are static pointers because SetUpTestSuite is static, and
// TearDownTestSuite deletes them in reverse order, so the TempDir and its files go last.
class PackedLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const fs::path tree = *dir_ / "tree";
    write_file(tree / "README.txt", text_content(5000), 0644, kTreeTime);
    write_file(tree / "empty.txt", "", 0600, kTreeTime);
    write_file(tree / "bin/tool", text_content(300, 9), 0755, kTreeTime);
    // random_content is made so that deflate cannot shrink it; this file and noise.bin must come
    // out stored.
    write_file(tree / "data/random.bin", random_content(20000), 0640, kTreeTime);
    write_file(tree / "data/big.log", text_content(2'600'000, 3), 0644, kTreeTime);  // three pieces
    // noise.bin is larger than any other uncompressible member, so storing it is checked at that
    // size too.
    write_file(tree / "data/noise.bin", random_content(1'500'000, 11), 0644, kTreeTime);
    write_file(tree / "docs/guide/intro.txt", text_content(900, 5), 0644, kTreeTime);
    fs::create_directories(tree / "empty-dir");
    write_file(tree / "setup.sh", "#!/bin/sh\necho setting up\n", 0755, kTreeTime);
    // The "TZ=UTC" prefix sets the packer's environment, so the date and time fields checked in
    // MembersCarryTheFilesExactly do not depend on the host's zone.
    result_ = new CommandResult(run_pack({"--id", "ORCHARD", "--description", "Orchard Notes 2.1",
                                          "--setup", "setup.sh", "--setup-args", "--fast now",
                                          tree.string(), (*dir_ / "out.run").string()},
                                         "TZ=UTC"));
    bytes_ = new std::string(read_text(*dir_ / "out.run"));
    parsed_ = new ParsedPackedFile(parse_packed_file(*bytes_));
  }
  static void TearDownTestSuite() {
    delete parsed_;
    delete bytes_;
    delete result_;
    delete dir_;
  }

  // A linear search by stored name, such as ".\\data\\big.log". It returns nullptr when no section
  // has that name, and callers assert on that before using the result.
  static const ParsedSection* find(const std::string& name) {
    for (const ParsedSection& s : parsed_->sections) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }

  static TempDir* dir_;
  static CommandResult* result_;
  static std::string* bytes_;
  static ParsedPackedFile* parsed_;
};

TempDir* PackedLayout::dir_ = nullptr;
CommandResult* PackedLayout::result_ = nullptr;
std::string* PackedLayout::bytes_ = nullptr;
ParsedPackedFile* PackedLayout::parsed_ = nullptr;

TEST_F(PackedLayout, PacksAndReadsBack) {
  ASSERT_EQ(result_->status, 0) << result_->err;
  ASSERT_TRUE(parsed_->ok) << parsed_->problem;
  // The packed file is created executable (0755), like the stub it starts with.
  EXPECT_EQ(fs::status(*dir_ / "out.run").permissions() & fs::perms::all,
            fs::perms(0755));
}

TEST_F(PackedLayout, LocatorIsTheStubsSlotAndDescribesTheFile) {
  const std::string stub = read_text(KAVEL_BIN);
  // The first occurrence of the magic is the stub's own slot, inside the first chunk.
  EXPECT_EQ(parsed_->locator_offset, stub.find(std::string("!~K~V~X", 7)));
  // 72 is the record length checked below, so the whole record must end within the first 61440
  // bytes.
  EXPECT_LE(parsed_->locator_offset + 72, 61440u);
  EXPECT_EQ(parsed_->version, 2);
  EXPECT_EQ(parsed_->record_length, 72);
  EXPECT_EQ(parsed_->file_length, bytes_->size());
  // The sections are appended directly after the stub's bytes.
  EXPECT_EQ(parsed_->run_start, stub.size());  // the data follows the stub
  EXPECT_EQ(parsed_->run_count, parsed_->sections.size());
  // Reserved fields stay zero.
  for (size_t at : {7u, 32u, 36u, 46u, 56u, 60u, 68u}) {
    EXPECT_EQ((*bytes_)[parsed_->locator_offset + at], 0) << "offset " << at;
  }
  // Everything else of the stub is copied unchanged.
  EXPECT_EQ(bytes_->compare(0, parsed_->locator_offset, stub, 0, parsed_->locator_offset), 0);
  const size_t behind = parsed_->locator_offset + 72;
  EXPECT_EQ(bytes_->compare(behind, stub.size() - behind, stub, behind, stub.size() - behind), 0);
}

// Bytes 16 to 31 of the locator hold the digest. Hashing the whole file with those bytes zeroed
// must reproduce it, so the digest covers every other byte, including the rest of the locator.
TEST_F(PackedLayout, DigestIsMd5OfTheFileWithTheFieldZeroed) {
  std::string zeroed = *bytes_;
  zeroed.replace(parsed_->locator_offset + 16, 16, 16, '\0');
  Md5 md5;
  md5.update(zeroed.data(), zeroed.size());
  uint8_t digest[16];
  md5.finish(digest);
  EXPECT_EQ(parsed_->digest, std::string(reinterpret_cast<char*>(digest), 16));
}

TEST_F(PackedLayout, SectionsComeInTreeOrderAndFrameTheRun) {
  // Entries sort by byte value with each directory's contents after it. "README.txt" comes before
  // "bin" because uppercase sorts first, and "empty-dir" before "empty.txt" because '-' (0x2D) is
  // below '.' (0x2E).
  const std::vector<std::string> expected = {
      ".", ".\\README.txt", ".\\bin", ".\\bin\\tool", ".\\data", ".\\data\\big.log",
      ".\\data\\noise.bin", ".\\data\\random.bin", ".\\docs", ".\\docs\\guide",
      ".\\docs\\guide\\intro.txt", ".\\empty-dir", ".\\empty.txt", ".\\setup.sh"};
  std::vector<std::string> names;
  for (const ParsedSection& s : parsed_->sections) names.push_back(s.name);
  EXPECT_EQ(names, expected);
  // Back to back: each section's end, counted from the run start, is where
  // the next header lies; the last one ends the run.
  for (size_t i = 0; i + 1 < parsed_->sections.size(); ++i) {
    // A section's end is counted from run_start, not from its own header, so the next header sits
    // at run_start plus that end.
    EXPECT_EQ(parsed_->run_start + parsed_->sections[i].end, parsed_->sections[i + 1].offset);
  }
  EXPECT_EQ(parsed_->sections.back().end, parsed_->run_size);
  // The product record follows the run directly.
  EXPECT_EQ(parsed_->run_start + parsed_->run_size, parsed_->product_offset);
}

TEST_F(PackedLayout, MembersCarryTheFilesExactly) {
  const fs::path tree = *dir_ / "tree";
  for (const ParsedSection& s : parsed_->sections) {
    // Only members (type 2) carry file bytes. Dropping the ".\\" prefix and turning backslashes
    // into slashes gives the path on disk, e.g. ".\\bin\\tool" becomes "bin/tool".
    if (s.type != 2) continue;
    std::string relative = s.name.substr(2);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string error;
    EXPECT_EQ(member_content(s, &error), read_text(tree / relative)) << s.name;
    EXPECT_EQ(error, "") << s.name;
    EXPECT_EQ(s.date, "03/05/2024") << s.name;
    EXPECT_EQ(s.time, "06:07.08") << s.name;
    // The low 16 bits hold 0x20 and the high 16 bits the Unix permission bits, e.g. 0755 for
    // bin/tool and 0640 for random.bin.
    EXPECT_EQ(s.attributes & 0xFFFF, 0x20u) << s.name;
    EXPECT_EQ(s.attributes >> 16, uint32_t(fs::status(tree / relative).permissions() & fs::perms::all)) << s.name;
  }
}

TEST_F(PackedLayout, StoresWhatDeflateCannotShrink) {
  struct Case {
    const char* name;
    uint8_t method;
  } cases[] = {
      {".\\empty.txt", 0}, {".\\data\\random.bin", 0}, {".\\data\\noise.bin", 0},
      {".\\README.txt", 1}, {".\\data\\big.log", 1},  {".\\bin\\tool", 1},
  };
  for (const Case& c : cases) {
    const ParsedSection* s = find(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->method, c.method) << c.name;
    if (c.method == 1) {
      // A compressed member's data starts with its uncompressed size (see member_content), so
      // "smaller" compares the stored bytes with the file's length.
      EXPECT_LT(s->stored_size, le32(s->data, 0)) << c.name;
    }
  }
  EXPECT_EQ(find(".\\empty.txt")->stored_size, 0u);
}

TEST_F(PackedLayout, ProductAndSetupRecords) {
  EXPECT_EQ(parsed_->product_id, "ORCHARD");
  EXPECT_EQ(parsed_->product_description, "Orchard Notes 2.1");
  // Pins two raw fields of the product record at fixed offsets from its start.
  EXPECT_EQ(le16(*bytes_, parsed_->product_offset + 16), 9);
  EXPECT_EQ(le32(*bytes_, parsed_->product_offset + 12), 20u + 262u);
  // The setup record begins with the same magic as every section header.
  EXPECT_EQ(bytes_->compare(parsed_->setup_offset, 8, "!~K~V~T~"), 0);
  EXPECT_EQ(parsed_->setup_name, "setup.sh");
  EXPECT_EQ(parsed_->setup_arguments, "--fast now");
}

}  // namespace
}  // namespace kavel::testing
