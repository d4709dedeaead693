/* The program's paint calls: kept per window (a fill drops what it covers,
 * so a bar drawn over and over keeps a few calls), drawn with cairo on the
 * widgets that show that window, and only the changed rectangle redrawn. */
#include <math.h>
#include <string.h>

#include "module_internal.h"

/* Each window's calls are kept in one array, in a table keyed by window handle. kavel_paint
   appends a copy of a call and asks for a redraw of its rectangle. Before appending, a fill first
   drops every earlier call lying wholly inside it, and once 256 are kept the oldest is dropped.
   kavel_draw_paints replays a window's array in order onto a cairo context, turning the host's
   upward-growing units into pixels. kavel_forget_paints drops a window's whole array. */
enum { kMaxPaintsPerWindow = 256 };

typedef struct StoredPaint {
  KavelPaint op; /* op.text owned */
} StoredPaint;

static GHashTable* paints = NULL; /* hwnd -> GArray of StoredPaint */

/* Clear function of every array: it runs for each element the array drops, whether one index is
   removed or the whole array goes, so the text copied in kavel_paint goes with its call. */
static void clear_paint(gpointer data) {
  StoredPaint* paint = data;
  g_free((char*)paint->op.text);
}

/* The table is made on first use and unrefs an array when its key is removed; with create FALSE a
   window never painted gives NULL rather than an empty array. */
static GArray* paints_of(uint32_t hwnd, gboolean create) {
  if (paints == NULL) {
    paints = g_hash_table_new_full(g_direct_hash, g_direct_equal, NULL, (GDestroyNotify)g_array_unref);
  }
  GArray* list = g_hash_table_lookup(paints, GUINT_TO_POINTER(hwnd));
  if (list == NULL && create) {
    list = g_array_new(FALSE, FALSE, sizeof(StoredPaint));
    g_array_set_clear_func(list, clear_paint);
    g_hash_table_insert(paints, GUINT_TO_POINTER(hwnd), list);
  }
  return list;
}

/* Host rectangles have top above bottom; shared edges count as inside, so a fill of 0..10 by 0..10
   repeated over itself replaces the earlier one. */
static gboolean inside(const KavelPaint* inner, const KavelPaint* outer) {
  return inner->left >= outer->left && inner->right <= outer->right &&
         inner->bottom >= outer->bottom && inner->top <= outer->top;
}

void kavel_paint(const KavelPaint* op) {
  GArray* list = paints_of(op->hwnd, TRUE);
  if (op->kind == KAVEL_PAINT_FILL) {
    /* Walking from the end keeps the indices still to be checked valid while earlier ones are
       removed. */
    for (guint i = list->len; i > 0; --i) {
      if (inside(&g_array_index(list, StoredPaint, i - 1).op, op)) g_array_remove_index(list, i - 1);
    }
  }
  /* Dropping index 0 removes the oldest call and frees its text through the clear function. */
  if (list->len >= kMaxPaintsPerWindow) g_array_remove_index(list, 0);
  StoredPaint stored;
  stored.op = *op;
  /* The array owns this copy, so the caller's text need not outlive the call. */
  stored.op.text = op->text != NULL ? kavel_valid_text(op->text) : NULL;
  g_array_append_val(list, stored);
  kavel_invalidate_paint(op->hwnd, op->left, op->bottom, op->right, op->top);
}

void kavel_forget_paints(uint32_t hwnd) {
  if (paints != NULL) g_hash_table_remove(paints, GUINT_TO_POINTER(hwnd));
}

static void set_rgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

static void draw_text(GtkWidget* widget, cairo_t* cr, const KavelPaint* op, double x0, double y0,
                      double x1, double y1) {
  if ((op->flags & KAVEL_PAINT_OVERPAINT) != 0) {
    set_rgb(cr, op->background);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
  }
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, op->text != NULL ? op->text : "");
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  double x = x0;
  if ((op->flags & KAVEL_PAINT_CENTER) != 0) x = (x0 + x1 - width) / 2;
  if ((op->flags & KAVEL_PAINT_RIGHT) != 0) x = x1 - width;
  double y = (op->flags & KAVEL_PAINT_VCENTER) != 0 ? (y0 + y1 - height) / 2 : y0;
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  set_rgb(cr, op->rgb);
  cairo_move_to(cr, round(x), round(y));
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

void kavel_draw_paints(GtkWidget* widget, cairo_t* cr, uint32_t hwnd, int32_t left, int32_t top,
                       double sx, double sy) {
  GArray* list = paints_of(hwnd, FALSE);
  if (list == NULL) return;
  for (guint i = 0; i < list->len; ++i) {
    const KavelPaint* op = &g_array_index(list, StoredPaint, i).op;
    /* Host y grows upward, so the origin's top maps to pixel row 0: with top 100, op->top 80 and
       sy 2, y0 is 40. */
    const double x0 = round((op->left - left) * sx);
    const double x1 = round((op->right - left) * sx);
    const double y0 = round((top - op->top) * sy);
    const double y1 = round((top - op->bottom) * sy);
    /* Calls that round to no pixels, or lie reversed, are skipped. */
    if (x1 <= x0 || y1 <= y0) continue;
    if (op->kind == KAVEL_PAINT_FILL) {
      set_rgb(cr, op->rgb);
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      cairo_fill(cr);
    } else {
      draw_text(widget, cr, op, x0, y0, x1, y1);
    }
  }
}
