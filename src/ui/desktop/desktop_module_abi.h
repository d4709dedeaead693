/* The C interface between the program and its desktop module.
 *
 * The module (src/ui/desktop/module/, C against GTK 3) is built apart,
 * embedded in the program and loaded at run time; this header is all the two
 * share. It is plain C: no C++ type or exception crosses it, since GTK may
 * bring a C++ runtime of its own into the process. Each side hands the other
 * one table of functions. A change that moves or retypes a member raises
 * KAVEL_DESKTOP_ABI_VERSION; the module refuses a host of another version
 * and the host a module of another version, and the host then falls back
 * to another screen.
 *
 * The module draws and reports; it decides nothing. The host describes each
 * window (positions in dialog units, origin at the lower left of the parent,
 * a character cell 4 units wide and 8 high) and the module mirrors it in
 * native widgets; what the user does comes back as raw input for the host to
 * turn into the platform's user actions. Every call on both sides happens on
 * the program's main thread. Texts are UTF-8, NUL-terminated; the module
 * shows invalid bytes as replacement characters. */
#ifndef KAVEL_DESKTOP_MODULE_ABI_H
#define KAVEL_DESKTOP_MODULE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KAVEL_DESKTOP_ABI_VERSION 1u
/* The one symbol the module exports: a KavelModuleEntry. */
#define KAVEL_DESKTOP_ENTRY_SYMBOL "kavel_desktop_module_entry"

/* What a window is. The host sends frames, their clients, dialogs and
 * controls; menus travel inside their frame's description. */
enum {
  KAVEL_KIND_FRAME = 1,
  KAVEL_KIND_CLIENT = 2,
  KAVEL_KIND_DIALOG = 3,
  KAVEL_KIND_TEXT = 4,
  KAVEL_KIND_GROUP = 5,
  KAVEL_KIND_BUTTON = 6,
  KAVEL_KIND_ENTRY = 7,
  KAVEL_KIND_LIST = 8,
  KAVEL_KIND_COMBO = 9,
  KAVEL_KIND_RECT = 10 /* a filled rectangle the program paints over */
};

/* KavelWindow.flags */
enum {
  KAVEL_WINDOW_VISIBLE = 1u << 0,   /* its own flag; a control shows when its dialog does */
  KAVEL_WINDOW_ENABLED = 1u << 1,
  KAVEL_WINDOW_FOCUSED = 1u << 2,   /* holds the platform's focus */
  KAVEL_WINDOW_DEFAULT = 1u << 3,   /* the button Enter presses in its dialog */
  KAVEL_WINDOW_WRAP = 1u << 4,      /* static text wrapped at word ends */
  KAVEL_WINDOW_CENTER = 1u << 5,
  KAVEL_WINDOW_RIGHT = 1u << 6,
  KAVEL_WINDOW_MONOSPACE = 1u << 7,
  KAVEL_WINDOW_TITLEBAR = 1u << 8,  /* a frame or dialog with a title bar */
  KAVEL_WINDOW_CLOSABLE = 1u << 9   /* ... and a close button */
};

typedef struct KavelMenuItem {
  uint16_t id;
  uint16_t disabled;
  const char* text; /* "~About": the tilde marks the mnemonic */
} KavelMenuItem;

typedef struct KavelWindow {
  uint32_t hwnd;
  uint32_t parent; /* 0 for a top-level window */
  uint32_t owner;  /* a dialog's owner's top-level window, or 0 */
  uint32_t kind;   /* KAVEL_KIND_* */
  uint32_t flags;  /* KAVEL_WINDOW_* */
  int32_t x, y, cx, cy;
  const char* text;  /* title, label, entry text, a combo box's selected item */
  const char* label; /* an entry's, list's or combo box's accessible name */
  const char* const* items;
  uint32_t item_count;
  int32_t selection; /* -1: none */
  const KavelMenuItem* menu; /* a frame's menu bar */
  uint32_t menu_count;
} KavelWindow;

enum { KAVEL_PAINT_FILL = 0, KAVEL_PAINT_TEXT = 1 };
/* KavelPaint.flags */
enum {
  KAVEL_PAINT_CENTER = 1u << 0,
  KAVEL_PAINT_RIGHT = 1u << 1,
  KAVEL_PAINT_VCENTER = 1u << 2,
  KAVEL_PAINT_OVERPAINT = 1u << 3 /* a text fills its rectangle with the background first */
};

/* One drawing call, in the window's dialog units (right and top exclusive). */
typedef struct KavelPaint {
  uint32_t hwnd;
  uint32_t kind;
  uint32_t flags;
  int32_t left, bottom, right, top;
  uint32_t rgb;        /* 0xRRGGBB: fill or text colour */
  uint32_t background; /* 0xRRGGBB */
  const char* text;
} KavelPaint;

enum {
  KAVEL_ICON_NONE = 0,
  KAVEL_ICON_QUESTION = 1,
  KAVEL_ICON_WARNING = 2,
  KAVEL_ICON_INFORMATION = 3,
  KAVEL_ICON_ERROR = 4
};

typedef struct KavelBox {
  uint32_t box;
  uint32_t owner; /* the top-level window it stands over, or 0 */
  const char* caption;
  const char* text;
  uint32_t icon; /* KAVEL_ICON_* */
  uint32_t button_count;
  const uint32_t* results;   /* what each button answers */
  const char* const* labels; /* each button's text */
  uint32_t default_result;
  uint32_t focused_result;
} KavelBox;

/* What the user did, reported raw. */
enum {
  KAVEL_INPUT_KEY = 1,        /* window: the top-level window; text: the key's name,
                                 "Tab", "Shift+Tab", "Enter", "Escape", "F3", "Alt+A" */
  KAVEL_INPUT_PRESS = 2,      /* window: a push button clicked (mouse, Space, mnemonic) */
  KAVEL_INPUT_TEXT = 3,       /* window: an entry field; text: its whole new text */
  KAVEL_INPUT_MAY_TYPE = 4,   /* window: an entry field; text: the text typing would make;
                                 the answer says whether it may */
  KAVEL_INPUT_FOCUS = 5,      /* window: a control that took the keyboard */
  KAVEL_INPUT_SELECT = 6,     /* window: a list or combo box; index: the item picked */
  KAVEL_INPUT_OPEN = 7,       /* window: a list; index: the item double-clicked */
  KAVEL_INPUT_MENU = 8,       /* window: a frame; index: the menu command */
  KAVEL_INPUT_CLOSE = 9,      /* window: a top-level window whose close button was pressed */
  KAVEL_INPUT_BOX_ANSWER = 10,/* box, result: a box's button pressed */
  KAVEL_INPUT_BOX_KEY = 11    /* box; text: "Tab", "Shift+Tab", "Left", "Right", "Enter",
                                 "Escape" (also its close button) */
};

typedef struct KavelInput {
  uint32_t kind;
  uint32_t window;
  uint32_t box;
  uint32_t result;
  int32_t index;
  const char* text;
} KavelInput;

/* The host's table: what the module calls. */
typedef struct KavelHost {
  uint32_t version;
  uint32_t size; /* sizeof(KavelHost) as the host knows it */
  void* context;
  /* Returns non-zero when the input was taken (a key meant something, a
   * MAY_TYPE text fits). */
  int (*input)(void* context, const KavelInput* input);
} KavelHost;

/* The module's table: what the host calls. */
typedef struct KavelModule {
  uint32_t version;
  uint32_t size; /* sizeof(KavelModule) as the module knows it */
  /* Connects to the display. Returns non-zero on success; otherwise writes a
   * sentence saying why into `reason`. Called once, before anything else. */
  int (*open)(const KavelHost* host, char* reason, uint32_t reason_size);
  /* The screen's work area in dialog units. */
  void (*desktop_size)(int32_t* cx, int32_t* cy);
  /* Creates or updates a window; a parent is always described before its
   * children, a child in its parent's order. */
  void (*window_changed)(const KavelWindow* window);
  /* The window and everything within it are gone. */
  void (*window_destroyed)(uint32_t hwnd);
  /* Ends a batch of window_changed and window_destroyed calls: windows that
   * are to show now appear, and the keyboard goes to top-level window
   * `active` (0: leave it where it is). */
  void (*batch_done)(uint32_t active);
  void (*paint)(const KavelPaint* op);
  void (*box_opened)(const KavelBox* box);
  void (*box_changed)(uint32_t box, uint32_t focused_result);
  void (*box_closed)(uint32_t box);
  /* Runs the toolkit's loop until `wake_fd` is readable, input was reported
   * or `timeout_ms` passed (-1: no limit). */
  void (*wait_for_input)(int wake_fd, int timeout_ms);
  void (*beep)(void);
  /* Takes every window off the screen; the module stays loaded. */
  void (*close)(void);
} KavelModule;

/* Returns the module's table, or a null pointer for a host of another
 * version. */
typedef const KavelModule* (*KavelModuleEntry)(uint32_t host_version);

#ifdef __cplusplus
}
#endif

#endif
