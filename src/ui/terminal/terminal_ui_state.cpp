// The terminal renderer's own memory. See terminal_ui_state.h.
#include "ui/terminal/terminal_ui_state.h"

#include <algorithm>

namespace kavel {

namespace {

// When this cap is reached, the oldest op of the window is dropped.
constexpr size_t kMaxOpsPerWindow = 256;

// A Rect's top is at least its bottom. Shared edges count as inside.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.top <= outer.top;
}

template <typename Map>
void erase_gone(Map& map) {
  std::erase_if(map, [](const auto& entry) { return !is_window(entry.first); });
}

}  // namespace

void TerminalUiState::forget_gone() {
  erase_gone(entries);
  erase_gone(lists);
  // A combo whose window is hidden is dropped here as well as one whose window is gone.
  if (open_combo != kNoWindow && !is_window_visible(open_combo)) open_combo = kNoWindow;
}

void PaintStore::add(const PaintOp& op) {
  std::vector<PaintOp>& ops = ops_[op.window];
  if (op.kind == PaintOp::Kind::FillRect) {
    // Any earlier op whose rect the new fill covers is removed, whatever its kind.
    std::erase_if(ops, [&](const PaintOp& old) { return inside(old.rect, op.rect); });
  }
  if (ops.size() >= kMaxOpsPerWindow) ops.erase(ops.begin());
  ops.push_back(op);
}

const std::vector<PaintOp>& PaintStore::ops(Hwnd hwnd) const {
  // A static empty vector, so the reference returned for a window without ops stays valid.
  static const std::vector<PaintOp> none;
  auto it = ops_.find(hwnd);
  return it == ops_.end() ? none : it->second;
}

void PaintStore::forget_gone() { erase_gone(ops_); }

}  // namespace kavel
