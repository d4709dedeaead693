// The validation wait box. See validation_box.h.
#include "dialogs/validation_box.h"

#include "dialogs/percent_bar.h"
#include "dialogs/window_helpers.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "resources/string_ids.h"
#include "resources/strings.h"

namespace kavel {

namespace {

// STR_PLEASE_WAIT with the packed file's path in place of its %s, whole however
// long the path.
std::string please_wait_text(const std::string& path) {
  std::string text = load_string(STR_PLEASE_WAIT);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

}  // namespace

Hwnd open_validation_box(Hwnd owner, const std::string& packed_file_path, ValidationProgress& progress) {
  progress.percent = 0;
  const Hwnd box = load_dialog(
      HWND_DESKTOP, owner,
      [&progress, packed_file_path](Hwnd dialog, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
        switch (msg) {
          case WM_INITDLG:
            center_on_parent(dialog);
            set_dlg_item_text(dialog, VALIDATION_TEXT, please_wait_text(packed_file_path));
            return 0;
          case WM_PAINT:
            draw_percent_bar(dialog, VALIDATION_BAR, progress.percent.load());
            return def_dlg_proc(dialog, msg, mp1, mp2);
          default:
            return def_dlg_proc(dialog, msg, mp1, mp2);
        }
      },
      DLG_VALIDATION);
  progress.box = box;
  if (box != kNoWindow) show_window(box, true);
  return box;
}

int64_t validation_percent(int64_t done, int64_t total) {
  if (total == 0) return 100;
  // Sizes stay far below 2^56, so done x 100 cannot overflow.
  return done * 100 / total;
}

void report_validation_progress(ValidationProgress& progress, int64_t done, int64_t total) {
  const int64_t percent = validation_percent(done, total);
  // Below 0 or above 100 the bar is full.
  const uint32_t shown = percent < 0 || percent > 100 ? 100 : static_cast<uint32_t>(percent);
  // A chunk that leaves the bar as it was is not worth a trip to the main
  // thread, nor is any bar that nobody watches.
  if (progress.percent.exchange(shown) == shown || !screen_follows_changes()) return;
  send_msg(progress.box.load(), WM_PAINT, 0, 0);
}

}  // namespace kavel
