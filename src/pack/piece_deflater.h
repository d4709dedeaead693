// Raw deflate of one piece of a file, so that the pieces of a large file can
// be compressed on several cores and still join into one deflate stream: each
// piece is primed with the 32 KiB that precede it, and every piece but the
// last ends on a byte boundary with an empty stored block (a sync flush).
// The output depends only on the bytes and the level, never on timing.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavel::pack {

class PieceDeflater {
 public:
  // The window a piece may look back into, deflate's own limit.
  static constexpr size_t kDictionarySize = 32768;

  // `level` is zlib's, 1 to 9.
  explicit PieceDeflater(int level);
  ~PieceDeflater();
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  // Compresses `size` bytes at `data` into `out` (replacing its contents).
  // `dictionary` holds the up to 32 KiB in front of the piece (none for a
  // file's first piece); `last` finishes the deflate stream. Returns false
  // only when zlib fails (out of memory).
  bool compress(const uint8_t* dictionary, size_t dictionary_size, const uint8_t* data,
                size_t size, bool last, std::vector<uint8_t>& out);

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace kavel::pack
