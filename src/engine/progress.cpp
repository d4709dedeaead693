// Engine progress. See progress.h.
#include "engine/progress.h"

#include "platform/printable_text.h"

namespace kavel {

namespace {

bool dialog_present(const Engine& engine) {
  return engine.progress && engine.progress->dialog_present.load(std::memory_order_acquire);
}

bool cancelled(const Engine& engine) {
  if (engine.sink) engine.sink->before_cancel_check();
  return engine.progress && engine.progress->cancel_requested.load(std::memory_order_acquire) != 0;
}

// The repaint request; the percentage shown never exceeds 100.
void refresh(Engine& engine) {
  if (engine.progress && engine.progress->percent_done.load() > 100) engine.progress->percent_done = 100;
  if (engine.sink) engine.sink->refresh();
}

void show_member(Engine& engine, const char* verb, const char* name) {
  if (engine.announce) std::fprintf(engine.announce, "%s %s\n", verb, printable_text(name).c_str());
  if (dialog_present(engine) && engine.sink) engine.sink->set_target(name);
}

}  // namespace

ResultCode progress_start(Engine& engine) {
  engine.bytes_done = 0;
  if (dialog_present(engine)) {
    engine.progress->percent_done = 0;
    refresh(engine);
  }
  return kSuccess;
}

ResultCode progress_member(Engine& engine, const char* name) {
  if (cancelled(engine)) return kCancelled;
  show_member(engine, "Unpacking", name);
  return kSuccess;
}

ResultCode progress_removal(Engine& engine, const char* name, uint32_t remaining, uint32_t total) {
  // A removal runs to its end: it is never cancelled.
  show_member(engine, "Removing", name);
  if (engine.progress) {
    if (total > 0) engine.progress->percent_done = uint32_t(uint64_t(remaining) * 100u / total);
    refresh(engine);
  }
  return kSuccess;
}

ResultCode progress_bytes(Engine& engine, const Container& c, uint32_t count) {
  // Only an unpack counts bytes: a removal that reads a member to compare it
  // counts sections, and a check shows nothing.
  if (engine.mode != EngineMode::kUnpack) return kSuccess;
  if (cancelled(engine)) return kCancelled;
  if (!dialog_present(engine)) return kSuccess;
  engine.bytes_done += count;
  const uint32_t total = product_run_size(c);
  // Large totals are divided first so that bytes done x 100 cannot overflow.
  uint32_t percent = 0;
  if (total > 42949672u)
    percent = engine.bytes_done / (total / 100u);
  else if (total > 0)
    percent = engine.bytes_done * 100u / total;
  engine.progress->percent_done = percent;
  refresh(engine);
  return kSuccess;
}

ResultCode progress_member_done(Engine& engine) {
  if (dialog_present(engine)) refresh(engine);
  return kSuccess;
}

}  // namespace kavel
