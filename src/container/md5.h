// MD5 message digest (RFC 1321), computed incrementally. The packed file's
// integrity check and the packer both use it; it must hash at the speed of
// the system's md5sum, since validation reads the whole packed file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavel {

class Md5 {
 public:
  static constexpr size_t kDigestSize = 16;

  Md5();
  // Adds `size` bytes to the message.
  void update(const void* data, size_t size);
  // Pads the message and writes the 16-byte digest. The object must not be
  // updated afterwards.
  void finish(uint8_t digest[kDigestSize]);

 private:
  void transform_blocks(const uint8_t* blocks, size_t count);

  uint32_t state_[4];
  uint64_t total_bytes_ = 0;
  uint8_t pending_[64];
  size_t pending_size_ = 0;
};

}  // namespace kavel
