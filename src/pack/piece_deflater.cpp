// Compressing one piece of a member stream (see piece_deflater.h).
#include "pack/piece_deflater.h"

namespace kavel::pack {

namespace {
constexpr int kRawDeflateWindowBits = -15;  // raw deflate, 32 KiB window
constexpr int kMemoryLevel = 8;
// A sync flush adds an empty stored block that deflateBound does not count.
constexpr size_t kFlushReserve = 16;
}  // namespace

PieceDeflater::PieceDeflater(int level) {
  ready_ = deflateInit2(&stream_, level, Z_DEFLATED, kRawDeflateWindowBits, kMemoryLevel,
                        Z_DEFAULT_STRATEGY) == Z_OK;
}

PieceDeflater::~PieceDeflater() {
  if (ready_) deflateEnd(&stream_);
}

bool PieceDeflater::compress(const uint8_t* dictionary, size_t dictionary_size,
                             const uint8_t* data, size_t size, bool last,
                             std::vector<uint8_t>& out) {
  if (!ready_ || deflateReset(&stream_) != Z_OK) return false;
  if (dictionary_size > 0 &&
      deflateSetDictionary(&stream_, dictionary, uInt(dictionary_size)) != Z_OK) {
    return false;
  }
  out.resize(deflateBound(&stream_, uLong(size)) + kFlushReserve);
  stream_.next_in = const_cast<Bytef*>(data);
  stream_.avail_in = uInt(size);
  stream_.next_out = out.data();
  stream_.avail_out = uInt(out.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  int status = Z_OK;
  // The output buffer is large enough for one call; the loop only guards
  // against a zlib that disagrees with its own bound.
  for (;;) {
    status = deflate(&stream_, flush);
    if (status == Z_STREAM_END || (status == Z_OK && stream_.avail_in == 0 && stream_.avail_out > 0)) break;
    if (status != Z_OK && status != Z_BUF_ERROR) return false;
    const size_t used = out.size() - stream_.avail_out;
    out.resize(out.size() * 2);
    stream_.next_out = out.data() + used;
    stream_.avail_out = uInt(out.size() - used);
  }
  if (last && status != Z_STREAM_END) return false;
  out.resize(out.size() - stream_.avail_out);
  return true;
}

}  // namespace kavel::pack
