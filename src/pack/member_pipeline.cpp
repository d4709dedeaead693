// Parallel reading and compression of the product's files (see member_pipeline.h).
#include "pack/member_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "container/crc32.h"
#include "pack/piece_deflater.h"

namespace kavel::pack {

namespace {

// Enough finished pieces to keep every worker busy while the writer catches
// up, few enough that memory stays at a few MiB per core. Beyond 16 cores
// the writer, not the compression, sets the pace, so more threads would
// only cost memory.
constexpr size_t kPiecesPerThread = 2;
// These size the slot window: with 4 threads it is 2 × 4 + 2 = 10 slots.
constexpr size_t kSparePieces = 2;
constexpr unsigned kMaxThreads = 16;

// Owns one descriptor and closes it on destruction when it is non-negative; copying is deleted, so
// it is closed only once.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Device, inode, size and modification time down to the nanosecond must all equal what was
// recorded, or the file counts as changed.
bool same_file(const struct stat& now, const SourceEntry& entry) {
  return now.st_dev == entry.device && now.st_ino == entry.inode &&
         uint64_t(now.st_size) == entry.size && now.st_mtim.tv_sec == entry.mtime.tv_sec &&
         now.st_mtim.tv_nsec == entry.mtime.tv_nsec;
}

}  // namespace

// Opens the file anew on each call, checks that it is still the recorded file, and fills `out`
// with exactly `size` bytes from `offset`; on failure `error` holds the message.
bool read_source_bytes(const SourceEntry& entry, bool follow_links, uint64_t offset,
                       size_t size, uint8_t* out, std::string& error) {
  // Without follow_links, O_NOFOLLOW makes the open fail when the last path component is a
  // symbolic link.
  const int flags = O_RDONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  FileDescriptor file(open(entry.path.c_str(), flags));
  if (file.get() < 0) {
    error = entry.path + (errno == ENOENT ? ": vanished while packing"
                                          : std::string(": cannot be read: ") + std::strerror(errno));
    return false;
  }
  struct stat now {};
  // The check runs on the opened descriptor, so the bytes read come from the file that was
  // compared.
  if (fstat(file.get(), &now) != 0 || !same_file(now, entry)) {
    error = entry.path + ": changed while packing";
    return false;
  }
  size_t done = 0;
  while (done < size) {
    // pread uses an absolute offset, not a shared file position; partial reads loop, and EINTR is
    // retried.
    const ssize_t got = pread(file.get(), out + done, size - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = entry.path + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    // End of file before `size` bytes means the file shrank after it was recorded.
    if (got == 0) {
      error = entry.path + ": changed while packing (it got shorter)";
      return false;
    }
    done += size_t(got);
  }
  return true;
}

// Each job keeps a pointer into `entries`, so that vector must outlive the pipeline. Example: a
// file of 2.5 × kPieceSize bytes gives three jobs, the last half a piece long and marked last.
MemberPipeline::MemberPipeline(const std::vector<SourceEntry>& entries, int level,
                               bool follow_links, unsigned threads)
    : level_(level), follow_links_(follow_links) {
  for (const SourceEntry& entry : entries) {
    if (entry.is_directory) continue;
    const uint64_t pieces = piece_count(entry.size);
    for (uint64_t i = 0; i < pieces; ++i) {
      const uint64_t offset = i * kPieceSize;
      const uint32_t length = uint32_t(std::min<uint64_t>(kPieceSize, entry.size - offset));
      jobs_.push_back(Job{&entry, offset, length, i + 1 == pieces, pieces == 1});
    }
  }
  // Zero threads become one; more than 16 become 16.
  threads = std::clamp(threads, 1u, kMaxThreads);
  window_ = kPiecesPerThread * threads + kSparePieces;
  slots_.resize(window_);
  // The workers start at once, so the jobs and slots must be filled before this line.
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

MemberPipeline::~MemberPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// Pieces come back strictly in job order. It must be called at most once per job: past the last
// job no worker fills the slot, and this waits forever.
PieceResult MemberPipeline::next_piece() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<PieceResult>& slot = slots_[taken_ % window_];
  piece_ready_.wait(lock, [&] { return slot.has_value(); });
  PieceResult piece = std::move(*slot);
  slot.reset();
  ++taken_;
  lock.unlock();
  // Freeing a slot lets a waiting worker start the job that will reuse it.
  work_ready_.notify_all();
  return piece;
}

// Each worker owns its deflater; level 0 stores pieces uncompressed.
void MemberPipeline::work() {
  std::optional<PieceDeflater> deflater;
  if (level_ > 0) deflater.emplace(level_);
  for (;;) {
    size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A job may start only while its slot is free. Example: with a window of 10 and 3 pieces
      // taken, jobs up to index 12 may run.
      work_ready_.wait(lock, [&] {
        return stopping_ || next_job_ >= jobs_.size() || next_job_ < taken_ + window_;
      });
      if (stopping_ || next_job_ >= jobs_.size()) return;
      index = next_job_++;
    }
    // Reading and compressing run outside the lock.
    PieceResult piece = run_job(jobs_[index], deflater ? &*deflater : nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[index % window_] = std::move(piece);
    }
    piece_ready_.notify_all();
  }
}

PieceResult MemberPipeline::run_job(const Job& job, PieceDeflater* deflater) const {
  PieceResult piece;
  piece.length = job.length;
  // The bytes in front of the piece prime the compressor, so that the pieces
  // compress almost as well as the file would in one go.
  const size_t lead = deflater ? size_t(std::min<uint64_t>(job.offset, PieceDeflater::kDictionarySize)) : 0;
  std::vector<uint8_t> bytes(lead + job.length);
  if (!read_source_bytes(*job.entry, follow_links_, job.offset - lead, bytes.size(), bytes.data(),
                         piece.error)) {
    piece.ok = false;
    return piece;
  }
  const uint8_t* own = bytes.data() + lead;
  // The CRC covers only the piece's own bytes, not the lead.
  piece.crc = crc32_update(kCrc32Initial, own, job.length);
  if (deflater == nullptr) {
    piece.data = std::move(bytes);
    return piece;
  }
  if (!deflater->compress(bytes.data(), lead, own, job.length, job.last, piece.data)) {
    piece.ok = false;
    piece.error = job.entry->path + ": cannot be compressed (out of memory)";
    return piece;
  }
  // A single-piece member also keeps its raw bytes beside the compressed data.
  if (job.whole) piece.raw = std::move(bytes);
  return piece;
}

}  // namespace kavel::pack
