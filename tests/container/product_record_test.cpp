// The product record (read with validation at start) and the setup-program
// record (read after unpacking).
#include <gtest/gtest.h>

#include "container/product_record.h"
#include "support/scratch_dir.h"
#include "support/section_writer.h"

namespace kavel {
namespace {

using test::Bytes;

// Each test gets its own scratch directory with one path, "packed", inside it. write() builds the
// writer's bytes into that path and returns it, so a second write() in the same test replaces the
// first file.
class ProductRecordTest : public ::testing::Test {
 protected:
  std::string write(test::SectionWriter& w) {
    w.write(path_);
    return path_;
  }
  test::ScratchDir dir_;
  // Members initialise in declaration order, so dir_ must stay declared above path_, which is
  // built from it.
  std::string path_ = dir_ / "packed";
};

TEST_F(ProductRecordTest, TakesIdAndDescription) {
  test::SectionWriter w;
  w.set_product("PROD1", "The product");
  Container c;
  // The string returned by write() lives until the end of the full expression, so its c_str()
  // stays valid for the whole call.
  EXPECT_EQ(read_product_record(c, write(w).c_str()), kSuccess);
  EXPECT_STREQ(c.product_id, "PROD1");
  EXPECT_STREQ(c.product_description, "The product");
  EXPECT_TRUE(c.packed_file.valid()) << "kept open for every later read";
}

// Ids of 8 characters and descriptions of 50 come back whole. Written at 12 and 80 characters,
// only the first 9 and 51 come back, still NUL-terminated, so the copy stops at each field's end.
TEST_F(ProductRecordTest, FullFieldsAreTakenWholeAndNeverOverrun) {
  const std::string id8 = "ABCDEFGH", desc50(50, 'd');
  test::SectionWriter w;
  w.set_product(id8, desc50);
  Container c;
  ASSERT_EQ(read_product_record(c, write(w).c_str()), kSuccess);
  EXPECT_EQ(std::string(c.product_id), id8);
  EXPECT_EQ(std::string(c.product_description), desc50);

  // Fields without their NUL: copied within the field, nothing beyond.
  test::SectionWriter full;
  full.set_product("ABCDEFGHIJKL", std::string(80, 'e'));
  Container d;
  ASSERT_EQ(read_product_record(d, write(full).c_str()), kSuccess);
  EXPECT_EQ(std::string(d.product_id), "ABCDEFGHI");
  EXPECT_EQ(std::string(d.product_description), std::string(51, 'e'));
}

// Without a product record the defaults stay: an empty id and "Unnamed product".
TEST_F(ProductRecordTest, NoProductRecordAfterValidation) {
  test::SectionWriter w;
  Container c;
  EXPECT_EQ(read_product_record(c, write(w).c_str()), kNoProductRecord);
  EXPECT_STREQ(c.product_id, "");
  EXPECT_STREQ(c.product_description, "Unnamed product");

  // Flipping the last bit and adding a byte changes the content, so the digest check fails. The
  // result is kCorrupted, not kNoProductRecord, because validation runs before the record offset
  // is used.
  Bytes bad = w.build();
  bad.back() ^= 1;
  bad.push_back(0);
  test::write_file(path_, bad);
  Container d;
  EXPECT_EQ(read_product_record(d, path_.c_str()), kCorrupted) << "validated before the offset is looked at";
}

TEST_F(ProductRecordTest, DamagedProductSections) {
  struct Case {
    const char* what;
    Bytes section;
    ResultCode expected;
  } cases[] = {
      {"wrong magic", [] { Bytes s = test::section(9, test::product_body("P", "D"), 282); s[0] = 'X'; return s; }(),
       kCorrupted},
      {"short body", test::section(9, Bytes(100, 0), 120), kShortRead},
      {"ends outside the file", test::section(9, test::product_body("P", "D"), 283), kCorrupted},
      {"ends inside its header", test::section(9, test::product_body("P", "D"), 19), kCorrupted},
      {"another record type", test::section(1, test::directory_body(".\\D"), 30), kCorrupted},
      {"unknown type", test::section(14, test::product_body("P", "D"), 282), kCorrupted},
  };
  // Each case uses its section as the trailer and sets product_offset to the stub size plus
  // format::kLocatorSize. Every failure must leave the default description in place. Types 1 and
  // 14 are both rejected as kCorrupted, as is a section whose stated end lies outside the file or
  // inside its own header.
  for (const Case& k : cases) {
    test::SectionWriter w;
    w.trailer = k.section;
    w.product_offset = uint32_t(w.stub.size() + format::kLocatorSize);
    Container c;
    EXPECT_EQ(read_product_record(c, write(w).c_str()), k.expected) << k.what;
    EXPECT_STREQ(c.product_description, "Unnamed product") << k.what;
  }
}

// A missing path gives kCannotOpenPackedFile. A 1000-byte file of zeros opens but gives
// kNoLocatorRecord, so both errors come back unchanged.
TEST_F(ProductRecordTest, OpeningFailuresArePassedOn) {
  Container c;
  EXPECT_EQ(read_product_record(c, (dir_ / "missing").c_str()), kCannotOpenPackedFile);
  test::write_file(path_, Bytes(1000, 0));
  Container d;
  EXPECT_EQ(read_product_record(d, path_.c_str()), kNoLocatorRecord);
}

class SetupProgramTest : public ProductRecordTest {
 protected:
  // Reads the setup record of a file whose setup record is `record`.
  ResultCode find(const Bytes& record, SetupProgram& setup) {
    test::SectionWriter w;
    w.trailer = record;
    w.setup_offset = uint32_t(w.stub.size() + format::kLocatorSize);
    Container c;
    EXPECT_EQ(read_product_record(c, write(w).c_str()), kNoProductRecord);
    return find_setup_program(c, setup);
  }
};

// An empty argument string gives has_arguments false rather than an empty argument list.
TEST_F(SetupProgramTest, NameWithAndWithoutArguments) {
  SetupProgram setup;
  EXPECT_EQ(find(test::setup_record("install.sh", "--quiet now"), setup), kSuccess);
  EXPECT_EQ(setup.name, "install.sh");
  EXPECT_TRUE(setup.has_arguments);
  EXPECT_EQ(setup.arguments, "--quiet now");

  SetupProgram bare;
  EXPECT_EQ(find(test::setup_record("install.sh", ""), bare), kSuccess);
  EXPECT_EQ(bare.name, "install.sh");
  EXPECT_FALSE(bare.has_arguments);
}

// A name starting with the byte 0x01 gives kNoSetupProgram and leaves name empty.
TEST_F(SetupProgramTest, AnAbsentNameMeansNoSetupProgram) {
  SetupProgram setup;
  Bytes record = test::setup_record("\x01whatever", "args");
  EXPECT_EQ(find(record, setup), kNoSetupProgram);
  EXPECT_TRUE(setup.name.empty());

  test::SectionWriter w;
  Container c;
  // The result is ignored: the call is there only to open the file, whose setup offset stays at
  // the writer's default of 0.
  read_product_record(c, write(w).c_str());
  EXPECT_EQ(find_setup_program(c, setup), kNoSetupProgram) << "offset 0";
}

TEST_F(SetupProgramTest, DamagedRecords) {
  // Builds a type-7 section of two zero bytes, a 16-bit name length and the name, with nothing
  // after it. uint16_t(-5) is written as 65531.
  auto with_lengths = [](int16_t name_length, const std::string& name) {
    Bytes body(2, 0);
    uint8_t length[2];
    format::put_u16(length, uint16_t(name_length));
    body.insert(body.end(), length, length + 2);
    body.insert(body.end(), name.begin(), name.end());
    return test::section(7, body, 0);
  };
  struct Case {
    const char* what;
    Bytes record;
    ResultCode expected;
  } cases[] = {
      {"wrong magic", [] { Bytes r = test::setup_record("a", "b"); r[3] = 'x'; return r; }(), kCorrupted},
      {"name length 0", with_lengths(0, ""), kShortRead},
      {"negative name length", with_lengths(-5, "abc"), kShortRead},
      {"name longer than its buffer", with_lengths(300, std::string(300, 'n')), kShortRead},
      {"name cut off", with_lengths(20, "short"), kShortRead},
      {"arguments missing", with_lengths(5, "setup"), kShortRead},
      {"header cut off", Bytes(10, '!'), kShortRead},
  };
  // Every damaged case except the wrong magic must give kShortRead: a zero, negative or 300-byte
  // length, a name shorter than its length, a name with no argument fields behind it, or 10 bytes
  // too few for a header.
  for (const Case& k : cases) {
    SetupProgram setup;
    EXPECT_EQ(find(k.record, setup), k.expected) << k.what;
  }
  // A Container that never went through read_product_record has no packed file open, so the call
  // fails with kCannotOpenPackedFile before reading anything.
  SetupProgram setup;
  Container c;
  EXPECT_EQ(find_setup_program(c, setup), kCannotOpenPackedFile) << "no packed file open";
}

}  // namespace
}  // namespace kavel
