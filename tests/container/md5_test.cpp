// MD5 against the test suite of RFC 1321 and against itself fed in pieces.
#include "container/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavel {
namespace {

// Hashes in a single update and gives lowercase hex, two digits per byte.
std::string hex_digest(const void* data, size_t size) {
  Md5 md5;
  md5.update(data, size);
  uint8_t digest[Md5::kDigestSize];
  md5.finish(digest);
  std::string hex;
  char two[3];
  for (uint8_t b : digest) {
    // Three bytes hold the two digits and the terminating NUL.
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

std::string hex_digest(const std::string& text) { return hex_digest(text.data(), text.size()); }

TEST(Md5, MatchesTheReferenceSuite) {
  EXPECT_EQ(hex_digest(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex_digest("a"), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(hex_digest("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(hex_digest("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(hex_digest("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b");
  EXPECT_EQ(hex_digest("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
            "d174ab98d277d9f5a5611c2c9f419d9f");
  EXPECT_EQ(hex_digest("1234567890123456789012345678901234567890"
                       "1234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
}

// MD5 padding adds a 0x80 byte and an 8-byte length. So 55 + 1 + 8 fills one 64-byte block
// exactly, 56 bytes spill into a second block, and 64 bytes put all the padding in a block of its
// own.
TEST(Md5, PaddingBoundaries) {
  // 55, 56 and 64 bytes put the length into the same or the next block.
  EXPECT_EQ(hex_digest(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(hex_digest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(hex_digest(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Md5, PiecesGiveTheSameDigestAsOneUpdate) {
  std::vector<uint8_t> data(100000);
  // Adding i >> 8 keeps the bytes from repeating every 256 positions.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + (i >> 8));
  const std::string whole = hex_digest(data.data(), data.size());
  // The sizes 63, 64 and 65 fall on either side of the 64-byte block size. 61441 leaves a last
  // piece of 38559 bytes.
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 4096u, 61441u}) {
    Md5 md5;
    for (size_t at = 0; at < data.size(); at += piece)
      md5.update(data.data() + at, std::min(piece, data.size() - at));
    uint8_t digest[Md5::kDigestSize];
    md5.finish(digest);
    std::string hex;
    char two[3];
    for (uint8_t b : digest) {
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    EXPECT_EQ(hex, whole) << "piece " << piece;
  }
}

}  // namespace
}  // namespace kavel
