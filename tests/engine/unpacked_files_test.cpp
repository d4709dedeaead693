// The record of unpacked files: every name and identity comes back as it
// went in, in order, however many files and however long their names, and
// the early entries stay intact while later ones are added.
#include <gtest/gtest.h>

#include <string>

#include "engine/unpacked_files.h"

namespace kavel {
namespace {

std::string name_of(size_t index) {
  // Every seventh name is longer than a block of the record, so that
  // blocks of both kinds follow one another.
  if (index % 7 == 3) return std::string(70000, char('a' + index % 26)) + std::to_string(index);
  return ".\\dir-" + std::to_string(index % 13) + "\\file-" + std::to_string(index) + ".txt";
}

TEST(UnpackedFilesTest, GivesBackEveryFileAsAdded) {
  UnpackedFiles files;
  EXPECT_EQ(files.size(), 0u);
  constexpr size_t kCount = 5000;
  for (size_t i = 0; i < kCount; ++i) {
    const FileIdentity identity{i * 1000, time_t(1700000000 + i), uint32_t(i * 2654435761u), i % 2 == 0};
    files.add(name_of(i), identity, i % 5 == 0 ? ".kavel-replaced-1-" + std::to_string(i) : std::string());
  }
  ASSERT_EQ(files.size(), kCount);
  for (size_t i = 0; i < kCount; ++i) {
    const UnpackedFile file = files[i];
    ASSERT_EQ(file.stored_name, name_of(i)) << i;
    EXPECT_EQ(file.kept_aside, i % 5 == 0 ? ".kavel-replaced-1-" + std::to_string(i) : std::string()) << i;
    EXPECT_EQ(file.identity.size, i * 1000) << i;
    EXPECT_EQ(file.identity.modified, time_t(1700000000 + i)) << i;
    EXPECT_EQ(file.identity.crc, uint32_t(i * 2654435761u)) << i;
    EXPECT_EQ(file.identity.check_crc, i % 2 == 0) << i;
  }
}

}  // namespace
}  // namespace kavel
