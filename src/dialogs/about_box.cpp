// The about box. See about_box.h.
#include "dialogs/about_box.h"

#include "dialogs/window_helpers.h"
#include "platform/dialog.h"
#include "platform/printable_text.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "resources/strings.h"
#include "shell/delivery_state.h"

namespace kavel {

namespace {

enum : uint32_t {
  kOkText = 902,
  kTitle = 6000,
  kFirstText = 6001,  // 6001 to 6003 go into controls 602 to 604
};
constexpr uint16_t kFirstTextControl = ABOUT_DESCRIPTION;
constexpr const char* kUnnamedProduct = "Unnamed product";

void initialise(Hwnd dialog, const DeliveryState& state) {
  center_on_parent(dialog);
  prune_system_menu(dialog);
  set_window_text(dialog, load_string(kTitle));
  set_dlg_item_text(dialog, DID_OK, load_string(kOkText));
  for (uint16_t n = 0; n < 3; ++n) {
    set_dlg_item_text(dialog, static_cast<uint16_t>(kFirstTextControl + n), load_string(kFirstText + n));
  }
  // While the worker validates the packed file, the product is not known yet
  // (and its record is the worker's to write).
  const bool validating = state.validation_box.load() != kNoWindow;
  set_dlg_item_text(dialog, ABOUT_PRODUCT,
                    validating ? std::string(kUnnamedProduct) : printable_text(state.container.product_description));
}

}  // namespace

Hwnd open_about_box(DeliveryState& state) {
  const Hwnd box = load_dialog(
      HWND_DESKTOP, state.client,
      [&state](Hwnd dialog, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
        switch (msg) {
          case WM_INITDLG:
            initialise(dialog, state);
            return 0;
          case WM_COMMAND:
            // Each About opens a new box; each goes when it closes.
            dismiss_dialog(dialog, 1);
            if (state.about_box == dialog) state.about_box = kNoWindow;
            destroy_window(dialog);
            return 0;
          default:
            return def_dlg_proc(dialog, msg, mp1, mp2);
        }
      },
      DLG_ABOUT);
  state.about_box = box;
  return box;
}

}  // namespace kavel
