// The dialog templates as tables: ids, kinds, positions (dialog units, origin
// at the dialog's lower left) and template texts. A comment names what the
// dialog sets into each empty text when it starts.
#include "resources/dialog_templates.h"

namespace kavel {

namespace {

using K = WindowKind;
constexpr uint32_t V = CTL_VISIBLE;
constexpr const char* kMono = "10.System Monospaced";
constexpr uint32_t kDialogFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;

// Destination dialog.
constexpr ControlTemplate kDestination[] = {
    {301, K::StaticText, 15, 125, 258, 31, "", V | CTL_WORDBREAK, nullptr},  // instructions
    {302, K::GroupBox, 13, 75, 264, 43, "Destination Directory", V, nullptr},
    {303, K::PushButton, 211, 89, 59, 14, "Browse...", V, nullptr},
    {304, K::EntryField, 21, 90, 182, 12, "", V | CTL_MARGIN | CTL_AUTOSCROLL, nullptr},  // path
    {307, K::StaticText, 12, 56, 80, 8, "", V | CTL_ALIGN_RIGHT, nullptr},  // 3006
    {308, K::StaticText, 101, 56, 90, 8, "", V | CTL_ALIGN_RIGHT, kMono},   // required KB
    {306, K::ComboBox, 100, 8, 110, 38, "", V, kMono},                      // drive list
    {305, K::StaticText, 12, 36, 80, 8, "", V | CTL_ALIGN_RIGHT, nullptr},  // 3005
    {1, K::PushButton, 60, 8, 51, 14, "", V | CTL_DEFAULT, nullptr},        // 902
    {2, K::PushButton, 170, 8, 51, 14, "", V, nullptr},                     // 903
};

// Progress dialog.
constexpr ControlTemplate kProgress[] = {
    {401, K::StaticText, 14, 136, 248, 21, "", V | CTL_WORDBREAK, nullptr},  // 4008
    {402, K::GroupBox, 13, 77, 248, 46, "", V, nullptr},                     // 4002
    {403, K::FilledRect, 21, 92, 232, 8, "", V, nullptr},                    // percent bar
    {405, K::StaticText, 21, 104, 34, 8, "", V, nullptr},                    // 4001
    {406, K::StaticText, 54, 104, 53, 8, "", V, nullptr},                    // status, 936
    {407, K::StaticText, 145, 104, 63, 8, "", V, nullptr},                   // 4003
    {408, K::StaticText, 208, 104, 45, 8, "", V | CTL_ALIGN_RIGHT, nullptr}, // clock
    {kNoControlId, K::StaticText, 21, 82, 10, 8, "0", V, nullptr},
    {kNoControlId, K::StaticText, 237, 82, 16, 8, "100", V | CTL_ALIGN_RIGHT, nullptr},
    {409, K::StaticText, 116, 82, 43, 8, "", V | CTL_ALIGN_CENTER, nullptr}, // 4004
    {404, K::GroupBox, 13, 32, 248, 40, "", V, nullptr},                     // 4005
    {410, K::StaticText, 22, 50, 37, 8, "", V, nullptr},                     // 4006
    {411, K::StaticText, 22, 39, 37, 8, "", V, nullptr},                     // 4007
    {412, K::StaticText, 64, 50, 189, 8, "", V, nullptr},                    // packed file
    {413, K::StaticText, 64, 39, 189, 8, "", V, nullptr},                    // target
    {2, K::PushButton, 118, 7, 40, 14, "", V, nullptr},                      // 903
};

// About box.
constexpr ControlTemplate kAbout[] = {
    {602, K::StaticText, 32, 132, 183, 31, "", V | CTL_WORDBREAK, nullptr},  // 6001
    {603, K::StaticText, 9, 123, 72, 8, "", V, nullptr},                     // 6002
    {608, K::StaticText, 93, 123, 123, 8, "2.0", V, nullptr},
    {604, K::StaticText, 9, 111, 72, 8, "", V, nullptr},                     // 6003
    {609, K::StaticText, 93, 111, 134, 8, "", V, nullptr},                   // product
    {1, K::PushButton, 92, 14, 40, 14, "", V | CTL_DEFAULT, nullptr},        // 902
};

// Validation wait box.
constexpr ControlTemplate kValidation[] = {
    {701, K::StaticText, 10, 10, 280, 30, "", V | CTL_WORDBREAK | CTL_ALIGN_CENTER, nullptr},  // 948
    {403, K::FilledRect, 10, 40, 280, 8, "", V, nullptr},  // percent bar
};

// Directory chooser. The file name, file list and file type controls exist
// but are kept out of sight with no size, right of the frame.
constexpr ControlTemplate kChooser[] = {
    {259, K::StaticText, 8, 152, 164, 8, "Drive", V, nullptr},
    {260, K::ComboBox, 8, 99, 172, 52, "", V, nullptr},
    {263, K::StaticText, 8, 128, 164, 8, "Directory", V, nullptr},
    {264, K::ListBox, 8, 35, 172, 91, "", V, nullptr},
    {1, K::PushButton, 9, 4, 53, 14, "OK", V | CTL_DEFAULT, nullptr},
    {267, K::PushButton, 131, 4, 53, 14, "Help", V | CTL_HELP, nullptr},
    {2, K::PushButton, 70, 4, 53, 14, "Cancel", V, nullptr},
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
