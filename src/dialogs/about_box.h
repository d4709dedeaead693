// The about box: which version of the delivery program runs ("2.0", the
// template's own text) and which product the packed file carries (its
// description, "Unnamed product" until a product record has been read).
// It closes on OK, Enter or Escape, posts nothing and is destroyed.
#pragma once

#include <string>

#include "platform/message.h"
#include "resources/dialog_templates.h"

namespace kavel {

// What the about box shows and where it records itself.
struct AboutBoxContext {
  Hwnd owner = kNoWindow;  // the main window
  std::string product;     // empty: not known (yet)
  // Holds the newest box while it is open (kNoWindow once it has closed);
  // may be null. Must outlive the box.
  Hwnd* open_box = nullptr;
};

// Opens a new about box, modeless and owned by the context's owner. Main
// thread. Returns it, or kNoWindow.
Hwnd open_about_box(AboutBoxContext context);

}  // namespace kavel
