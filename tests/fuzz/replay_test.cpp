// The fuzzers' inputs that stay: every committed seed and every input that
// once found a fault (tests/fuzz/regressions/TARGET/) goes through its
// target again on every test run, under the sanitizers in scripts/test.
// The packed-file seeds are made here, by the section writer, so that they
// stay small and say what they hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz/fuzz_targets.h"
#include "support/section_writer.h"

namespace kavel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFuzzFolder = fs::path(KAVEL_SOURCE_DIR) / "tests" / "fuzz";

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replays every file below seeds/TARGET and regressions/TARGET; returns how many.
size_t replay(const std::string& target, void (*run)(const uint8_t*, size_t)) {
  size_t count = 0;
  for (const char* kind : {"seeds", "regressions"}) {
    const fs::path folder = kFuzzFolder / kind / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = file_bytes(entry.path());
      run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
  }
  return count;
}

// The packed-file seeds: each kind of section and member the format has.
std::map<std::string, Bytes> packed_file_seeds() {
  std::map<std::string, Bytes> seeds;
  SectionWriter product;
  product.set_product("ORCHARD", "Orchard Notes");
  product.add_directory(".");
  product.add_member(stored_member(".\\README.TXT", std::string("read me\n")));
  product.add_directory(".\\DOCS");
  product.add_member(compressed_member(".\\DOCS\\GUIDE.TXT", std::string(300, 'g')));
  product.set_setup("SETUP.SH", "one 'two words'");
  seeds["product.run"] = product.build();

  SectionWriter no_digest = product;
  no_digest.zero_digest = true;
  seeds["no-digest.run"] = no_digest.build();

  SectionWriter kinds;
  kinds.add_directory(".");
  for (const uint16_t type : {uint16_t(2), uint16_t(3), uint16_t(10), uint16_t(16)}) {
    MemberSpec member = compressed_member(".\\TYPE" + std::to_string(type) + ".DAT", std::string(100, 'k'));
    member.type = type;
    kinds.add_member(member);
  }
  for (const uint16_t passed_over : {uint16_t(4), uint16_t(5), uint16_t(6)}) kinds.add(passed_over, Bytes(8, 0));
  seeds["member-types.run"] = kinds.build();

  SectionWriter empty;
  empty.set_product("EMPTY", "Nothing at all");
  seeds["no-sections.run"] = empty.build();
  return seeds;
}

const std::map<std::string, std::string> kProfileSeeds = {
    {"records.ini", "[ORCHARD]\nPKG.RUN=/home/user/pkg\n\n[A]\nK=v\n"},
    {"escapes.ini", "; kept\n[\\x01app\\=]\nkey\\[1\\]= \\tvalue\\n \n"},
};

TEST(FuzzSeeds, AreTheOnesTheTestsMake) {
  // KAVEL_WRITE_FUZZ_SEEDS=1 writes them afresh into the source tree.
  const bool write = std::getenv("KAVEL_WRITE_FUZZ_SEEDS") != nullptr;
  for (const auto& [name, bytes] : packed_file_seeds()) {
    const fs::path path = kFuzzFolder / "seeds" / "packed_file" / name;
    if (write) write_file(path.string(), bytes);
    EXPECT_EQ(file_bytes(path), std::string(bytes.begin(), bytes.end())) << path;
  }
  for (const auto& [name, text] : kProfileSeeds) {
    const fs::path path = kFuzzFolder / "seeds" / "profile" / name;
    if (write) std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(file_bytes(path), text) << path;
  }
}

TEST(FuzzReplay, PackedFileInputs) { EXPECT_GE(replay("packed_file", fuzz::packed_file), 4u); }

TEST(FuzzReplay, ProfileInputs) { EXPECT_GE(replay("profile", fuzz::profile), 2u); }

}  // namespace
}  // namespace kavel::test
