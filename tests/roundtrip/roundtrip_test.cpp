// Trees packed by the real kavel-pack and unpacked by the engine come back
// as they were: the same names, bytes, permission bits and (to the even
// second) modification times; and a later removal takes them away again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "container/container.h"
#include "engine/engine.h"
#include "pack/test_tree.h"
#include "support/root.h"

namespace kavel::testing {
namespace {

// What a tree holds, as far as a delivery must keep it.
struct TreeItem {
  bool directory = false;
  std::string content;
  mode_t mode = 0;
  time_t mtime = 0;
  bool operator==(const TreeItem&) const = default;
};
using TreeSnapshot = std::map<std::string, TreeItem>;

TreeSnapshot snapshot(const fs::path& root, bool even_seconds) {
  TreeSnapshot items;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    TreeItem item;
    item.directory = S_ISDIR(info.st_mode);
    item.mode = info.st_mode & 0777;
    if (!item.directory) {
      item.content = read_text(entry.path());
      item.mtime = even_seconds ? info.st_mtime & ~time_t(1) : info.st_mtime;
    } else {
      item.mode = 0;  // directory records carry no mode
    }
    items[fs::relative(entry.path(), root).string()] = item;
  }
  return items;
}

void make_product(const fs::path& tree) {
  write_file(tree / "README.txt", text_content(12000), 0644, 1709618829);  // odd second
  write_file(tree / "LICENSE", text_content(900, 2), 0444, 1600000000);
  write_file(tree / "empty.cfg", "", 0600, 1600000002);
  write_file(tree / "bin/run", "#!/bin/sh\necho run\n", 0755, 1650000000);
  // Above the whole-member bound: decoded in segments cut at its flush points.
  write_file(tree / "lib/core/engine.dat", text_content(5'500'000, 6), 0640, 1650000010);  // compressed, 6 pieces
  write_file(tree / "lib/core/small.dat", text_content(2'500'000, 7), 0640, 1650000012);   // compressed, 3 pieces
  write_file(tree / "media/intro.bin", random_content(4'300'000, 3), 0644, 1650000020);   // stored, 5 pieces
  write_file(tree / "media/icon.png", random_content(900, 4), 0644, 1650000030);
  write_file(tree / "doc/a/b/c/deep.txt", "deep\n", 0644, 1650000040);
  fs::create_directories(tree / "cache/empty");
  fs::create_directories(tree / "logs");
}

class RoundTrip : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Amsterdam", 1);  // a zone with summer time, as users have
    tzset();
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    if (saved_tz_) setenv("TZ", saved_tz_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

  fs::path pack(const fs::path& tree, bool store) {
    const fs::path packed = dir_ / "product.run";
    std::vector<std::string> arguments = {"--quiet", tree.string(), packed.string()};
    if (store) arguments.insert(arguments.begin(), "--store");
    const CommandResult result = run_pack(arguments, "TZ=Europe/Amsterdam");
    EXPECT_EQ(result.status, 0) << result.err;
    return packed;
  }

  ResultCode unpack(const fs::path& packed, const fs::path& destination) {
    Engine engine;
    Container container;
    const ResultCode opened = open_packed_file(container, packed.c_str());
    if (opened != kSuccess) return opened;
    return kavel::unpack(engine, container, UnpackRequest{destination.string(), {}});
  }

  ResultCode remove_later(const fs::path& packed, const fs::path& directory) {
    Engine engine;
    Container container;
    const ResultCode opened = open_packed_file(container, packed.c_str());
    if (opened != kSuccess) return opened;
    return kavel::remove(engine, container, directory.string());
  }

  TempDir dir_;
  fs::path saved_cwd_;
  std::optional<std::string> saved_tz_;
};

TEST_P(RoundTrip, UnpackedTreeEqualsTheSource) {
  make_product(dir_ / "tree");
  const fs::path packed = pack(dir_ / "tree", GetParam());
  fs::create_directories(dir_ / "dest");
  ASSERT_EQ(unpack(packed, dir_ / "dest"), kSuccess);
  const TreeSnapshot source = snapshot(dir_ / "tree", true);
  const TreeSnapshot unpacked = snapshot(dir_ / "dest", false);
  ASSERT_EQ(unpacked.size(), source.size());
  for (const auto& [name, item] : source) {
    const auto found = unpacked.find(name);
    ASSERT_NE(found, unpacked.end()) << name;
    EXPECT_EQ(found->second.directory, item.directory) << name;
    EXPECT_TRUE(found->second.content == item.content) << name;
    EXPECT_EQ(found->second.mode, item.mode) << name;
    EXPECT_EQ(found->second.mtime, item.mtime) << name;
  }
}

TEST_P(RoundTrip, RemovalTakesBackWhatWasUnpackedAndKeepsTheUsersFiles) {
  make_product(dir_ / "tree");
  const fs::path packed = pack(dir_ / "tree", GetParam());
  fs::create_directories(dir_ / "place/first");
  fs::create_directories(dir_ / "place/second");
  ASSERT_EQ(unpack(packed, dir_ / "place/first"), kSuccess);
  ASSERT_EQ(unpack(packed, dir_ / "place/second"), kSuccess);
  write_file(dir_ / "place/second/doc/notes-of-my-own.txt", "mine");

  fs::current_path(saved_cwd_);
  // A read-only file survives a removal, and LICENSE is unpacked read-only;
  // only root, to whom every file is writable, sees it go.
  const bool root = test::running_as_root();
  EXPECT_EQ(remove_later(packed, dir_ / "place/first"), kSuccess);
  EXPECT_EQ(fs::exists(dir_ / "place/first"), !root);
  EXPECT_TRUE(fs::exists(dir_ / "place"));

  EXPECT_EQ(remove_later(packed, dir_ / "place/second"), kSuccess);
  // Only the user's file and the directories that hold it are left.
  TreeSnapshot left = snapshot(dir_ / "place/second", false);
  std::vector<std::string> names;
  for (const auto& [name, item] : left) names.push_back(name);
  std::vector<std::string> expected = {"doc", "doc/notes-of-my-own.txt"};
  if (!root) expected.insert(expected.begin(), "LICENSE");
  EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(StorageMethods, RoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Stored" : "Compressed";
                         });

}  // namespace
}  // namespace kavel::testing
