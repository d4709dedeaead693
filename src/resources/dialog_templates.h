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

// The controls of each template. Ids a template shares with another dialog
// (OK is 1, Cancel 2; the percent bar 403) keep their value.
enum : uint16_t {
  // Destination dialog.
  DEST_INSTRUCTIONS = 301,
  DEST_DIRECTORY_GROUP = 302,
  DEST_BROWSE = 303,
  DEST_PATH = 304,
  DEST_SPACE_AVAILABLE_LABEL = 305,
  DEST_DRIVES = 306,
  DEST_SPACE_REQUIRED_LABEL = 307,
  DEST_SPACE_REQUIRED = 308,
  // Progress dialog.
  PROGRESS_CANCEL_NOTE = 401,
  PROGRESS_GROUP = 402,
  PROGRESS_BAR = 403,
  PROGRESS_FILES_GROUP = 404,
  PROGRESS_STATUS_LABEL = 405,
  PROGRESS_STATUS = 406,
  PROGRESS_CLOCK_LABEL = 407,
  PROGRESS_CLOCK = 408,
  PROGRESS_PERCENT_LABEL = 409,
  PROGRESS_SOURCE_LABEL = 410,
  PROGRESS_TARGET_LABEL = 411,
  PROGRESS_SOURCE = 412,
  PROGRESS_TARGET = 413,
  // About box.
  ABOUT_DESCRIPTION = 602,
  ABOUT_VERSION_LABEL = 603,
  ABOUT_PRODUCT_LABEL = 604,
  ABOUT_VERSION = 608,
  ABOUT_PRODUCT = 609,
  // Validation wait box.
  VALIDATION_TEXT = 701,
  VALIDATION_BAR = 403,
  // Directory chooser; 257, 258, 261, 262, 265 and 266 are kept out of sight.
  CHOOSER_DRIVE_LABEL = 259,
  CHOOSER_DRIVES = 260,
  CHOOSER_DIRECTORY_LABEL = 263,
  CHOOSER_DIRECTORIES = 264,
  CHOOSER_HELP = 267,
};

// The template with that id, or null.
const DialogTemplate* find_dialog_template(uint16_t id);

// Loads the program's dialog template `template_id` (see platform/dialog.h);
// kNoWindow for an id that has no template.
Hwnd load_dialog(Hwnd parent, Hwnd owner, WindowProc proc, uint16_t template_id,
                 MParam create_data = 0);

}  // namespace kavel
