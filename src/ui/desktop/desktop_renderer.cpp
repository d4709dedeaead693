// The desktop renderer. See desktop_renderer.h.
#include "ui/desktop/desktop_renderer.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "platform/clock.h"
#include "platform/focus.h"
#include "platform/msgbox.h"
#include "platform/own_environment.h"
#include "ui/desktop/desktop_input.h"
#include "ui/desktop/desktop_windows.h"
#include "ui/desktop/module_loader.h"

namespace kavel {

namespace {

// The worker changes the screen for every file; the windows follow at most
// this often. What the user does shows at once.
constexpr uint64_t kFrameMs = 20;

// Turns the platform's colour names into the 0xRRGGBB values KavelPaint carries; pale gray and the
// background share one gray, and a colour not listed here falls through to black (0).
uint32_t rgb(Colour colour) {
  switch (colour) {
    case CLR_WHITE: return 0xFFFFFF;
    case CLR_BLACK: return 0x000000;
    case CLR_BLUE: return 0x0000FF;
    case CLR_RED: return 0xFF0000;
    case CLR_PINK: return 0xFF00FF;
    case CLR_GREEN: return 0x00FF00;
    case CLR_CYAN: return 0x00FFFF;
    case CLR_YELLOW: return 0xFFFF00;
    case CLR_DARKGRAY: return 0x808080;
    case CLR_PALEGRAY:
    case CLR_BACKGROUND: return 0xCCCCCC;
  }
  return 0;
}

// Only the icon bits of a message box style count, so a style whose icon bits match none of the
// four cases opens its box with no icon.
uint32_t icon_of(uint32_t style) {
  switch (style & MB_ICON_MASK) {
    case MB_QUERY: return KAVEL_ICON_QUESTION;
    case MB_WARNING: return KAVEL_ICON_WARNING;
    case MB_INFORMATION: return KAVEL_ICON_INFORMATION;
    case MB_ERROR: return KAVEL_ICON_ERROR;
    default: return KAVEL_ICON_NONE;
  }
}

// An empty variable counts as unset: with DISPLAY set to "" and WAYLAND_DISPLAY unset,
// make_desktop_renderer gives up before it loads the module.
bool display_named() {
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace

// The module calls back through a plain C table, so context carries this, and the static
// take_input recovers the renderer from it; size tells the module which members this host knows.
DesktopRenderer::DesktopRenderer(const KavelModule* module) : module_(module) {
  host_.version = KAVEL_DESKTOP_ABI_VERSION;
  host_.size = sizeof(KavelHost);
  host_.context = this;
  host_.input = &DesktopRenderer::take_input;
}

DesktopRenderer::~DesktopRenderer() { shutdown(); }

bool DesktopRenderer::open(std::string* reason) {
  // Without a session bus the accessibility bridge and input methods would
  // start a bus of their own that outlives us. The setup program we start
  // still gets the user's environment as it was.
  set_own_variable("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  char why[256] = "";
  // reason is written only when the module refuses, so a successful open leaves the caller's
  // string as it was.
  open_ = module_->open(&host_, why, sizeof why) != 0;
  if (!open_) *reason = why;
  return open_;
}

void DesktopRenderer::shutdown() {
  if (!open_) return;
  module_->close();
  open_ = false;
}

// The module reports input from within wait_for_input; the flag makes the next wait sync at once
// instead of waiting out the frame, so what the user did shows without delay.
int DesktopRenderer::take_input(void* context, const KavelInput* input) {
  auto* self = static_cast<DesktopRenderer*>(context);
  self->input_since_sync_ = true;
  return take_desktop_input(*input);
}

Size DesktopRenderer::desktop_size() const {
  if (!open_) return {320, 200};
  Size size;
  module_->desktop_size(&size.cx, &size.cy);
  return size;
}

// Windows no longer described are destroyed first, then only those whose signature differs from
// the one last sent go to the module, in the order described; one batch_done closes the round and
// starts the next frame's clock.
void DesktopRenderer::sync() {
  const std::vector<DesktopWindow> windows = describe_desktop_windows();
  std::set<Hwnd> present;
  for (const DesktopWindow& window : windows) present.insert(window.hwnd);
  for (auto it = sent_.begin(); it != sent_.end();) {
    if (present.count(it->first) == 0) {
      module_->window_destroyed(it->first);
      it = sent_.erase(it);
    } else {
      ++it;
    }
  }
  for (const DesktopWindow& window : windows) {
    std::string signature = desktop_window_signature(window);
    std::string& sent = sent_[window.hwnd];
    if (sent == signature) continue;
    sent = std::move(signature);
    with_module_window(window, [this](const KavelWindow& out) { module_->window_changed(&out); });
  }
  module_->batch_done(desktop_active_window());
  dirty_ = false;
  input_since_sync_ = false;
  last_sync_ms_ = steady_clock_ms();
}

// Example: the last sync was 8 ms ago, the screen is dirty and nothing was typed, so a timeout of
// -1 or 50 becomes 12 ms and the next wait syncs on time; without a module only wake_fd is polled,
// retried after a signal interrupts it.
void DesktopRenderer::wait_for_input(int wake_fd, int timeout_ms) {
  if (!open_) {
    pollfd fd{wake_fd, POLLIN, 0};
    while (poll(&fd, 1, timeout_ms) < 0 && errno == EINTR) {
    }
    return;
  }
  if (dirty_) {
    const uint64_t since = steady_clock_ms() - last_sync_ms_;
    if (since >= kFrameMs || input_since_sync_) {
      sync();
    } else {
      const int until_frame = static_cast<int>(kFrameMs - since);
      timeout_ms = timeout_ms < 0 ? until_frame : std::min(timeout_ms, until_frame);
    }
  }
  module_->wait_for_input(wake_fd, timeout_ms);
}

// Only marks the screen stale: the change reaches the module at the next wait once a frame has
// passed, which throttles the worker's stream of changes.
void DesktopRenderer::window_changed(Hwnd) { dirty_ = true; }

void DesktopRenderer::message_box_opened(const MessageBoxView& box) {
  if (!open_) return;
  // The box stands over its owner as it is now.
  sync();
  // Each button answers to its first letter with Alt: "~Yes".
  std::vector<std::string> names;
  // names must outlive box_opened, since labels points into its strings.
  for (uint32_t result : box.buttons) names.push_back(std::string("~") + message_box_button_name(result));
  std::vector<const char*> labels;
  for (const std::string& name : names) labels.push_back(name.c_str());
  KavelBox out{};
  out.box = box.box;
  // The box stands over the top-level window that holds its owner, not over the owner control
  // itself.
  out.owner = box.owner != kNoWindow ? top_level_window(box.owner) : kNoWindow;
  out.caption = box.caption.c_str();
  out.text = box.text.c_str();
  out.icon = icon_of(box.style);
  out.button_count = static_cast<uint32_t>(box.buttons.size());
  out.results = box.buttons.data();
  out.labels = labels.data();
  out.default_result = box.default_button;
  out.focused_result = box.focused_button;
  module_->box_opened(&out);
}

void DesktopRenderer::message_box_closed(uint32_t box, uint32_t) {
  if (!open_) return;
  module_->box_closed(box);
  // The windows under the closed box are sent again at the next wait.
  dirty_ = true;
}

void DesktopRenderer::message_box_changed(uint32_t box) {
  if (!open_) return;
  // A box that is no longer open sends nothing.
  for (const MessageBoxView& view : open_message_boxes()) {
    if (view.box == box) module_->box_changed(box, view.focused_button);
  }
}

// Unlike window changes, a drawing call goes to the module at once, with the platform's alignment
// and background-mix flags mapped to the module's own flags.
void DesktopRenderer::paint(const PaintOp& op) {
  if (!open_) return;
  KavelPaint out{};
  out.hwnd = op.window;
  out.kind = op.kind == PaintOp::Kind::FillRect ? KAVEL_PAINT_FILL : KAVEL_PAINT_TEXT;
  if ((op.flags & DT_CENTER) != 0) out.flags |= KAVEL_PAINT_CENTER;
  if ((op.flags & DT_RIGHT) != 0) out.flags |= KAVEL_PAINT_RIGHT;
  if ((op.flags & DT_VCENTER) != 0) out.flags |= KAVEL_PAINT_VCENTER;
  if (op.back_mix == BM_OVERPAINT) out.flags |= KAVEL_PAINT_OVERPAINT;
  out.left = op.rect.left;
  out.bottom = op.rect.bottom;
  out.right = op.rect.right;
  out.top = op.rect.top;
  out.rgb = rgb(op.colour);
  out.background = rgb(op.background);
  out.text = op.text.c_str();
  module_->paint(&out);
}

void DesktopRenderer::alarm(AlarmKind) {
  if (open_) module_->beep();
}

// Both kinds of sound are the module's one beep; the arguments are not used.
void DesktopRenderer::beep(uint32_t, uint32_t) {
  if (open_) module_->beep();
}

// Each failure leaves its reason: no display named, no module loaded, or a module that refused the
// display, in which case the renderer is dropped and its shutdown does nothing.
std::unique_ptr<DesktopRenderer> make_desktop_renderer(std::string* reason) {
  if (!display_named()) {
    *reason = "no display is named (neither WAYLAND_DISPLAY nor DISPLAY is set)";
    return nullptr;
  }
  const KavelModule* module = load_desktop_module(reason);
  if (module == nullptr) return nullptr;
  auto renderer = std::make_unique<DesktopRenderer>(module);
  if (!renderer->open(reason)) return nullptr;
  return renderer;
}

}  // namespace kavel
