// Reads and compresses the product's files on every core while the packer
// writes them out in order. Each file is cut into pieces of one MiB (the
// member stays one deflate stream, see piece_deflater.h); worker threads take
// pieces in order, and at most a small window of finished pieces waits for
// the writer, so memory stays bounded however large the tree or its files.
// The bytes produced do not depend on the number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "container/format.h"
#include "pack/source_tree.h"

namespace kavel::pack {

// One piece of a file, ready to be written.
struct PieceResult {
  bool ok = true;
  std::string error;          // a full sentence naming the file, when !ok
  std::vector<uint8_t> data;  // deflate data, or the file's bytes when storing
  std::vector<uint8_t> raw;   // the file's bytes too, for a one-piece file that is compressed
  uint32_t crc = 0;           // CRC-32 of this piece's bytes
  uint32_t length = 0;        // bytes of the file this piece covers
};

class MemberPipeline {
 public:
  // The flush spacing readers may cut a stream at.
  static constexpr uint32_t kPieceSize = format::kFlushSpacing;

  // Starts `threads` workers over the files among `entries`, which must
  // outlive the pipeline. `level` 0 stores (pieces are the file's bytes),
  // 1 to 9 compresses. With `follow_links` a file may be reached through a
  // symbolic link.
  MemberPipeline(const std::vector<SourceEntry>& entries, int level, bool follow_links,
                 unsigned threads);
  // Stops the workers, whether or not every piece was taken.
  ~MemberPipeline();
  MemberPipeline(const MemberPipeline&) = delete;
  MemberPipeline& operator=(const MemberPipeline&) = delete;

  // How many pieces a file of `size` bytes is cut into (0 for an empty file).
  static uint64_t piece_count(uint64_t size) { return (size + kPieceSize - 1) / kPieceSize; }

  // The next piece in packing order: the pieces of the first non-empty file,
  // then those of the next, and so on. Blocks until it is ready.
  PieceResult next_piece();

 private:
  struct Job {
    const SourceEntry* entry;
    uint64_t offset;
    uint32_t length;
    bool last;   // the file's last piece
    bool whole;  // the file's only piece
  };

  void work();
  PieceResult run_job(const Job& job, class PieceDeflater* deflater) const;

  std::vector<Job> jobs_;
  int level_;
  bool follow_links_;
  size_t window_;

  std::mutex mutex_;
  std::condition_variable work_ready_;   // a job may be started, or stop
  std::condition_variable piece_ready_;  // a slot was filled
  std::vector<std::optional<PieceResult>> slots_;  // job j waits in slot j % window_
  size_t next_job_ = 0;
  size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Reads exactly `size` bytes at `offset` of the file `entry` names, after
// checking that it is still the file that was scanned. Returns false with a
// sentence in `error` when it vanished, cannot be read or changed.
bool read_source_bytes(const SourceEntry& entry, bool follow_links, uint64_t offset,
                       size_t size, uint8_t* out, std::string& error);

}  // namespace kavel::pack
