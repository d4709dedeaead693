// The progress line (see pack_progress.h).
#include "pack/pack_progress.h"

namespace kavel::pack {

namespace {
// The shortest time between two redraws, which gives at most ten a second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}

// The value is divided by 1024 until it is below 1024 or reaches GiB. For example, 1572864 gives
// "1.5 MiB". Counts below 1024 print exactly as "N bytes", and very large counts stay in GiB.
void format_byte_count(uint64_t bytes, char* text, size_t size) {
  static const char* const units[] = {"bytes", "KiB", "MiB", "GiB"};
  double value = double(bytes);
  int unit = 0;
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  if (unit == 0) std::snprintf(text, size, "%llu bytes", static_cast<unsigned long long>(bytes));
  else std::snprintf(text, size, "%.1f %s", value, units[unit]);
}

PackProgress::PackProgress(bool enabled, std::FILE* stream, uint64_t total_files, uint64_t total_bytes)
    : enabled_(enabled), stream_(stream), total_files_(total_files), total_bytes_(total_bytes) {}

// "\r" returns to the start of the line and "\033[K" erases it, so nothing of the progress line
// stays on the terminal.
PackProgress::~PackProgress() {
  if (drawn_) {
    std::fputs("\r\033[K", stream_);
    std::fflush(stream_);
  }
}

void PackProgress::update(uint64_t files_done, uint64_t bytes_done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first update always draws. Later updates that come within the interval are skipped.
  if (drawn_ && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  draw(files_done, bytes_done);
}

void PackProgress::draw(uint64_t files_done, uint64_t bytes_done) {
  char done[32];
  char total[32];
  format_byte_count(bytes_done, done, sizeof done);
  format_byte_count(total_bytes_, total, sizeof total);
  // A zero total shows 100 per cent instead of dividing by zero. Otherwise, 3 of 12 bytes gives
  // 25.
  const unsigned percent = total_bytes_ == 0 ? 100 : unsigned(bytes_done * 100 / total_bytes_);
  std::fprintf(stream_, "\r\033[Kpacking: %llu/%llu files, %s of %s, %u%%",
               static_cast<unsigned long long>(files_done),
               static_cast<unsigned long long>(total_files_), done, total, percent);
  std::fflush(stream_);
  drawn_ = true;
}

}  // namespace kavel::pack
