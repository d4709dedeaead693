/* The desktop module's entry: connecting to the display, the size of a
 * dialog unit, the wait for input in GLib's loop, and the table the host
 * calls. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <glib-unix.h>

#include "module_internal.h"

/* Set by module_open; every report goes through it. */
const KavelHost* kavel_host = NULL;
/* Two pixels a unit apply until measure_units finds a positive size. */
double kavel_unit_x = 2.0;
double kavel_unit_y = 2.0;

/* What ends the current wait. */
static gboolean wait_woken = FALSE;
/* All three flags are cleared at the start of each wait. */
static gboolean wait_input = FALSE;
static gboolean wait_timed_out = FALSE;
/* The source is kept across waits and made again only when the descriptor changes. */
static GSource* wake_source = NULL;
static int wake_source_fd = -1;

/* The flag is set before the host is called, so the wait loop stops after the iteration that
   delivered this input. Returns the host's answer. */
int kavel_report(const KavelInput* input) {
  wait_input = TRUE;
  return kavel_host->input(kavel_host->context, input);
}

int kavel_report_simple(uint32_t kind, uint32_t window, int32_t index, const char* text) {
  KavelInput input;
  memset(&input, 0, sizeof input);
  input.kind = kind;
  input.window = window;
  input.index = index;
  input.text = text;
  return kavel_report(&input);
}

/* Uses the primary monitor, else the first one. Returns NULL when the display has none. */
static GdkMonitor* main_monitor(void) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == NULL && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  return monitor;
}

GdkRectangle kavel_work_area(void) {
  /* A 1024×768 area is used when there is no monitor. */
  GdkRectangle area = {0, 0, 1024, 768};
  GdkMonitor* monitor = main_monitor();
  if (monitor != NULL) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

/* Always returns a new string: NULL becomes "", and invalid bytes are replaced by
   g_utf8_make_valid. */
char* kavel_valid_text(const char* text) {
  if (text == NULL) return g_strdup("");
  return g_utf8_make_valid(text, -1);
}

/* Example: "~Save_As" becomes "_Save__As". A '~' in last place is copied as it is. */
char* kavel_mnemonic_label(const char* text) {
  char* valid = kavel_valid_text(text);
  GString* out = g_string_new(NULL);
  for (const char* p = valid; *p != '\0'; ++p) {
    if (*p == '_') {
      g_string_append(out, "__");
    } else if (*p == '~' && p[1] != '\0') {
      g_string_append_c(out, '_');
    } else {
      g_string_append_c(out, *p);
    }
  }
  g_free(valid);
  return g_string_free(out, FALSE);
}

/* Fixed names are string literals. F-keys and Alt combinations are written into `buffer` and are
   valid only until it is reused. Returns NULL for any other key. */
const char* kavel_key_name(const GdkEventKey* event, char* buffer, size_t size) {
  const gboolean alt = (event->state & GDK_MOD1_MASK) != 0;
  const gboolean shift = (event->state & GDK_SHIFT_MASK) != 0;
  switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
      /* Shift+Tab usually arrives as ISO_Left_Tab, handled below; this covers a plain Tab with
         Shift held. */
      return shift ? "Shift+Tab" : "Tab";
    case GDK_KEY_ISO_Left_Tab:
      return "Shift+Tab";
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return "Enter";
    case GDK_KEY_Escape:
      return "Escape";
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return "Left";
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return "Right";
    default:
      break;
  }
  /* F1 to F12 only; for example F5 gives "F5". */
  if (event->keyval >= GDK_KEY_F1 && event->keyval <= GDK_KEY_F12) {
    snprintf(buffer, size, "F%u", event->keyval - GDK_KEY_F1 + 1);
    return buffer;
  }
  const guint32 ch = gdk_keyval_to_unicode(event->keyval);
  /* Only printable ASCII from '!' to '~', upper-cased; for example Alt with 'x' gives "Alt+X". */
  if (alt && ch > 0x20 && ch < 0x7F) {
    snprintf(buffer, size, "Alt+%c", g_ascii_toupper((char)ch));
    return buffer;
  }
  return NULL;
}

/* A dialog unit from the desktop's font: a quarter of its average
 * character width across, an eighth of its height down. */
static void measure_units(void) {
  PangoContext* context = gdk_pango_context_get();
  gchar* font_name = NULL;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &font_name, NULL);
  PangoFontDescription* font =
      pango_font_description_from_string(font_name != NULL ? font_name : "Sans 10");
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, NULL);
  const double width = (double)pango_font_metrics_get_approximate_char_width(metrics) / PANGO_SCALE;
  const double height = (double)(pango_font_metrics_get_ascent(metrics) +
                                 pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  /* Example: an 8-pixel average width gives 2 pixels a unit across, and a 16-pixel height (ascent
     plus descent) gives 2 down. */
  if (width > 0) kavel_unit_x = width / 4.0;
  if (height > 0) kavel_unit_y = height / 8.0;
  pango_font_metrics_unref(metrics);
  pango_font_description_free(font);
  g_free(font_name);
  g_object_unref(context);
}

static int module_open(const KavelHost* host, char* reason, uint32_t reason_size) {
  /* The host's table must be at least as large as this module's view of it, so no field read here
     lies past its end. */
  if (host == NULL || host->version != KAVEL_DESKTOP_ABI_VERSION || host->size < sizeof(KavelHost)) {
    snprintf(reason, reason_size, "the desktop module does not fit this program");
    return 0;
  }
  kavel_host = host;
  /* The host has told the toolkit that there is no session bus where the
   * user has none (see the host's open). */
  /* The program's locale stays the program's. */
  gtk_disable_setlocale();
  if (!gtk_init_check(NULL, NULL)) {
    const char* display = getenv("WAYLAND_DISPLAY");
    if (display == NULL || display[0] == '\0') display = getenv("DISPLAY");
    /* The reason names WAYLAND_DISPLAY when it is set and not empty, otherwise DISPLAY. */
    snprintf(reason, reason_size, "cannot open the display %s", display != NULL ? display : "");
    return 0;
  }
  measure_units();
  return 1;
}

/* The work area in dialog units. For example, 1920 pixels at 2 pixels a unit gives 960. */
static void module_desktop_size(int32_t* cx, int32_t* cy) {
  const GdkRectangle area = kavel_work_area();
  *cx = (int32_t)(area.width / kavel_unit_x);
  *cy = (int32_t)(area.height / kavel_unit_y);
}

static gboolean on_wake(gint fd, GIOCondition condition, gpointer data) {
  (void)fd;
  (void)condition;
  (void)data;
  /* The descriptor is not read here; the flag alone ends the wait, and the source stays attached. */
  wait_woken = TRUE;
  return G_SOURCE_CONTINUE;
}

static gboolean on_wait_timeout(gpointer data) {
  (void)data;
  wait_timed_out = TRUE;
  /* The timer removes itself once it fires. */
  return G_SOURCE_REMOVE;
}

static void watch_wake_fd(int fd) {
  if (fd == wake_source_fd) return;
  if (wake_source != NULL) {
    g_source_destroy(wake_source);
    g_source_unref(wake_source);
  }
  wake_source = g_unix_fd_source_new(fd, G_IO_IN);
  /* Below the toolkit's drawing: a worker that reports all the time must
   * not keep the screen from being drawn. */
  g_source_set_priority(wake_source, G_PRIORITY_DEFAULT_IDLE);
  /* A descriptor source calls back with (fd, condition, data), not a plain GSourceFunc, so the
     callback is cast through a generic function pointer. */
  g_source_set_callback(wake_source, (GSourceFunc)(void (*)(void))on_wake, NULL, NULL);
  g_source_attach(wake_source, NULL);
  wake_source_fd = fd;
}

/* timeout_ms 0 only drains pending events without blocking. A negative value sets no timer and
   blocks until woken or until input arrives. A positive value adds a one-shot timer. */
static void module_wait_for_input(int wake_fd, int timeout_ms) {
  watch_wake_fd(wake_fd);
  wait_woken = FALSE;
  wait_input = FALSE;
  wait_timed_out = FALSE;
  if (timeout_ms == 0) {
    while (!wait_woken && !wait_input && g_main_context_iteration(NULL, FALSE)) {
    }
    return;
  }
  guint timer = timeout_ms > 0 ? g_timeout_add((guint)timeout_ms, on_wait_timeout, NULL) : 0;
  while (!wait_woken && !wait_input && !wait_timed_out) g_main_context_iteration(NULL, TRUE);
  /* A timer that fired has already removed itself, so only one that did not fire is removed here. */
  if (timer != 0 && !wait_timed_out) g_source_remove(timer);
}

static void module_beep(void) { gdk_display_beep(gdk_display_get_default()); }

/* Boxes close before windows; the flush sends the destruction to the display. */
static void module_close(void) {
  kavel_close_boxes();
  kavel_close_windows();
  gdk_display_flush(gdk_display_get_default());
}

/* A positional initializer, so its order must follow the fields of KavelModule. */
static const KavelModule kModule = {
    KAVEL_DESKTOP_ABI_VERSION,
    sizeof(KavelModule),
    module_open,
    module_desktop_size,
    kavel_window_changed,
    kavel_window_destroyed,
    kavel_batch_done,
    kavel_paint,
    kavel_box_opened,
    kavel_box_changed,
    kavel_box_closed,
    module_wait_for_input,
    module_beep,
    module_close,
};

/* Default visibility keeps the symbol findable once the module is loaded. A host of a different
   ABI version gets NULL. */
__attribute__((visibility("default"))) const KavelModule* kavel_desktop_module_entry(uint32_t host_version) {
  return host_version == KAVEL_DESKTOP_ABI_VERSION ? &kModule : NULL;
}
