// Two things every dialog of the program does when it starts: it centres
// itself on its parent (the desktop, so every dialog opens in the middle of
// the screen) and drops from its system menu the Close item and every item
// it could not carry out, so the user cannot close a dialog past its own
// buttons.
#pragma once

#include "platform/message.h"

namespace kavel {

// Moves `window`, size unchanged, so that it lies in the middle of its
// parent window. A window that was hidden stays hidden; one that showed is
// shown again after the move.
void center_on_parent(Hwnd window);

// Removes Close and every disabled standard item from the dialog's system
// menu. A dialog without a system menu is left as it is.
void prune_system_menu(Hwnd dialog);

}  // namespace kavel
