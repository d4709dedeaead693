// Dialog templates: what a dialog looks like before its procedure touches it.
// A template is a frame and a list of controls with ids, kinds, positions in
// dialog units (origin at the lower left of the dialog) and template texts.
// The program's templates are compiled-in tables (resources/dialog_templates).
#pragma once

#include <cstdint>
#include <span>

#include "platform/window.h"

namespace kavel {

// Control flags of a template entry.
enum : uint32_t {
  CTL_VISIBLE = 0x0001,
  CTL_DEFAULT = 0x0002,      // push button that Enter presses
  CTL_WORDBREAK = 0x0004,    // static text wrapped at word ends
  CTL_ALIGN_RIGHT = 0x0008,
  CTL_ALIGN_CENTER = 0x0010,
  CTL_MARGIN = 0x0020,       // entry field drawn with a margin
  CTL_AUTOSCROLL = 0x0040,   // entry field scrolls with the cursor
  CTL_HELP = 0x0080,         // push button that asks for help
};

// No id: a control the program never addresses.
constexpr uint16_t kNoControlId = 0xFFFF;

struct ControlTemplate {
  uint16_t id;
  WindowKind kind;
  int16_t x, y, cx, cy;
  const char* text;   // the template's own text; "" when the dialog sets it
  uint32_t flags;     // CTL_*
  const char* font;   // a font name the renderer may honour, or nullptr
};

struct DialogTemplate {
  uint16_t id;
  uint32_t frame_flags;  // FCF_TITLEBAR, FCF_SYSMENU, FCF_DLGBORDER
  bool visible;          // shown as soon as it is loaded
  int16_t x, y, cx, cy;
  const char* title;     // "" when the dialog sets it
  std::span<const ControlTemplate> controls;
};

}  // namespace kavel
