// The packer's progress line on a terminal: files, bytes and percent done,
// redrawn in place a few times a second, and cleared when packing ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace kavel::pack {

class PackProgress {
 public:
  // Draws on `stream` only when `enabled` (the caller decides: a terminal
  // and no --quiet). The totals are what 100 per cent means.
  PackProgress(bool enabled, std::FILE* stream, uint64_t total_files, uint64_t total_bytes);
  // Clears the line if one was drawn.
  ~PackProgress();
  PackProgress(const PackProgress&) = delete;
  PackProgress& operator=(const PackProgress&) = delete;

  // Reports what is done so far; redraws at most ten times a second.
  void update(uint64_t files_done, uint64_t bytes_done);

 private:
  void draw(uint64_t files_done, uint64_t bytes_done);

  bool enabled_;
  std::FILE* stream_;
  uint64_t total_files_;
  uint64_t total_bytes_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

// "12.3 MiB"-style text for a byte count.
void format_byte_count(uint64_t bytes, char* text, size_t size);

}  // namespace kavel::pack
