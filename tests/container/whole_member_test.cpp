// Decoding a member held whole: the same checks as the streaming reader
// (announced size, CRC-32 trailer, the end of the deflate data inside the
// stored bytes), with spare stored bytes behind the trailer allowed.
#include <gtest/gtest.h>

#include <random>

#include "container/format.h"
#include "container/whole_member.h"
#include "support/section_writer.h"

namespace kavel {
namespace {

using test::Bytes;

// Seven letters from a fixed seed: the same text on every run, and it compresses.
std::string noise(size_t size) {
  std::mt19937 random(3);
  std::string text(size, 0);
  for (char& c : text) c = char('a' + random() % 7);
  return text;
}

// The cases treat a stream as a 4-byte size field, then deflate data, then a 4-byte CRC. Decoding
// succeeds only when the field, the announced size and the inflated length agree and the CRC
// matches. Bytes after the trailer are allowed, but a cut, or 7 bytes too few for field and
// trailer, are not.
TEST(WholeMemberTest, DecodesOnlyAStreamThatPassesEveryCheck) {
  const std::string content = noise(20000);
  const Bytes good = test::member_stream(content);
  struct Case {
    const char* what;
    Bytes stream;
    uint32_t announced;
    bool ok;
  } cases[] = {
      {"a sound stream", good, 20000, true},
      {"spare bytes behind the trailer", [&] { Bytes b = good; b.resize(b.size() + 9, 0xAB); return b; }(), 20000, true},
      {"wrong trailer", [&] { Bytes b = good; b.back() ^= 1; return b; }(), 20000, false},
      {"size field differs from the announced size", [&] { Bytes b = good; format::put_u32(b.data(), 19999); return b; }(),
       20000, false},
      {"more data than announced", [&] { Bytes b = good; format::put_u32(b.data(), 19999); return b; }(), 19999, false},
      {"less data than announced", [&] { Bytes b = good; format::put_u32(b.data(), 20001); return b; }(), 20001, false},
      {"trailer cut off", [&] { Bytes b = good; b.resize(b.size() - 2); return b; }(), 20000, false},
      {"deflate data cut off", [&] { Bytes b = good; b.resize(b.size() / 2); return b; }(), 20000, false},
      {"bad deflate data", [] { Bytes b(40, 0xFF); format::put_u32(b.data(), 10); return b; }(), 10, false},
      {"too short to hold size and trailer", Bytes{10, 0, 0, 0, 1, 2, 3}, 10, false},
  };
  WholeMemberDecoder decoder;
  for (const Case& k : cases) {
    // out is sized to the announced length, which is the room decode is given.
    std::vector<uint8_t> out(k.announced);
    uint32_t crc = 0;
    EXPECT_EQ(decoder.decode(k.stream.data(), k.stream.size(), out.data(), k.announced, &crc), k.ok) << k.what;
    if (k.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), content) << k.what;
      EXPECT_EQ(crc, format::get_u32(good.data() + good.size() - 4)) << k.what;
    }
  }
}

// Either argument above kWholeMemberLimit gives false, as does an announced size of 0. Both at the
// limit gives true.
TEST(WholeMemberTest, TheBoundKeepsLargeMembersStreaming) {
  EXPECT_TRUE(decoded_whole(kWholeMemberLimit, kWholeMemberLimit));
  EXPECT_FALSE(decoded_whole(kWholeMemberLimit + 1, 100));
  EXPECT_FALSE(decoded_whole(100, kWholeMemberLimit + 1));
  EXPECT_FALSE(decoded_whole(100, 0)) << "an announced size of 0 is damage the streaming path reports";
}

}  // namespace
}  // namespace kavel
