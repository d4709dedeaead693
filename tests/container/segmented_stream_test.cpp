// Decoding a large member stream in segments cut at our packer's flush
// points: the same bytes as inflate gives, a stream made without flush
// points or with the flush mark inside its stored data, and damage found as
// inflate finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "container/crc32.h"
#include "container/format.h"
#include "container/segmented_stream.h"
#include "pack/piece_deflater.h"
#include "platform/files.h"
#include "support/scratch_dir.h"
#include "support/section_writer.h"

namespace kavel {
namespace {

using test::Bytes;

constexpr size_t kSpacing = format::kFlushSpacing;

Bytes text(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes;
  bytes.reserve(size + 64);
  while (bytes.size() < size) {
    const std::string line = "record " + std::to_string(random() % 5000) + " of the catalog\n";
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  bytes.resize(size);
  return bytes;
}

// Incompressible bytes with the flush mark every `every` bytes: deflate
// keeps them in stored blocks, mark and all.
Bytes marked_noise(size_t size, size_t every) {
  std::mt19937 random(5);
  Bytes bytes(size);
  for (auto& b : bytes) b = uint8_t(random());
  for (size_t at = 0; at + 4 <= size; at += every) {
    bytes[at] = 0;
    bytes[at + 1] = 0;
    bytes[at + 2] = 0xFF;
    bytes[at + 3] = 0xFF;
  }
  return bytes;
}

// A member stream as our packer writes a large file: pieces of the spacing,
// each primed with the 32 KiB in front of it, all but the last ending in a
// sync flush.
Bytes flushed_stream(const Bytes& content, int level = 6) {
  pack::PieceDeflater deflater(level);
  Bytes stream(4);
  format::put_u32(stream.data(), uint32_t(content.size()));
  for (size_t at = 0; at < content.size(); at += kSpacing) {
    const size_t size = std::min(kSpacing, content.size() - at);
    const size_t dictionary = std::min<size_t>(at, pack::PieceDeflater::kDictionarySize);
    std::vector<uint8_t> piece;
    EXPECT_TRUE(deflater.compress(content.data() + at - dictionary, dictionary, content.data() + at, size,
                                  at + size == content.size(), piece));
    stream.insert(stream.end(), piece.begin(), piece.end());
  }
  uint8_t crc[4];
  format::put_u32(crc, crc32_update(kCrc32Initial, content.data(), content.size()));
  stream.insert(stream.end(), crc, crc + 4);
  return stream;
}

class SegmentedStreamTest : public ::testing::Test {
 protected:
  // Decodes `stream` placed behind some other bytes, as a member's data
  // lies in a packed file; true when it ended cleanly with `content`.
  bool decodes_to(const Bytes& stream, const Bytes& content, uint32_t* segments = nullptr,
                  std::optional<uint32_t> stored_size = std::nullopt) {
    Bytes file(777 + stream.size(), 0x42);
    std::copy(stream.begin(), stream.end(), file.begin() + 777);
    test::write_file(path_, file);
    UniqueFd fd = open_for_reading(path_.c_str());
    SegmentedStream s(fd.get(), 777, stored_size.value_or(uint32_t(stream.size())));
    EXPECT_TRUE(s.usable());
    Bytes out;
    std::vector<uint8_t> buffer(300000);
    long n;
    while ((n = s.read(buffer.data(), buffer.size())) > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    if (segments) *segments = s.segments();
    const bool ended = s.status() == kStreamEnded && s.close() == 0;
    if (ended) {
      EXPECT_EQ(s.crc(), crc32_update(kCrc32Initial, out.data(), out.size()));
    }
    return ended && out == content;
  }

  test::ScratchDir dir_;
  std::string path_ = dir_ / "packed";
};

TEST_F(SegmentedStreamTest, GivesTheBytesInflateGivesWhereverItCuts) {
  const Bytes catalog = text(5 * kSpacing + 12345, 1);
  const Bytes exact = text(3 * kSpacing, 2);
  const Bytes now_and_then = marked_noise(2 * kSpacing + 999, 300000);
  const Bytes everywhere = marked_noise(2 * kSpacing + 999, 1000);
  struct Case {
    const char* what;
    Bytes content;
    Bytes stream;
    uint32_t segments;  // decoded in one call each; the rest went to inflate
  } cases[] = {
      {"cut at every flush point", catalog, flushed_stream(catalog), 6},
      {"output a whole multiple of the spacing", exact, flushed_stream(exact), 3},
      {"made in one piece: inflate from the start", catalog, test::member_stream(catalog), 0},
      {"the mark now and then in stored data: cut only at flushes", now_and_then, flushed_stream(now_and_then, 1), 3},
      {"the mark all over stored data: inflate takes over", everywhere, flushed_stream(everywhere, 1), 0},
  };
  for (const Case& k : cases) {
    uint32_t segments = 0;
    EXPECT_TRUE(decodes_to(k.stream, k.content, &segments)) << k.what;
    EXPECT_EQ(segments, k.segments) << k.what;
  }
}

TEST_F(SegmentedStreamTest, DamageIsFoundWhereverItLies) {
  const Bytes content = text(3 * kSpacing + 500, 3);
  const Bytes good = flushed_stream(content);
  struct Case {
    const char* what;
    Bytes stream;
    std::optional<uint32_t> stored_size;
  } cases[] = {
      {"wrong trailer", [&] { Bytes b = good; b.back() ^= 1; return b; }(), {}},
      {"a byte changed in the first segment", [&] { Bytes b = good; b[1000] ^= 0x10; return b; }(), {}},
      {"a byte changed in the last segment", [&] { Bytes b = good; b[b.size() - 100] ^= 0x10; return b; }(), {}},
      {"announced size too large", [&] { Bytes b = good; format::put_u32(b.data(), uint32_t(content.size() + 1)); return b; }(), {}},
      {"announced size too small", [&] { Bytes b = good; format::put_u32(b.data(), uint32_t(content.size() - 1)); return b; }(), {}},
      {"stored size ends inside the data", good, uint32_t(good.size() / 2)},
      {"stored size ends inside the trailer", good, uint32_t(good.size() - 2)},
  };
  for (const Case& k : cases) EXPECT_FALSE(decodes_to(k.stream, content, nullptr, k.stored_size)) << k.what;
  EXPECT_TRUE(decodes_to(good, content)) << "the sound stream";
}

}  // namespace
}  // namespace kavel
