// The dialog templates as tables: ids, kinds, positions (dialog units, origin
// at the dialog's lower left) and template texts. A comment names what the
// dialog sets into each empty text when it starts (a STR_ name: a text
// from the string table).
#include "resources/dialog_templates.h"

namespace kavel {

namespace {

using K = WindowKind;
constexpr uint32_t V = CTL_VISIBLE;
constexpr const char* kMono = "10.System Monospaced";
constexpr uint32_t kDialogFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;

// Destination dialog.
constexpr ControlTemplate kDestination[] = {
    {DEST_INSTRUCTIONS, K::StaticText, 15, 125, 258, 31, "", V | CTL_WORDBREAK, nullptr},  // instructions
    {DEST_DIRECTORY_GROUP, K::GroupBox, 13, 75, 264, 43, "Destination Directory", V, nullptr},
    {DEST_BROWSE, K::PushButton, 211, 89, 59, 14, "Browse...", V, nullptr},
    {DEST_PATH, K::EntryField, 21, 90, 182, 12, "", V | CTL_MARGIN | CTL_AUTOSCROLL, nullptr},  // path
    {DEST_SPACE_REQUIRED_LABEL, K::StaticText, 12, 56, 80, 8, "", V | CTL_ALIGN_RIGHT, nullptr},  // STR_SPACE_REQUIRED
    {DEST_SPACE_REQUIRED, K::StaticText, 101, 56, 90, 8, "", V | CTL_ALIGN_RIGHT, kMono},   // required KB
    {DEST_DRIVES, K::ComboBox, 100, 8, 110, 38, "", V, kMono},                      // drive list
    {DEST_SPACE_AVAILABLE_LABEL, K::StaticText, 12, 36, 80, 8, "", V | CTL_ALIGN_RIGHT, nullptr},  // STR_SPACE_AVAILABLE
    {DID_OK, K::PushButton, 60, 8, 51, 14, "", V | CTL_DEFAULT, nullptr},        // STR_OK
    {DID_CANCEL, K::PushButton, 170, 8, 51, 14, "", V, nullptr},                     // STR_CANCEL
};

// Progress dialog.
constexpr ControlTemplate kProgress[] = {
    {PROGRESS_CANCEL_NOTE, K::StaticText, 14, 136, 248, 21, "", V | CTL_WORDBREAK, nullptr},  // STR_PRESS_CANCEL
    {PROGRESS_GROUP, K::GroupBox, 13, 77, 248, 46, "", V, nullptr},                     // STR_PROGRESS
    {PROGRESS_BAR, K::FilledRect, 21, 92, 232, 8, "", V, nullptr},                    // percent bar
    {PROGRESS_STATUS_LABEL, K::StaticText, 21, 104, 34, 8, "", V, nullptr},                    // STR_STATUS
    {PROGRESS_STATUS, K::StaticText, 54, 104, 53, 8, "", V, nullptr},                    // status, STR_IDLE
    {PROGRESS_CLOCK_LABEL, K::StaticText, 145, 104, 63, 8, "", V, nullptr},                   // STR_ELAPSED_TIME
    {PROGRESS_CLOCK, K::StaticText, 208, 104, 45, 8, "", V | CTL_ALIGN_RIGHT, nullptr}, // clock
    {kNoControlId, K::StaticText, 21, 82, 10, 8, "0", V, nullptr},
    {kNoControlId, K::StaticText, 237, 82, 16, 8, "100", V | CTL_ALIGN_RIGHT, nullptr},
    {PROGRESS_PERCENT_LABEL, K::StaticText, 116, 82, 43, 8, "", V | CTL_ALIGN_CENTER, nullptr}, // STR_PERCENT
    {PROGRESS_FILES_GROUP, K::GroupBox, 13, 32, 248, 40, "", V, nullptr},                     // STR_FILES
    {PROGRESS_SOURCE_LABEL, K::StaticText, 22, 50, 37, 8, "", V, nullptr},                     // STR_SOURCE
    {PROGRESS_TARGET_LABEL, K::StaticText, 22, 39, 37, 8, "", V, nullptr},                     // STR_TARGET
    {PROGRESS_SOURCE, K::StaticText, 64, 50, 189, 8, "", V, nullptr},                    // packed file
    {PROGRESS_TARGET, K::StaticText, 64, 39, 189, 8, "", V, nullptr},                    // target
    {DID_CANCEL, K::PushButton, 118, 7, 40, 14, "", V, nullptr},                      // STR_CANCEL
};

// About box.
constexpr ControlTemplate kAbout[] = {
    {ABOUT_DESCRIPTION, K::StaticText, 32, 132, 183, 31, "", V | CTL_WORDBREAK, nullptr},  // STR_ABOUT_TEXT
    {ABOUT_VERSION_LABEL, K::StaticText, 9, 123, 72, 8, "", V, nullptr},                     // STR_VERSION
    {ABOUT_VERSION, K::StaticText, 93, 123, 123, 8, "2.0", V, nullptr},
    {ABOUT_PRODUCT_LABEL, K::StaticText, 9, 111, 72, 8, "", V, nullptr},                     // STR_PRODUCT
    {ABOUT_PRODUCT, K::StaticText, 93, 111, 134, 8, "", V, nullptr},                   // product
    {DID_OK, K::PushButton, 92, 14, 40, 14, "", V | CTL_DEFAULT, nullptr},        // STR_OK
};

// Validation wait box.
constexpr ControlTemplate kValidation[] = {
    {VALIDATION_TEXT, K::StaticText, 10, 10, 280, 30, "", V | CTL_WORDBREAK | CTL_ALIGN_CENTER, nullptr},  // STR_PLEASE_WAIT
    {VALIDATION_BAR, K::FilledRect, 10, 40, 280, 8, "", V, nullptr},  // percent bar
};

// Directory chooser. The file name, file list and file type controls exist
// but are kept out of sight with no size, right of the frame.
constexpr ControlTemplate kChooser[] = {
    {CHOOSER_DRIVE_LABEL, K::StaticText, 8, 152, 164, 8, "Drive", V, nullptr},
    {CHOOSER_DRIVES, K::ComboBox, 8, 99, 172, 52, "", V, nullptr},
    {CHOOSER_DIRECTORY_LABEL, K::StaticText, 8, 128, 164, 8, "Directory", V, nullptr},
    {CHOOSER_DIRECTORIES, K::ListBox, 8, 35, 172, 91, "", V, nullptr},
    {DID_OK, K::PushButton, 9, 4, 53, 14, "OK", V | CTL_DEFAULT, nullptr},
    {CHOOSER_HELP, K::PushButton, 131, 4, 53, 14, "Help", V | CTL_HELP, nullptr},
    {DID_CANCEL, K::PushButton, 70, 4, 53, 14, "Cancel", V, nullptr},
    {257, K::StaticText, 200, 0, 0, 0, "", V, nullptr},
    {258, K::EntryField, 200, 0, 0, 0, "", V, nullptr},
    {265, K::StaticText, 200, 0, 0, 0, "", V, nullptr},
    {266, K::ListBox, 200, 0, 0, 0, "", V, nullptr},
    {261, K::StaticText, 200, 0, 0, 0, "", V, nullptr},
    {262, K::ComboBox, 200, 0, 0, 0, "", V, nullptr},
};

constexpr DialogTemplate kTemplates[] = {
    {DLG_DESTINATION, kDialogFrame, true, 6, 7, 292, 163, "", kDestination},
    {DLG_PROGRESS, kDialogFrame, true, 12, 6, 279, 166, "", kProgress},
    {DLG_ABOUT, kDialogFrame, true, 12, 6, 238, 174, "", kAbout},
    {DLG_VALIDATION, FCF_DLGBORDER, false, 10, 80, 300, 70, "", kValidation},
    {DLG_CHOOSER, kDialogFrame, false, 0, 0, 190, 170, "Choose Destination Directory", kChooser},
};

}  // namespace

const DialogTemplate* find_dialog_template(uint16_t id) {
  for (const DialogTemplate& tmpl : kTemplates) {
    if (tmpl.id == id) return &tmpl;
  }
  return nullptr;
}

Hwnd load_dialog(Hwnd parent, Hwnd owner, WindowProc proc, uint16_t template_id,
                 MParam create_data) {
  const DialogTemplate* tmpl = find_dialog_template(template_id);
  if (tmpl == nullptr) return kNoWindow;
  return load_dialog(parent, owner, std::move(proc), *tmpl, create_data);
}

}  // namespace kavel
