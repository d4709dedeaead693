// The transfer buffer and finding the locator record: chunk-size fallback,
// the carry-over between chunks, the first occurrence winning, versions.
#include <gtest/gtest.h>

#include <cstring>

#include "container/container.h"
#include "support/scratch_dir.h"
#include "support/section_writer.h"

namespace kavel {
namespace {

using test::Bytes;

// A file of `size` bytes of filler with a locator record (magic and version)
// at each of `offsets`.
Bytes file_with_records(size_t size, std::initializer_list<size_t> offsets, int16_t version = 2) {
  Bytes bytes(size, 0x5A);
  for (size_t at : offsets) {
    std::memcpy(bytes.data() + at, format::kLocatorMagic, format::kLocatorMagicSize);
    format::put_u16(bytes.data() + at + format::locator::kVersion, uint16_t(version));
    format::put_u32(bytes.data() + at + format::locator::kRunStart, uint32_t(at));  // a mark to tell them apart
  }
  return bytes;
}

// An allocator that refuses every block above `limit` bytes and records the
// sizes asked for.
auto limited_allocator(size_t limit, std::vector<size_t>* asked) {
  return [limit, asked](size_t size) -> std::unique_ptr<uint8_t[]> {
    if (asked) asked->push_back(size);
    if (size > limit) return nullptr;
    return std::unique_ptr<uint8_t[]>(new uint8_t[size]);
  };
}

class LocatorTest : public ::testing::Test {
 protected:
  ResultCode open(const Bytes& bytes, Container& c) {
    test::write_file(path_, bytes);
    return open_packed_file(c, path_.c_str());
  }
  test::ScratchDir dir_;
  std::string path_ = dir_ / "packed";
};

TEST(TransferBuffer, StepsDownBy4096UntilABlockIsGiven) {
  Container c;
  std::vector<size_t> asked;
  c.allocate = limited_allocator(8192, &asked);
  EXPECT_EQ(alloc_transfer_buffer(c), kSuccess);
  EXPECT_EQ(c.chunk_size, 8192u);
  EXPECT_EQ(asked.front(), 61440u);
  EXPECT_EQ(asked.size(), 14u);  // 61,440 down to 8,192
  EXPECT_EQ(alloc_transfer_buffer(c), kSuccess);
  EXPECT_EQ(asked.size(), 14u) << "an existing buffer is kept";
}

TEST(TransferBuffer, FailsWhenNot4096BytesCanBeHad) {
  Container c;
  c.allocate = limited_allocator(4095, nullptr);
  EXPECT_EQ(alloc_transfer_buffer(c), kNoTransferBuffer);
  EXPECT_EQ(c.chunk_size, 0u);
  EXPECT_EQ(open_packed_file(c, "/nonexistent"), kNoTransferBuffer) << "the buffer comes before the file";
}

TEST_F(LocatorTest, FindsTheRecordAtTheStartOfTheFile) {
  Container c;
  ASSERT_EQ(open(file_with_records(1000, {0}), c), kSuccess);
  EXPECT_TRUE(c.locator_found);
  EXPECT_EQ(c.locator_offset, 0u);
}

TEST_F(LocatorTest, FirstOccurrenceWins) {
  Container c;
  ASSERT_EQ(open(file_with_records(10000, {100, 5000}), c), kSuccess);
  EXPECT_EQ(c.locator_offset, 100u);
  EXPECT_EQ(product_run_start(c), 100u);
}

// Records placed around every chunk border a scan meets, and at the very
// end of files whose lengths make the last read come up empty.
TEST_F(LocatorTest, FindsRecordsAcrossChunkBordersAndAtTheEnd) {
  const size_t C = format::kChunkSize;
  const size_t step = C - format::kLocatorSize;  // what each later read adds
  struct Case {
    size_t size, offset;
  } cases[] = {
      {200000, C - 72},            // whole in the first chunk, at its last position
      {200000, C - 71},            // straddles the first border
      {200000, C - 1},             // only its first byte in the first chunk
      {200000, C + 5000},          // beyond the first chunk
      {200000, C + step - 40},     // straddles the second border
      {C, C - 72},                 // the last 72 bytes of a one-chunk file
      {C + step, C + step - 72},   // the last 72 bytes, the file ending at a border
      {C + 2 * step, C + 2 * step - 72},
      {C + 100, C + 28},           // the last 72 bytes of a file ending mid-chunk
      {72, 0},                     // a file that is nothing but the record
  };
  for (const Case& k : cases) {
    Container c;
    ASSERT_EQ(open(file_with_records(k.size, {k.offset}), c), kSuccess) << k.size << " " << k.offset;
    EXPECT_EQ(c.locator_offset, k.offset) << k.size;
    EXPECT_EQ(product_run_start(c), k.offset) << "the record copy holds the record found";
  }
}

TEST_F(LocatorTest, SmallChunksFindTheRecordToo) {
  Container c;
  c.allocate = limited_allocator(8192, nullptr);
  ASSERT_EQ(open(file_with_records(50000, {8192 - 30, 30000}), c), kSuccess);
  EXPECT_EQ(c.locator_offset, 8192u - 30);
}

TEST_F(LocatorTest, ARecordCutOffByTheEndOfTheFileIsNoRecord) {
  Bytes bytes = file_with_records(1000, {0});
  Bytes cut(bytes.begin(), bytes.begin() + 71);  // the magic is there, 71 bytes of record
  Container c;
  EXPECT_EQ(open(cut, c), kNoLocatorRecord);
  EXPECT_FALSE(c.locator_found);
  Container empty;
  EXPECT_EQ(open(Bytes(), empty), kNoLocatorRecord);
  Container none;
  EXPECT_EQ(open(Bytes(300000, 0x21), none), kNoLocatorRecord);  // 0x21 is the magic's first byte
}

TEST_F(LocatorTest, VersionsAboveTwoAreRefusedOnce) {
  for (int16_t version : {int16_t(0), int16_t(1), int16_t(2), int16_t(-1)}) {
    Container c;
    EXPECT_EQ(open(file_with_records(500, {10}, version), c), kSuccess) << version;
  }
  Container c;
  EXPECT_EQ(open(file_with_records(500, {10}, 3), c), kVersionTooNew);
  EXPECT_TRUE(c.locator_found);
  // The record is not looked for again in this run, whatever the file holds now.
  test::write_file(path_, Bytes(100, 0));
  EXPECT_EQ(open_packed_file(c, path_.c_str()), kSuccess);
  EXPECT_EQ(c.locator_offset, 10u);
}

TEST_F(LocatorTest, AMissingFileCannotBeOpened) {
  Container c;
  EXPECT_EQ(open_packed_file(c, (dir_ / "missing").c_str()), kCannotOpenPackedFile);
  EXPECT_FALSE(c.packed_file.valid());
}

}  // namespace
}  // namespace kavel
