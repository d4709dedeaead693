// Without --stub, kavel-pack packs the kavel-baseline beside it, and says so
// loudly when it has to fall back to the kavel built on this system.
#include <gtest/gtest.h>

#include "pack/test_tree.h"

namespace kavel::testing {
namespace {

class DefaultStub : public ::testing::Test {
 protected:
  // A folder holding a copy of kavel-pack; the test puts the stubs beside it.
  void SetUp() override {
    fs::create_directories(dir_ / "bin");
    fs::copy_file(KAVEL_PACK_BIN, dir_ / "bin/kavel-pack");
    write_file(dir_ / "tree/readme.txt", "read me\n");
  }

  CommandResult pack() {
    return run_command({(dir_ / "bin/kavel-pack").string(), "--quiet", (dir_ / "tree").string(),
                        (dir_ / "out.run").string()});
  }

  TempDir dir_;
};

TEST_F(DefaultStub, BaselineBesideThePackerIsPackedSilently) {
  fs::copy_file(KAVEL_BIN, dir_ / "bin/kavel-baseline");
  write_file(dir_ / "bin/kavel", "not a stub", 0755);  // must not be chosen
  const CommandResult result = pack();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(run_command({(dir_ / "out.run").string(), "--check"}).status, 0);
}

TEST_F(DefaultStub, WithoutBaselineTheHostStubIsPackedWithAWarning) {
  fs::copy_file(KAVEL_BIN, dir_ / "bin/kavel");
  const CommandResult result = pack();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning: no kavel-baseline"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("scripts/baseline"), std::string::npos) << result.err;
  EXPECT_EQ(run_command({(dir_ / "out.run").string(), "--check"}).status, 0);
}

TEST_F(DefaultStub, ABrokenBaselineFailsRatherThanFallingBack) {
  write_file(dir_ / "bin/kavel-baseline", "truncated", 0755);
  fs::copy_file(KAVEL_BIN, dir_ / "bin/kavel");
  const CommandResult result = pack();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("kavel-baseline is not a kavel stub"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.run"));
}

}  // namespace
}  // namespace kavel::testing
