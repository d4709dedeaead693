// The stub's locator slot must be the first occurrence of the locator magic
// in the kavel executable and lie inside the first chunk a reader scans.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "container/format.h"

namespace {

std::string read_whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LocatorSlot, IsFirstMagicAndInFirstChunk) {
  std::string image = read_whole(KAVEL_BIN);
  ASSERT_FALSE(image.empty());
  size_t first = image.find(kavel::format::kLocatorMagic, 0, kavel::format::kLocatorMagicSize);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LE(first + kavel::format::kLocatorSize, kavel::format::kChunkSize);
  // The untouched slot describes an empty product of the current version.
  const auto* record = reinterpret_cast<const uint8_t*>(image.data() + first);
  EXPECT_EQ(kavel::format::get_i16(record + kavel::format::locator::kVersion), 2);
  EXPECT_EQ(kavel::format::get_u16(record + kavel::format::locator::kRunCount), 0);
}

}  // namespace
