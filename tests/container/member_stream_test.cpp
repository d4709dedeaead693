// The member stream reader: decoding across refills, the input budget, the
// size and CRC-32 checks at the end, and streams cut short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "container/format.h"
#include "container/member_stream.h"
#include "platform/files.h"
#include "support/scratch_dir.h"
#include "support/section_writer.h"

namespace kavel {
namespace {

using test::Bytes;

// Seeded, so each run gets the same bytes. Random bytes do not compress, so the stream is about as
// large as the content.
Bytes noise(size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

class MemberStreamTest : public ::testing::Test {
 protected:
  // Writes `bytes` to a file behind `lead` bytes of something else, opens
  // it and opens a stream where the bytes begin.
  MemberStreamPtr open(const Bytes& bytes, uint32_t stored_size, uint32_t* expected) {
    // The stream starts 1000 bytes into the file, so the reader must use the offset it is given.
    Bytes file(lead, 0x5A);
    file.insert(file.end(), bytes.begin(), bytes.end());
    test::write_file(path_, file);
    fd_ = open_for_reading(path_.c_str());
    // stored_size is the input budget, and expected receives the size the stream announces.
    return member_stream_open(fd_.get(), lead, stored_size, expected);
  }
  // Reads the stream to its end in pieces of `piece` bytes.
  Bytes read_all(MemberStream* stream, size_t piece) {
    Bytes out, buffer(piece);
    long n;
    while ((n = member_stream_read(stream, buffer.data(), piece)) > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    last_read_ = n;
    return out;
  }
  // Where the stream has read to, counted from its start.
  int64_t position(const MemberStream* s) { return int64_t(member_stream_input_end(s)) - int64_t(lead); }

  static constexpr uint64_t lead = 1000;

  test::ScratchDir dir_;
  std::string path_ = dir_ / "stream";
  UniqueFd fd_;
  long last_read_ = 0;
};

TEST_F(MemberStreamTest, DecodesAStreamSpreadOverSeveralRefills) {
  const Bytes content = noise(70000);  // incompressible: the stream spans three refills
  const Bytes stream = test::member_stream(content);
  ASSERT_GT(stream.size(), 2u * format::kStreamInputBuffer);
  uint32_t expected = 0;
  MemberStreamPtr s = open(stream, uint32_t(stream.size()), &expected);
  ASSERT_TRUE(s);
  EXPECT_EQ(expected, 70000u);
  // After opening, the 4-byte size field at the stream's start has already been read.
  EXPECT_EQ(position(s.get()), 4);
  EXPECT_EQ(read_all(s.get(), 4096), content);
  EXPECT_EQ(last_read_, 0);
  EXPECT_EQ(member_stream_status(s.get()), kStreamEnded);
  EXPECT_EQ(lseek(fd_.get(), 0, SEEK_CUR), 0) << "the file position is left alone";
  EXPECT_EQ(position(s.get()), int64_t(stream.size())) << "no refill reads beyond the budget";
  ResultCode result = 0;
  // Closing a stream that ended well returns 0 and sets result to kSuccess.
  EXPECT_EQ(member_stream_close(std::move(s), &result), 0);
  EXPECT_EQ(result, kSuccess);
}

TEST_F(MemberStreamTest, AStoredSizeLargerThanTheStreamDoesNoHarm) {
  const std::string text(5000, 'k');
  Bytes stream = test::member_stream(text);
  // The 13 extra bytes of 0xEE lie within the budget but after the stream's end, and they never
  // reach the output.
  const uint32_t stored = uint32_t(stream.size() + 13);
  stream.resize(stream.size() + 13, 0xEE);
  uint32_t expected = 0;
  MemberStreamPtr s = open(stream, stored, &expected);
  EXPECT_EQ(read_all(s.get(), 1000), Bytes(text.begin(), text.end()));
  EXPECT_EQ(member_stream_status(s.get()), kStreamEnded);
}

TEST_F(MemberStreamTest, AWrongTrailerFailsTheReadThatMeetsTheEnd) {
  Bytes stream = test::member_stream(std::string(3000, 'q'));
  // Flipping the last byte damages the trailer that holds the check values, while the compressed
  // data before it still decodes.
  stream.back() ^= 0xFF;
  uint32_t expected = 0;
  MemberStreamPtr s = open(stream, uint32_t(stream.size()), &expected);
  uint8_t buffer[8192];
  EXPECT_EQ(member_stream_read(s.get(), buffer, sizeof buffer), 3000) << "the bytes produced still come";
  EXPECT_EQ(member_stream_status(s.get()), kStreamDataError);
  EXPECT_EQ(member_stream_read(s.get(), buffer, sizeof buffer), -1);
  ResultCode result = 0;
  // Close reports the stream's failure as its return value, while result stays kSuccess.
  EXPECT_EQ(member_stream_close(std::move(s), &result), kStreamDataError);
  EXPECT_EQ(result, kSuccess);
}

TEST_F(MemberStreamTest, AnAnnouncedSizeThatDiffersFails) {
  Bytes stream = test::member_stream(std::string(3000, 'q'));
  // The size field now announces 3001 bytes, but the data holds 3000, so the check at the end
  // fails.
  format::put_u32(stream.data(), 3001);
  uint32_t expected = 0;
  MemberStreamPtr s = open(stream, uint32_t(stream.size()), &expected);
  EXPECT_EQ(expected, 3001u);
  read_all(s.get(), 8192);
  EXPECT_EQ(member_stream_status(s.get()), kStreamDataError);
}

TEST_F(MemberStreamTest, AStreamCutOffByTheEndOfTheFileStopsWithoutProgress) {
  const Bytes content = noise(20000, 2);
  Bytes stream = test::member_stream(content);
  const uint32_t stored = uint32_t(stream.size());
  // The file holds half the stream, while the budget still allows all of it, so the reader runs
  // out of file before the budget.
  stream.resize(stream.size() / 2);
  uint32_t expected = 0;
  MemberStreamPtr s = open(stream, stored, &expected);
  Bytes got = read_all(s.get(), 4096);
  EXPECT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), content.size());
  // The cut ends reading with 0, not -1; the status alone tells it apart from a normal end.
  EXPECT_EQ(last_read_, 0);
  EXPECT_EQ(member_stream_status(s.get()), kStreamNoProgress);
  ResultCode result = 0;
  EXPECT_EQ(member_stream_close(std::move(s), &result), kStreamNoProgress);
}

TEST_F(MemberStreamTest, TheBudgetEndsAStreamWhoseStoredSizeIsTooSmall) {
  Bytes stream = test::member_stream(noise(20000, 3));
  stream.resize(stream.size() + 100, 0);
  uint32_t expected = 0;
  // The budget is half the stream, with 100 zero bytes after it in the file, so the budget runs
  // out before the stream ends.
  MemberStreamPtr s = open(stream, uint32_t(stream.size() - 100) / 2, &expected);
  read_all(s.get(), 4096);
  EXPECT_EQ(member_stream_status(s.get()), kStreamNoProgress);
}

TEST_F(MemberStreamTest, ReadingNothingChangesNothingAndClosingEarlyIsClean) {
  const Bytes stream = test::member_stream(std::string(10000, 'z'));
  uint32_t expected = 0;
  MemberStreamPtr s = open(stream, uint32_t(stream.size()), &expected);
  uint8_t buffer[100];
  // A zero-length read returns 0 and leaves the status in progress.
  EXPECT_EQ(member_stream_read(s.get(), buffer, 0), 0);
  EXPECT_EQ(member_stream_status(s.get()), kStreamInProgress);
  EXPECT_EQ(member_stream_read(s.get(), buffer, 100), 100);
  ResultCode result = 0;
  // Closing before the end is not a failure.
  EXPECT_EQ(member_stream_close(std::move(s), &result), 0);
  EXPECT_EQ(result, kSuccess);
  // A null stream gives kStreamNoStream both to read and to close.
  EXPECT_EQ(member_stream_read(nullptr, buffer, 100), kStreamNoStream);
  EXPECT_EQ(member_stream_close(nullptr, &result), kStreamNoStream);
}

TEST_F(MemberStreamTest, ASizeFieldCutOffAnnouncesNothing) {
  uint32_t expected = 99;
  // Only 2 bytes of the 4-byte size field exist. The stream still opens and expected is set to 0,
  // overwriting the 99.
  MemberStreamPtr s = open(Bytes{1, 2}, 100, &expected);
  ASSERT_TRUE(s);
  EXPECT_EQ(expected, 0u);
}

TEST_F(MemberStreamTest, BadDeflateDataFails) {
  Bytes stream(40, 0xFF);  // 0xFF... is no valid block type sequence
  // Announces 10 bytes so that the failure comes from decoding, not from a missing size.
  format::put_u32(stream.data(), 10);
  uint32_t expected = 0;
  MemberStreamPtr s = open(stream, 40, &expected);
  uint8_t buffer[100];
  // The first read produces nothing and fails the stream with a data error.
  EXPECT_EQ(member_stream_read(s.get(), buffer, 100), 0);
  EXPECT_EQ(member_stream_status(s.get()), kStreamDataError);
}

}  // namespace
}  // namespace kavel
