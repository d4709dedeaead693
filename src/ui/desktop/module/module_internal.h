/* What the parts of the desktop module share: the host's table, the scale
 * from dialog units to pixels, and the record kept for each window. */
#ifndef KAVEL_DESKTOP_MODULE_INTERNAL_H
#define KAVEL_DESKTOP_MODULE_INTERNAL_H

#include <gtk/gtk.h>

#include "../desktop_module_abi.h"

/* One window of the host's, mirrored. */
typedef struct Record {
  uint32_t hwnd;
  uint32_t parent;
  uint32_t kind;
  KavelWindow last;    /* the numbers of the last description (pointers cleared) */
  GtkWidget* window;   /* a top-level window: its GtkWindow */
  GtkWidget* area;     /* a top-level window: where its children go (a dialog: a GtkLayout) */
  GtkWidget* widget;   /* what shows it: a control, a frame's client area */
  GtkWidget* inner;    /* a list's tree view, a menu bar */
  GtkWidget* default_button;
  char* text;          /* the last text shown */
  char* items_key;     /* the last items, joined, to spot a change */
  char* menu_key;
  int32_t selection;
} Record;

/* The host, and the size of a dialog unit in pixels. */
extern const KavelHost* kavel_host;
extern double kavel_unit_x; /* a quarter of the average character width */
extern double kavel_unit_y; /* an eighth of the character height */

/* Reports input to the host; marks the wait as answered. */
int kavel_report(const KavelInput* input);
int kavel_report_simple(uint32_t kind, uint32_t window, int32_t index, const char* text);

/* The work area, in pixels. */
GdkRectangle kavel_work_area(void);

/* Text the toolkit can show: valid UTF-8 (the caller frees it). */
char* kavel_valid_text(const char* text);
/* "~Browse" as a mnemonic label "_Browse", underscores doubled. */
char* kavel_mnemonic_label(const char* text);
/* The name of a key event as the host knows keys, or NULL. */
const char* kavel_key_name(const GdkEventKey* event, char* buffer, size_t size);

/* Windows (module_windows.c). */
Record* kavel_find_record(uint32_t hwnd);
void kavel_window_changed(const KavelWindow* window);
void kavel_window_destroyed(uint32_t hwnd);
void kavel_batch_done(uint32_t active);
/* The next batch brings the keyboard to its active window again (a box
 * that held it closed). */
void kavel_forget_active(void);
void kavel_close_windows(void);
/* The GtkWindow that shows top-level window `hwnd`, or NULL. */
GtkWindow* kavel_toplevel_of(uint32_t hwnd);
/* Whether the host's changes are being applied now: the widgets' own
 * signals are then no input. */
extern int kavel_applying;

/* Painting (module_paint.c). */
void kavel_paint(const KavelPaint* op);
void kavel_forget_paints(uint32_t hwnd);
/* Draws window `hwnd`'s paint calls on `widget`, which shows the part of
 * that window from `left` across and `top` down (units, the window's own
 * coordinates), with `sx`, `sy` pixels a unit. */
void kavel_draw_paints(GtkWidget* widget, cairo_t* cr, uint32_t hwnd, int32_t left, int32_t top,
                       double sx, double sy);
/* A paint call changed this rectangle of window `hwnd` (module_windows.c
 * redraws the widgets that show it). */
void kavel_invalidate_paint(uint32_t hwnd, int32_t left, int32_t bottom, int32_t right, int32_t top);

/* Message boxes (module_boxes.c). */
void kavel_box_opened(const KavelBox* box);
void kavel_box_changed(uint32_t box, uint32_t focused_result);
void kavel_box_closed(uint32_t box);
int kavel_any_box_open(void);
void kavel_present_newest_box(void);
void kavel_close_boxes(void);

#endif
