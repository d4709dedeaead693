// The check answers what an unattended delivery into an empty directory
// would: for every hostile file the tests make, check_delivery succeeds
// exactly when validation, the product record, the unpack and the setup
// program's lookup all succeed, and fails with the code the delivery meets.
#include "container/product_record.h"
#include "engine/check.h"
#include "engine_fixture.h"
#include "shell/setup_launcher.h"

namespace kavel {
namespace {

using test::Bytes;

// Each case pairs the label shown by SCOPED_TRACE with a recipe that builds the whole packed file
// afresh, so one case's bytes cannot leak into the next.
struct Fixture {
  const char* what;
  std::function<Bytes()> make;
};

// A product named HOST with root and SUB directory records, one stored member and one 3000-byte
// compressed member; most hostile cases are this sound product plus one change.
test::SectionWriter small_product() {
  test::SectionWriter w;
  w.set_product("HOST", "Hostile");
  w.add_directory(".");
  w.add_directory(".\\SUB");
  w.add_member(test::stored_member(".\\A.TXT", "a"));
  w.add_member(test::compressed_member(".\\SUB\\B.TXT", std::string(3000, 'b')));
  return w;
}

// Builds the sound product, lets the case alter the writer, then builds the bytes, so the change
// is the only thing that differs from the first fixture.
Bytes with(std::function<void(test::SectionWriter&)> change) {
  test::SectionWriter w = small_product();
  change(w);
  return w.build();
}

// The member always holds "x", so its name is the only thing under test.
Bytes member_named(const std::string& name) {
  return with([&](test::SectionWriter& w) { w.add_member(test::stored_member(name, "x")); });
}

// The first entry is the unchanged product, the baseline that both the check and the delivery must
// accept.
std::vector<Fixture> hostile_fixtures() {
  return {
      {"a sound product", [] { return with([](test::SectionWriter&) {}); }},
      {"no sections", [] { test::SectionWriter w; return w.build(); }},
      {"passed-over and product sections in the run",
       [] { return with([](test::SectionWriter& w) { w.add(4, Bytes(3, 0)); w.add(9, test::product_body("X", "Y")); }); }},
      {"a name used twice", [] { return member_named(".\\A.TXT"); }},
      {"a section looping back to the run start",
       [] { return with([](test::SectionWriter& w) { w.add(4, Bytes(8, 0), 0); w.run_count = 65535; }); }},
      {"a section ending past the file",
       [] { return with([](test::SectionWriter& w) { w.add(4, Bytes(8, 0), 1u << 30); }); }},
      {"a run count beyond the sections", [] { return with([](test::SectionWriter& w) { w.run_count = 9; }); }},
      {"an unknown record type", [] { return with([](test::SectionWriter& w) { w.add(14, Bytes(84, 0)); }); }},
      {"an unknown storage method",
       [] {
         // Method 7 is set after the stored member is built, so everything but the method is well
         // formed.
         return with([](test::SectionWriter& w) {
           test::MemberSpec m = test::stored_member(".\\ODD.BIN", "data");
           m.method = 7;
           w.add_member(m);
         });
       }},
      {"an unknown storage method without data",
       [] {
         // The same unknown method with empty data, so no data has to be decoded for the method to
         // be met.
         return with([](test::SectionWriter& w) {
           test::MemberSpec m = test::stored_member(".\\ODD.BIN", "");
           m.method = 7;
           w.add_member(m);
         });
       }},
      {"a member without its directory record", [] { return member_named(".\\NODIR\\X.TXT"); }},
      {"a member whose directory is a file", [] { return member_named(".\\A.TXT\\X.TXT"); }},
      {"a climbing name", [] { return member_named(".\\..\\X.TXT"); }},
      {"a drive name", [] { return member_named("C:\\X.TXT"); }},
      {"an absolute name", [] { return member_named("\\X.TXT"); }},
      {"a member named as the destination", [] { return member_named("."); }},
      {"a climbing directory record", [] { return with([](test::SectionWriter& w) { w.add_directory(".\\..\\D"); }); }},
      {"a directory record without its parent",
       [] { return with([](test::SectionWriter& w) { w.add_directory(".\\NO\\D"); }); }},
      {"a directory record named as a file",
       [] { return with([](test::SectionWriter& w) { w.add_directory(".\\A.TXT"); }); }},
      {"a member named as a directory", [] { return member_named(".\\SUB"); }},
      {"a damaged CRC-32",
       [] {
         // Flips the low bit of the last byte of the compressed data; the 2000 'c' bytes are
         // otherwise sound.
         return with([](test::SectionWriter& w) {
           test::MemberSpec m = test::compressed_member(".\\C.TXT", std::string(2000, 'c'));
           m.data.back() ^= 1;
           w.add_member(m);
         });
       }},
      {"stored data cut short",
       [] {
         // Claims 500 stored bytes while only the five bytes of "short" follow.
         return with([](test::SectionWriter& w) {
           test::MemberSpec m = test::stored_member(".\\CUT.TXT", "short");
           m.stored_size = 500;
           w.add_member(m);
         });
       }},
      {"a negative name length",
       [] {
         // The name length field becomes -1 while the name itself stays in place.
         return with([](test::SectionWriter& w) {
           test::MemberSpec m = test::stored_member(".\\N.TXT", "x");
           m.name_length = -1;
           w.add_member(m);
         });
       }},
      {"a product record without its magic",
       [] {
         // The product record is built as a separate trailer section with its first byte
         // overwritten, then the locator's product-record offset is patched to the trailer's
         // start.
         test::SectionWriter w = small_product();
         Bytes bad = test::section(9, test::product_body("P", "D"), 282);
         bad[0] = 'X';
         w.trailer = bad;
         // A placeholder: the real offset is known only once the file is built.
         w.product_offset = 0;  // filled below
         Bytes bytes = w.build();
         // The trailer sits at the very end, so its offset is the file size minus its own size.
         format::put_u32(bytes.data() + w.locator_offset() + format::locator::kProductRecord,
                         uint32_t(bytes.size() - bad.size()));
         return bytes;
       }},
      {"a digest that does not match",
       [] {
         // Flips one bit at the file's midpoint, so the bytes no longer agree with the digest the
         // writer stored.
         Bytes bytes = with([](test::SectionWriter&) {});
         bytes[bytes.size() / 2] ^= 1;
         return bytes;
       }},
      {"no digest, members sound", [] { return with([](test::SectionWriter& w) { w.zero_digest = true; }); }},
      {"no digest, a member damaged",
       [] {
         // Without a digest, only the member's own checks can catch the flipped byte at offset 10.
         return with([](test::SectionWriter& w) {
           w.zero_digest = true;
           test::MemberSpec m = test::compressed_member(".\\C.TXT", std::string(2000, 'c'));
           m.data[10] ^= 0xff;
           w.add_member(m);
         });
       }},
      {"a setup program among the files", [] { return with([](test::SectionWriter& w) { w.set_setup(".\\A.TXT", ""); }); }},
      {"a setup program that climbs out",
       [] { return with([](test::SectionWriter& w) { w.set_setup("..\\..\\bin\\sh", ""); }); }},
      {"a setup program not among the files",
       [] { return with([](test::SectionWriter& w) { w.set_setup("MISSING.SH", ""); }); }},
  };
}

// Models the delivery step by step, so the check is compared with what actually happens rather
// than with a hand-written expectation.
class CheckTest : public test::EngineTest {
 protected:
  // What an unattended delivery into an empty directory meets first; 5000
  // when it gets through to starting the setup program (or there is none).
  ResultCode deliver(const std::string& destination) {
    Container c;
    ResultCode result = open_packed_file(c, packed_.c_str());
    if (result == kSuccess) result = read_product_record(c);
    // A missing product record does not stop a delivery; any other failure is the code it meets
    // first.
    if (result != kSuccess && result != kNoProductRecord) return result;
    Engine engine;
    // No directories are pre-created, as in a delivery into an empty directory.
    result = kavel::unpack(engine, c, UnpackRequest{destination, {}});
    if (result != kSuccess && result != kNoSections) return result;
    SetupProgram setup;
    result = find_setup_program(c, setup);
    // A product without a setup program is delivered successfully once it is unpacked.
    if (result == kNoSetupProgram) return kSuccess;
    if (result != kSuccess) return result;
    std::string full_name, start_directory;
    // Any failure to find the setup program among the unpacked files is reported as kCorrupted.
    return locate_setup_program(destination, setup.name, full_name, start_directory) == 0 ? kSuccess
                                                                                           : kCorrupted;
  }
};

// Each fixture gets its own new empty directory, so files left by one delivery cannot change the
// next one's outcome.
TEST_F(CheckTest, AgreesWithTheDeliveryOnEveryHostileFile) {
  int index = 0;
  for (const Fixture& fixture : hostile_fixtures()) {
    SCOPED_TRACE(fixture.what);
    test::write_file(packed_, fixture.make());
    Container c;
    // Every fixture, even the one with no sections, must at least open; the cases differ only in
    // later steps.
    ASSERT_EQ(open_packed_file(c, packed_.c_str()), kSuccess);
    const CheckOutcome checked = check_delivery(c);
    const std::string empty = dir_ / ("empty" + std::to_string(index++));
    std::filesystem::create_directory(empty);
    const ResultCode delivered = deliver(empty);
    // An unpack that finds no sections still counts as a delivery that got through.
    const bool delivery_ok = delivered == kSuccess || delivered == kNoSections;
    EXPECT_EQ(checked.ok(), delivery_ok) << "check " << checked.result << " (" << checked.problem
                                         << "), delivery " << delivered;
    // The codes are compared only when both fail; when both succeed there is no code to match.
    if (!checked.ok() && !delivery_ok) {
      EXPECT_EQ(checked.result, delivered);
    }
    // The check gives a problem text exactly when it fails, and an empty one when it passes.
    EXPECT_EQ(checked.problem.empty(), checked.ok()) << checked.problem;
  }
}

// The check runs against the fixture's destination, which must stay empty afterwards.
TEST_F(CheckTest, WritesNothingAndTellsAFileWithoutDigest) {
  test::SectionWriter w = small_product();
  w.zero_digest = true;
  w.write(packed_);
  ASSERT_EQ(open_packed_file(container_, packed_.c_str()), kSuccess);
  const CheckOutcome outcome = check_delivery(container_);
  EXPECT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome.has_digest);
  EXPECT_TRUE(std::filesystem::is_empty(destination_));
}

// A member with no directory record fails with the same code a delivery meets when creating its
// output file, and the problem names the member.
TEST_F(CheckTest, NamesTheFirstProblemInTheDeliverysWords) {
  test::write_file(packed_, member_named(".\\NODIR\\X.TXT"));
  ASSERT_EQ(open_packed_file(container_, packed_.c_str()), kSuccess);
  const CheckOutcome outcome = check_delivery(container_);
  EXPECT_EQ(outcome.result, kCannotCreateOutputFile);
  EXPECT_NE(outcome.problem.find(".\\NODIR\\X.TXT"), std::string::npos) << outcome.problem;
}

}  // namespace
}  // namespace kavel
