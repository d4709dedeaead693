// The program's dialog templates, compiled in: the destination dialog (300),
// the progress dialog (400), the about box (600), the validation wait box
// (700) and the directory chooser (2000). Texts that a dialog sets when it
// starts are empty here; the template's own texts are as the dialogs show them.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "platform/dialog_template.h"

namespace kavel {

enum : uint16_t {
  DLG_DESTINATION = 300,
  DLG_PROGRESS = 400,
  DLG_ABOUT = 600,
  DLG_VALIDATION = 700,
  DLG_CHOOSER = 2000,
};

// The template with that id, or null.
const DialogTemplate* find_dialog_template(uint16_t id);

// Loads the program's dialog template `template_id` (see platform/dialog.h);
// kNoWindow for an id that has no template.
Hwnd load_dialog(Hwnd parent, Hwnd owner, WindowProc proc, uint16_t template_id,
                 MParam create_data = 0);

}  // namespace kavel
