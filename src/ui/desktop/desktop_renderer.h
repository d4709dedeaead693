// The desktop renderer: the delivery in real windows, drawn by the desktop
// module (GTK 3, loaded from memory; see module_loader.h) from the window
// model. It describes what changed to the module, hands it message boxes
// and paint calls, and turns what the module reports into the platform's
// user actions; it decides nothing.
//
// Its meeting point with the message loop is wait_for_input, which runs the
// toolkit's loop with the queue's wake descriptor as one of its sources,
// bounded by the loop's timeout. GTK is called on the main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/renderer.h"
#include "ui/desktop/desktop_module_abi.h"

namespace kavel {

class DesktopRenderer : public Renderer {
 public:
  explicit DesktopRenderer(const KavelModule* module);
  ~DesktopRenderer() override;
  DesktopRenderer(const DesktopRenderer&) = delete;
  DesktopRenderer& operator=(const DesktopRenderer&) = delete;

  // Connects the module to the display; false with a sentence in `reason`.
  bool open(std::string* reason);
  // Takes every window off the screen; afterwards the renderer only waits
  // for the queue. Safe to call twice.
  void shutdown();

  // --- Renderer.
  Size desktop_size() const override;
  Size border_size() const override { return {1, 1}; }
  void wait_for_input(int wake_fd, int timeout_ms) override;
  void window_changed(Hwnd hwnd) override;
  void message_box_opened(const MessageBoxView& box) override;
  void message_box_closed(uint32_t box, uint32_t result) override;
  void message_box_changed(uint32_t box) override;
  void paint(const PaintOp& op) override;
  void alarm(AlarmKind kind) override;
  void beep(uint32_t frequency_hz, uint32_t duration_ms) override;

 private:
  static int take_input(void* context, const KavelInput* input);
  // Sends the module every window that changed since it was last sent.
  void sync();

  const KavelModule* module_;
  KavelHost host_{};
  bool open_ = false;
  bool dirty_ = true;
  bool input_since_sync_ = false;
  uint64_t last_sync_ms_ = 0;
  std::map<Hwnd, std::string> sent_;  // each window's signature as last sent
};

// Makes the desktop renderer when a display is reachable (WAYLAND_DISPLAY or
// DISPLAY), the module loads and the toolkit connects. Otherwise returns
// null with a sentence saying why in `reason`, and nothing shows.
std::unique_ptr<DesktopRenderer> make_desktop_renderer(std::string* reason);

}  // namespace kavel
