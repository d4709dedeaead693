// The about box. See about_box.h.
#include "dialogs/about_box.h"

#include "dialogs/window_helpers.h"
#include "platform/dialog.h"
#include "platform/printable_text.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "resources/string_ids.h"
#include "resources/strings.h"

namespace kavel {

namespace {

// Shown in the product field when the context's product is empty.
constexpr const char* kUnnamedProduct = "Unnamed product";

// Runs once on WM_INITDLG. It fills every label from the string table, and the product description
// goes through printable_text before it is shown.
void initialise(Hwnd dialog, const AboutBoxContext& context) {
  center_on_parent(dialog);
  prune_system_menu(dialog);
  set_window_text(dialog, load_string(STR_ABOUT_TITLE));
  set_dlg_item_text(dialog, DID_OK, load_string(STR_OK));
  set_dlg_item_text(dialog, ABOUT_DESCRIPTION, load_string(STR_ABOUT_TEXT));
  set_dlg_item_text(dialog, ABOUT_VERSION_LABEL, load_string(STR_VERSION));
  set_dlg_item_text(dialog, ABOUT_PRODUCT_LABEL, load_string(STR_PRODUCT));
  set_dlg_item_text(dialog, ABOUT_PRODUCT,
                    context.product.empty() ? std::string(kUnnamedProduct) : printable_text(context.product));
}

}  // namespace

Hwnd open_about_box(AboutBoxContext context) {
  // The pointer is copied out because the lambda takes its own copy of the context.
  Hwnd* const open_box = context.open_box;
  const Hwnd box = load_dialog(
      HWND_DESKTOP, context.owner,
      [context](Hwnd dialog, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
        switch (msg) {
          case WM_INITDLG:
            initialise(dialog, context);
            return 0;
          // Any command closes the box, whichever control sent it.
          case WM_COMMAND:
            // Each About opens a new box; each goes when it closes.
            dismiss_dialog(dialog, 1);
            // The record is cleared only while it still names this box, so a newer box opened
            // since keeps its entry.
            if (context.open_box != nullptr && *context.open_box == dialog) *context.open_box = kNoWindow;
            destroy_window(dialog);
            return 0;
          default:
            return def_dlg_proc(dialog, msg, mp1, mp2);
        }
      },
      DLG_ABOUT);
  // Set after load_dialog returns, so a failed load records kNoWindow.
  if (open_box != nullptr) *open_box = box;
  return box;
}

}  // namespace kavel
