// Validation: the digest over the whole file with its own field as zeros,
// per-chunk progress and its odd total, and what a second call does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

#include "container/md5.h"
#include "container/validation.h"
#include "support/scratch_dir.h"
#include "support/section_writer.h"

namespace kavel {
namespace {

using test::Bytes;

// open() writes the bytes, records every (done, total) progress pair in calls_ and opens the file
// into the Container. packed() builds one 300-byte stored member followed by a trailer of 0x33
// bytes.
class ValidationTest : public ::testing::Test {
 protected:
  // Opens `bytes` as the packed file in `c`, counting progress calls.
  void open(const Bytes& bytes, Container& c) {
    test::write_file(path_, bytes);
    c.progress_callback = [this](int64_t done, int64_t total) { calls_.emplace_back(done, total); };
    // An ASSERT inside a helper returns only from open(); the calling test goes on running after a
    // failed open.
    ASSERT_EQ(open_packed_file(c, path_.c_str()), kSuccess);
  }
  Bytes packed(size_t trailer = 5000) {
    test::SectionWriter w;
    w.add_member(test::stored_member(".\\A.TXT", Bytes(300, 'a')));
    w.trailer = Bytes(trailer, 0x33);
    return w.build();
  }
  test::ScratchDir dir_;
  std::string path_ = dir_ / "packed";
  std::vector<std::pair<int64_t, int64_t>> calls_;
};

TEST_F(ValidationTest, AnIntactFileValidates) {
  Container c;
  open(packed(), c);
  EXPECT_EQ(validate_packed_file(c), kSuccess);
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(ValidationTest, AnyChangedByteIsCorruption) {
  const Bytes good = packed();
  const size_t digest_at = 64 + format::locator::kDigest;
  for (size_t at : {size_t(0), size_t(64 + 40), digest_at - 1, digest_at, digest_at + 15, digest_at + 16,
                    good.size() - 1}) {
    Bytes bad = good;
    bad[at] ^= 0x01;
    Container c;
    open(bad, c);
    EXPECT_EQ(validate_packed_file(c), kCorrupted) << "byte " << at;
    // locator_digest returns the stored field, even a flipped one, after a failed validation.
    EXPECT_EQ(std::memcmp(locator_digest(c), bad.data() + digest_at, 16), 0) << "the stored digest comes back";
    EXPECT_EQ(validate_packed_file(c), kCorrupted) << "a failed digest is not remembered as validated";
  }
}

TEST_F(ValidationTest, AZeroDigestPassesWithoutReading) {
  test::SectionWriter w;
  w.zero_digest = true;
  w.add_member(test::stored_member(".\\X", Bytes(10, 'x')));
  Container c;
  open(w.build(), c);
  EXPECT_EQ(validate_packed_file(c), kSuccess);
  EXPECT_TRUE(calls_.empty());
}

// A successful result is remembered: the second call makes no progress calls, so it reads no
// chunks.
TEST_F(ValidationTest, ASecondValidationReadsNothing) {
  Container c;
  open(packed(), c);
  ASSERT_EQ(validate_packed_file(c), kSuccess);
  const size_t first = calls_.size();
  EXPECT_EQ(validate_packed_file(c), kSuccess);
  EXPECT_EQ(calls_.size(), first);
}

// chunk_size is set after open and before validation. With 4096-byte chunks the field is split 8
// bytes and 8 bytes across the first chunk border, and success shows both halves are treated as
// zeros.
TEST_F(ValidationTest, TheDigestFieldCountsAsZerosAcrossAChunkBorder) {
  test::SectionWriter w;
  w.stub = Bytes(4096 - 16 - 8, 'S');  // the digest field runs from 4,088 to 4,103
  w.trailer = Bytes(20000, 1);
  w.add_member(test::stored_member(".\\X", Bytes(10, 'x')));
  Container c;
  open(w.build(), c);
  c.chunk_size = 4096;
  EXPECT_EQ(validate_packed_file(c), kSuccess);
  EXPECT_GT(calls_.size(), 5u);
}

// With 61440-byte chunks a 1,000,000-byte file takes 16 full chunks (983,040) plus 16,960, which
// is 17 calls. The total is 1,000,000 − 4 × 61,440 = 754,240. At 200,000 bytes the total is
// −45,760 over 4 calls; at 122,880 bytes it is 0.
TEST_F(ValidationTest, ProgressIsReportedPerChunkAgainstTheShortenedTotal) {
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\X", Bytes(10, 'x')));
  Bytes bytes = w.build();
  bytes.resize(1000000, 7);  // the digest no longer matches; only the progress counts here
  Container c;
  open(bytes, c);
  EXPECT_EQ(validate_packed_file(c), kCorrupted);
  ASSERT_EQ(calls_.size(), 17u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(calls_[i], std::make_pair(int64_t(61440 * (i + 1)), int64_t(754240)));
  EXPECT_EQ(calls_[16], std::make_pair(int64_t(1000000), int64_t(754240)));

  calls_.clear();
  bytes.resize(200000);
  Container small;
  open(bytes, small);
  validate_packed_file(small);
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[0].second, -45760);

  calls_.clear();
  bytes.resize(2 * 61440);
  Container exact;
  open(bytes, exact);
  validate_packed_file(exact);
  EXPECT_EQ(calls_.back(), std::make_pair(int64_t(2 * 61440), int64_t(0)));
}

// A packed file past 2 GiB (sparse here) counts its progress in 64 bits:
// the total stays positive and the first chunk is the start of the bar.
TEST_F(ValidationTest, ProgressPast2GiBStaysPositiveAndCountsUp) {
  test::SectionWriter w;
  w.add_member(test::stored_member(".\\X", Bytes(10, 'x')));
  test::write_file(path_, w.build());
  // 2,204,009,260 is past 2^31. truncate extends the file sparsely, so the digest fails but every
  // chunk is still read and counted.
  const uint64_t size = 2'204'009'260;
  ASSERT_EQ(::truncate(path_.c_str(), off_t(size)), 0);
  Container c;
  int64_t first_done = 0, first_total = 0, last_done = 0, calls = 0;
  bool counted_up = true;
  c.progress_callback = [&](int64_t done, int64_t total) {
    if (calls++ == 0) {
      first_done = done;
      first_total = total;
    }
    counted_up = counted_up && done > last_done;
    last_done = done;
  };
  ASSERT_EQ(open_packed_file(c, path_.c_str()), kSuccess);
  EXPECT_EQ(validate_packed_file(c), kCorrupted);
  EXPECT_EQ(first_done, 61440);
  EXPECT_EQ(first_total, int64_t(size) - 4 * 61440);
  EXPECT_TRUE(counted_up);
  EXPECT_EQ(last_done, int64_t(size));
}

TEST_F(ValidationTest, DigestMatchesAPlainMd5WithTheFieldZeroed) {
  Bytes bytes = packed(100000);
  Container c;
  open(bytes, c);
  uint8_t digest[16];
  // The file descriptor and the field offset are passed explicitly. The result must equal a plain
  // MD5 of the same bytes with those 16 bytes zeroed.
  digest_packed_file(c, digest, c.packed_file.get(), 64 + 16);
  std::memset(bytes.data() + 64 + 16, 0, 16);
  Md5 md5;
  md5.update(bytes.data(), bytes.size());
  uint8_t expected[16];
  md5.finish(expected);
  EXPECT_EQ(std::memcmp(digest, expected, 16), 0);
}

}  // namespace
}  // namespace kavel
