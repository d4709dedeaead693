// Decoding members ahead of the walk. See member_decoders.h.
#include "engine/member_decoders.h"

#include <algorithm>
#include <system_error>

#include "container/crc32.h"
#include "container/format.h"
#include "container/member_stream.h"
#include "container/segmented_stream.h"
#include "container/whole_member.h"
#include "engine/member_entry.h"
#include "platform/files.h"

namespace kavel {

struct DecodeJob {
  bool streamed = false;
  uint8_t method = format::kStored;
  uint64_t offset = 0;
  uint32_t stored_size = 0;
  uint32_t announced = 0;
  uint8_t* memory = nullptr;  // the arena's: the stored bytes, then a compressed member's output

  // Under the mutex from here on.
  bool started = false;
  bool finished = false;
  bool abandoned = false;  // released while it still ran
  struct Piece {
    const uint8_t* data;
    size_t size;
    bool stream_buffer;
  };
  std::deque<Piece> pieces;  // given out, not yet written
  DecodeEnd end;
};

namespace {

constexpr unsigned kMostDecoders = 8;

}  // namespace

MemberDecoders::MemberDecoders(int packed_file, unsigned threads)
    : packed_file_(packed_file), arena_(kArenaSize), walk_decoder_(std::make_unique<WholeMemberDecoder>()) {
  threads = std::clamp(threads, 1u, kMostDecoders);
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // as many as the system gives; none leaves the walk its own decoding
    }
  }
}

MemberDecoders::~MemberDecoders() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  job_wake_.notify_all();
  buffer_wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

unsigned MemberDecoders::per_core() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

MemberDecoders::Submission MemberDecoders::submit(const MemberEntry& entry, DecodeJob** job) {
  *job = nullptr;
  if (threads_.empty() || entry.stored_size == 0) return Submission::kLeft;
  if (entry.method != format::kStored && entry.method != format::kDeflated) return Submission::kLeft;
  auto made = std::make_unique<DecodeJob>();
  made->method = entry.method;
  made->offset = entry.data_offset;
  made->stored_size = entry.stored_size;
  made->announced = entry.announced;
  const bool compressed = entry.method == format::kDeflated;
  made->streamed = compressed ? !decoded_whole(entry.stored_size, entry.announced)
                              : entry.stored_size > kWholeMemberLimit;
  std::lock_guard<std::mutex> lock(mutex_);
  if (made->streamed) {
    if (streaming_) return Submission::kNoRoom;
    if (!stream_buffers_) {
      stream_buffers_.reset(new uint8_t[kStreamPiece * kStreamPieces]);
      for (size_t i = 0; i < kStreamPieces; ++i) free_stream_buffers_.push_back(stream_buffers_.get() + i * kStreamPiece);
    }
    streaming_ = true;
  } else {
    const size_t size = size_t(entry.stored_size) + (compressed ? entry.announced : 0);
    made->memory = arena_.allocate(size);
    if (!made->memory) return Submission::kNoRoom;
  }
  *job = made.get();
  waiting_.push_back(made.get());
  jobs_.push_back(std::move(made));
  job_wake_.notify_one();
  return Submission::kTaken;
}

DecodedPiece MemberDecoders::next_piece(DecodeJob* job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!job->started && !job->streamed) {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), job));
    job->started = true;
    lock.unlock();
    decode_whole(*job, *walk_decoder_);
    lock.lock();
    job->finished = true;
  }
  walk_wake_.wait(lock, [job] { return !job->pieces.empty() || job->finished; });
  if (job->pieces.empty()) return DecodedPiece{nullptr, 0, true};
  return DecodedPiece{job->pieces.front().data, job->pieces.front().size, false};
}

void MemberDecoders::piece_done(DecodeJob* job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (job->pieces.empty()) return;
  if (job->pieces.front().stream_buffer) {
    free_stream_buffers_.push_back(const_cast<uint8_t*>(job->pieces.front().data));
    buffer_wake_.notify_all();
  }
  job->pieces.pop_front();
}

DecodeEnd MemberDecoders::end_of(DecodeJob* job) {
  std::unique_lock<std::mutex> lock(mutex_);
  walk_wake_.wait(lock, [job] { return job->finished; });
  return job->end;
}

void MemberDecoders::release(DecodeJob* job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!job->started) {
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), job));
  } else {
    job->abandoned = true;
    buffer_wake_.notify_all();
    walk_wake_.wait(lock, [job] { return job->finished; });
  }
  for (const DecodeJob::Piece& piece : job->pieces) {
    if (piece.stream_buffer) free_stream_buffers_.push_back(const_cast<uint8_t*>(piece.data));
  }
  if (job->streamed) {
    streaming_ = false;
  } else {
    arena_.release_oldest();
  }
  // Jobs are released in the order they were submitted.
  if (!jobs_.empty() && jobs_.front().get() == job) jobs_.pop_front();
}

void MemberDecoders::work() {
  WholeMemberDecoder decoder;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    job_wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    DecodeJob* job = waiting_.front();
    waiting_.pop_front();
    job->started = true;
    lock.unlock();
    if (job->streamed) {
      decode_streamed(*job);
    } else {
      decode_whole(*job, decoder);
    }
    lock.lock();
    job->finished = true;
    walk_wake_.notify_all();
  }
}

void MemberDecoders::publish(DecodeJob& job, const uint8_t* data, size_t size, bool stream_buffer) {
  std::lock_guard<std::mutex> lock(mutex_);
  job.pieces.push_back({data, size, stream_buffer});
  walk_wake_.notify_all();
}

// One read, and for compressed data one decode into the arena.
void MemberDecoders::decode_whole(DecodeJob& job, WholeMemberDecoder& decoder) {
  DecodeEnd end;
  const size_t got = read_at(packed_file_, job.offset, job.memory, job.stored_size);
  if (job.method == format::kDeflated) {
    uint8_t* output = job.memory + job.stored_size;
    end.complete = decoder.decode(job.memory, got, output, job.announced, &end.crc);
    end.damaged = !end.complete;
    if (end.complete) publish(job, output, job.announced, false);
  } else {
    end.crc = crc32_update(kCrc32Initial, job.memory, got);
    end.complete = got == job.stored_size;
    if (got > 0) publish(job, job.memory, got, false);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  job.end = end;
}

// A stream buffer for the streamed job, once one is free; null when the
// job was released or the decoders stop.
uint8_t* MemberDecoders::wait_for_stream_buffer(DecodeJob& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  buffer_wake_.wait(lock, [&] { return stopping_ || job.abandoned || !free_stream_buffers_.empty(); });
  if (stopping_ || job.abandoned) return nullptr;
  uint8_t* buffer = free_stream_buffers_.back();
  free_stream_buffers_.pop_back();
  return buffer;
}

// Hands the job's bytes to the walk in stream buffers, each filled by
// `fill` (which returns how many bytes it put there, 0 or less once there
// are none), until `total` bytes have gone out. Returns how many went out;
// `stopped` when the job was released or the decoders stop meanwhile.
uint32_t MemberDecoders::stream_pieces(DecodeJob& job, uint32_t total, const PieceFill& fill, bool& stopped) {
  uint32_t done = 0;
  stopped = false;
  while (done < total) {
    uint8_t* buffer = wait_for_stream_buffer(job);
    if (!buffer) {
      stopped = true;
      break;
    }
    const long count = fill(buffer, std::min<size_t>(kStreamPiece, total - done));
    if (count <= 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      free_stream_buffers_.push_back(buffer);
      break;
    }
    done += uint32_t(count);
    publish(job, buffer, size_t(count), true);
  }
  return done;
}

// A member above the bound, in pieces of a stream buffer each: stored data
// read as it is, compressed data through zlib's inflate, checked where its
// deflate data ends as the walk's own streaming checks it.
void MemberDecoders::decode_streamed(DecodeJob& job) {
  DecodeEnd end;
  bool stopped = false;
  if (job.method == format::kStored) {
    uint32_t crc = kCrc32Initial;
    uint32_t read = 0;
    const uint32_t done = stream_pieces(job, job.stored_size, [&](uint8_t* buffer, size_t want) {
      const size_t got = read_at(packed_file_, job.offset + read, buffer, want);
      crc = crc32_update(crc, buffer, got);
      read += uint32_t(got);
      return long(got);
    }, stopped);
    if (stopped) return finish(job, end);
    end.crc = crc;
    end.complete = done == job.stored_size;
    return finish(job, end);
  }

  // Our packer's large streams decode in segments with libdeflate; any
  // other stream goes through inflate, inside the same reader.
  SegmentedStream stream(packed_file_, job.offset, job.stored_size);
  const uint32_t expected = stream.announced();
  if (!stream.usable() || expected == 0) {
    end.damaged = true;
    return finish(job, end);
  }
  const uint32_t produced =
      stream_pieces(job, expected, [&](uint8_t* buffer, size_t want) { return stream.read(buffer, want); }, stopped);
  if (stopped) return finish(job, end);
  end.complete = produced == expected;
  // All announced bytes are out; the size and CRC-32 are checked only where
  // the deflate data ends, so read on to there.
  if (end.complete) {
    uint8_t rest[4096];
    while (stream.read(rest, sizeof rest) > 0) end.damaged = true;
  }
  end.crc = stream.crc();
  if (stream.close() < 0 || !end.complete) end.damaged = true;
  finish(job, end);
}

void MemberDecoders::finish(DecodeJob& job, const DecodeEnd& end) {
  std::lock_guard<std::mutex> lock(mutex_);
  job.end = end;
}

}  // namespace kavel
