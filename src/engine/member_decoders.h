// Decoding members ahead of the walk on every core. The walk reads the
// sections in front of the one it is writing and hands each member's data
// to a small pool of decoder threads, one per core; the walk's own thread
// then takes the decoded bytes in the run's order and does everything else
// as before: it creates the directories, writes, reports progress, sees a
// cancel and records what it wrote. Nothing but reading the packed file
// (at offsets of its own) and decoding happens on the decoders.
//
// Memory stays bounded whatever the product's size: members within the
// whole-member bound are read and decoded into one arena, taken and given
// back in the run's order; a larger member streams through a few buffers of
// its own, one such member at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/fifo_arena.h"

namespace kavel {

struct MemberEntry;
struct DecodeJob;

// A piece of a member's data as the walk's thread takes it; `end` once the
// member has no more.
struct DecodedPiece {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool end = false;
};

// How a member's decoding ended: for compressed data whether all announced
// bytes came (`complete`) and whether the stream failed a check; the
// CRC-32 of the bytes given out.
struct DecodeEnd {
  bool complete = false;
  bool damaged = false;
  uint32_t crc = 0;
};

class MemberDecoders {
 public:
  // The arena of the members decoded whole, and the buffers of the member
  // that streams.
  static constexpr size_t kArenaSize = size_t(12) << 20;
  static constexpr size_t kStreamPiece = size_t(256) << 10;
  static constexpr size_t kStreamPieces = 4;

  // Starts `threads` decoders on the packed file's descriptor (not owned).
  // Fewer start when the system refuses a thread; with none, every member
  // is left to the walk's own thread.
  MemberDecoders(int packed_file, unsigned threads);
  // Stops the decoders, wherever they are, and waits for them.
  ~MemberDecoders();
  MemberDecoders(const MemberDecoders&) = delete;
  MemberDecoders& operator=(const MemberDecoders&) = delete;

  // One decoder per core.
  static unsigned per_core();

  enum class Submission { kTaken, kNoRoom, kLeft };
  // Hands the member's data to the decoders (kTaken, `*job` set). kNoRoom:
  // its buffers do not fit until earlier members are released; offer it
  // again later, and nothing behind it before. kLeft: the walk's thread
  // decodes it itself (no data, an unknown method, or no decoders).
  Submission submit(const MemberEntry& entry, DecodeJob** job);
  // Whether the walk should read ahead now: the arena has run down to half.
  // Handing members over in batches lets the decoders work through many
  // at a time rather than wake for each one the walk has written.
  bool wants_more() const { return arena_.used() <= arena_.capacity() / 2; }

  // The walk's thread, for the oldest job not yet released: waits for its
  // next piece (decoding it itself when it is a whole member no decoder has
  // started yet).
  DecodedPiece next_piece(DecodeJob* job);
  // The piece last returned is written: its buffer may be used again.
  void piece_done(DecodeJob* job);
  // After the last piece: how the decoding ended.
  DecodeEnd end_of(DecodeJob* job);
  // The walk is done with its oldest job, whether it took every piece or
  // not: stops its decoding if it still runs and frees its buffers.
  void release(DecodeJob* job);

 private:
  void work();
  void decode_whole(DecodeJob& job, class WholeMemberDecoder& decoder);
  void decode_streamed(DecodeJob& job);
  using PieceFill = std::function<long(uint8_t* buffer, size_t want)>;
  uint32_t stream_pieces(DecodeJob& job, uint32_t total, const PieceFill& fill, bool& stopped);
  uint8_t* wait_for_stream_buffer(DecodeJob& job);
  void finish(DecodeJob& job, const DecodeEnd& end);
  void publish(DecodeJob& job, const uint8_t* data, size_t size, bool stream_buffer);

  const int packed_file_;
  FifoArena arena_;  // the walk's thread only
  // The walk's thread decodes a member itself when it gets to one that no
  // decoder has started, rather than wait.
  std::unique_ptr<class WholeMemberDecoder> walk_decoder_;
  std::unique_ptr<uint8_t[]> stream_buffers_;

  std::mutex mutex_;
  std::condition_variable job_wake_;     // a job waits, or stop
  std::condition_variable buffer_wake_;  // a stream buffer is free, the streamed job was released, or stop
  std::condition_variable walk_wake_;    // a piece or an end
  std::deque<std::unique_ptr<DecodeJob>> jobs_;  // submitted, not yet released, in order
  std::deque<DecodeJob*> waiting_;               // not yet started, in order
  std::vector<uint8_t*> free_stream_buffers_;
  bool streaming_ = false;  // a streamed member is submitted and not yet released
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kavel
