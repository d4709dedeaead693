/* The host's windows as GTK widgets: a frame is a GtkWindow with a menu bar
 * over a drawing area, a dialog a GtkWindow holding its controls on a
 * GtkLayout at their template places (a layout, unlike a GtkFixed, keeps
 * the size it is given whatever its children would like), each control a
 * native widget. The
 * widgets' signals become raw input for the host; while the host's changes
 * are applied (kavel_applying) the signals they cause are not input. */
#include <math.h>
#include <string.h>

#include "module_internal.h"

/* Keeps one Record per host window handle, made on the window's first description and updated on
   later ones by kavel_window_changed. A toplevel record holds a GtkWindow and an area: a frame's
   area is a vertical box under a menu bar, a dialog's is a GtkLayout. A control record holds a
   widget placed in its parent's area. Widget signals become kavel_report_simple calls. Each entry
   point raises this counter around its own GTK calls so that the handlers ignore what those calls
   set off, and being a counter it survives nesting. kavel_batch_done then shows or hides toplevels
   and moves the focus. */
int kavel_applying = 0;

/* Owns every Record: removing a key frees the record and its strings, but not its widgets. */
static GHashTable* records = NULL; /* hwnd -> Record* */
/* Handle last made active by kavel_batch_done; 0 when none. */
static uint32_t active_window = 0;

/* Object-data key that ties a widget to its record's handle; only a control's outer widget is
   tagged. */
#define HWND_DATA "kavel-hwnd"

/* Handles travel as pointer-sized data in signals and object data. */
static gpointer as_data(uint32_t hwnd) { return GUINT_TO_POINTER(hwnd); }
static uint32_t from_data(gpointer data) { return GPOINTER_TO_UINT(data); }

static void free_record(gpointer data) {
  Record* r = data;
  g_free(r->text);
  g_free(r->items_key);
  g_free(r->menu_key);
  g_free(r);
}

static GHashTable* table(void) {
  if (records == NULL) records = g_hash_table_new_full(g_direct_hash, g_direct_equal, NULL, free_record);
  return records;
}

Record* kavel_find_record(uint32_t hwnd) { return g_hash_table_lookup(table(), as_data(hwnd)); }

/* Climbs parent links to the first record owning a window; NULL when a record on the way is
   missing. */
GtkWindow* kavel_toplevel_of(uint32_t hwnd) {
  Record* r = kavel_find_record(hwnd);
  while (r != NULL && r->window == NULL) r = kavel_find_record(r->parent);
  return r != NULL ? GTK_WINDOW(r->window) : NULL;
}

/* The record of the control a widget belongs to (a list's tree view, a
 * combo box's button), or NULL. */
static Record* record_of_widget(GtkWidget* widget) {
  /* Walks up from inner widgets to the tagged outer one. */
  for (; widget != NULL; widget = gtk_widget_get_parent(widget)) {
    gpointer data = g_object_get_data(G_OBJECT(widget), HWND_DATA);
    if (data != NULL) return kavel_find_record(from_data(data));
  }
  return NULL;
}

/* Template units to whole pixels, rounded to nearest: 10 units at scale 1.5 give 15, 3 units give
   5, since 4.5 rounds away from zero. */
static int px(double units, double scale) { return (int)lround(units * scale); }

/* ---- Input from the widgets. */

static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget;
  (void)event;
  /* Closing is only reported as input to the host. */
  kavel_report_simple(KAVEL_INPUT_CLOSE, from_data(data), 0, NULL);
  return TRUE; /* the host decides whether it closes */
}

/* Returning TRUE ends the key here; a key with no name, or one the host ignores, goes on to GTK's
   own handling unless it is one of the four below. */
static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  (void)widget;
  char buffer[16];
  const char* name = kavel_key_name(event, buffer, sizeof buffer);
  if (name == NULL) return FALSE;
  /* A key the host takes stops here. */
  if (kavel_report_simple(KAVEL_INPUT_KEY, from_data(data), 0, name)) return TRUE;
  /* Tab, Enter and Escape mean what the platform says, or nothing. */
  return strcmp(name, "Tab") == 0 || strcmp(name, "Shift+Tab") == 0 || strcmp(name, "Enter") == 0 ||
         strcmp(name, "Escape") == 0;
}

/* Searches the whole table for a direct child of top whose last description carried the focused
   flag, returning the first met in table order. */
static Record* focused_control_of(uint32_t top) {
  GHashTableIter it;
  gpointer value;
  g_hash_table_iter_init(&it, table());
  while (g_hash_table_iter_next(&it, NULL, &value)) {
    Record* r = value;
    if (r->parent == top && (r->last.flags & KAVEL_WINDOW_FOCUSED) != 0) return r;
  }
  return NULL;
}

/* A list takes the focus on its tree view, not on the scrolled window around it. */
static GtkWidget* focus_widget_of(Record* r) { return r->inner != NULL && r->kind == KAVEL_KIND_LIST ? r->inner : r->widget; }

/* Moves GTK's focus to the control the host marks focused, unless focus is already on it or inside
   it. The grab counts as applying, so on_set_focus does not report it back. */
static void show_model_focus(uint32_t top) {
  Record* top_record = kavel_find_record(top);
  Record* control = focused_control_of(top);
  if (top_record == NULL || top_record->window == NULL || control == NULL) return;
  GtkWidget* current = gtk_window_get_focus(GTK_WINDOW(top_record->window));
  if (current != NULL && (current == control->widget || gtk_widget_is_ancestor(current, control->widget))) return;
  kavel_applying++;
  gtk_widget_grab_focus(focus_widget_of(control));
  kavel_applying--;
}

/* Runs once from idle, then removes itself; data is the toplevel's handle. */
static gboolean refocus(gpointer data) {
  show_model_focus(from_data(data));
  return G_SOURCE_REMOVE;
}

/* Reports a focus change the user made to a control the host does not yet see as focused; data is
   the toplevel's handle. */
static void on_set_focus(GtkWindow* window, GtkWidget* focus, gpointer data) {
  (void)window;
  if (kavel_applying || focus == NULL) return;
  Record* control = record_of_widget(focus);
  if (control == NULL || (control->last.flags & KAVEL_WINDOW_FOCUSED) != 0) return;
  /* A control the platform does not let take the focus gives it back. */
  if (!kavel_report_simple(KAVEL_INPUT_FOCUS, control->hwnd, 0, NULL)) g_idle_add(refocus, data);
}

/* Clicks caused by the host's own changes are not reported. */
static void on_clicked(GtkButton* button, gpointer data) {
  (void)button;
  if (!kavel_applying) kavel_report_simple(KAVEL_INPUT_PRESS, from_data(data), 0, NULL);
}

static void on_entry_changed(GtkEditable* editable, gpointer data) {
  if (kavel_applying) return;
  kavel_report_simple(KAVEL_INPUT_TEXT, from_data(data), 0, gtk_entry_get_text(GTK_ENTRY(editable)));
}

/* Builds the text the entry would hold after the insertion and asks the host first; a refusal
   stops the signal before the default handler inserts anything. Position counts characters, so it
   is turned into a byte pointer: "ab" with the cursor at 1 and "x" typed asks about "axb". A
   negative length means the text ends at its nul. */
static void on_insert_text(GtkEditable* editable, gchar* text, gint length, gpointer position,
                           gpointer data) {
  if (kavel_applying) return;
  const char* now = gtk_entry_get_text(GTK_ENTRY(editable));
  const char* at = g_utf8_offset_to_pointer(now, *(gint*)position);
  GString* would_be = g_string_new_len(now, at - now);
  g_string_append_len(would_be, text, length < 0 ? (gssize)strlen(text) : length);
  g_string_append(would_be, at);
  if (!kavel_report_simple(KAVEL_INPUT_MAY_TYPE, from_data(data), 0, would_be->str)) {
    g_signal_stop_emission_by_name(editable, "insert-text");
    gtk_widget_error_bell(GTK_WIDGET(editable));
  }
  g_string_free(would_be, TRUE);
}

/* Index -1, as after the items are removed, is not reported. */
static void on_combo_changed(GtkComboBox* combo, gpointer data) {
  const int index = gtk_combo_box_get_active(combo);
  if (!kavel_applying && index >= 0) kavel_report_simple(KAVEL_INPUT_SELECT, from_data(data), index, NULL);
}

/* The row of the single selected item, or -1 with none; the store is a flat list, so the path's
   first index is the row. */
static int selected_row(GtkTreeSelection* selection) {
  GtkTreeModel* model = NULL;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  const int index = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return index;
}

static void on_list_selection(GtkTreeSelection* selection, gpointer data) {
  const int index = selected_row(selection);
  if (!kavel_applying && index >= 0) kavel_report_simple(KAVEL_INPUT_SELECT, from_data(data), index, NULL);
}

/* Row activation reports OPEN with the row's index. */
static void on_row_activated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column,
                             gpointer data) {
  (void)view;
  (void)column;
  if (!kavel_applying) {
    kavel_report_simple(KAVEL_INPUT_OPEN, from_data(data), gtk_tree_path_get_indices(path)[0], NULL);
  }
}

/* Reads the command id apply_menu stored on the item; data is the frame's handle. */
static void on_menu_item(GtkMenuItem* item, gpointer data) {
  const int32_t command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "kavel-command"));
  kavel_report_simple(KAVEL_INPUT_MENU, from_data(data), command, NULL);
}

/* Stretches the host's client area over the widget's allocation: an area 400 units wide on 800
   pixels gives sx 2, and passing cy as the top flips y. */
static gboolean on_draw_client(GtkWidget* widget, cairo_t* cr, gpointer data) {
  Record* r = kavel_find_record(from_data(data));
  /* A window of no size is skipped, which also keeps the divisions below from dividing by zero. */
  if (r == NULL || r->last.cx <= 0 || r->last.cy <= 0) return FALSE;
  /* The client fills whatever the window gives it. */
  const double sx = (double)gtk_widget_get_allocated_width(widget) / r->last.cx;
  const double sy = (double)gtk_widget_get_allocated_height(widget) / r->last.cy;
  kavel_draw_paints(widget, cr, r->hwnd, 0, r->last.cy, sx, sy);
  return FALSE;
}

/* A RECT control shows the paints of its parent: the control's left edge and its top (y + cy,
   since host y grows upward) become the origin, at the fixed unit scale. */
static gboolean on_draw_rect(GtkWidget* widget, cairo_t* cr, gpointer data) {
  Record* r = kavel_find_record(from_data(data));
  if (r == NULL) return FALSE;
  kavel_draw_paints(widget, cr, r->parent, r->last.x, r->last.y + r->last.cy, kavel_unit_x, kavel_unit_y);
  return FALSE;
}

/* ---- Making the widgets. */

static Record* new_record(const KavelWindow* w) {
  Record* r = g_new0(Record, 1);
  r->hwnd = w->hwnd;
  r->parent = w->parent;
  r->kind = w->kind;
  r->selection = -2;
  /* The record is in the table before any widget exists, so lookups by handle succeed while the
     widgets are built. */
  g_hash_table_insert(table(), as_data(w->hwnd), r);
  return r;
}

static void tag(GtkWidget* widget, uint32_t hwnd) { g_object_set_data(G_OBJECT(widget), HWND_DATA, as_data(hwnd)); }

/* The window's signals carry the toplevel's handle, which is also what on_set_focus passes to
   refocus. */
static Record* create_toplevel(const KavelWindow* w) {
  Record* r = new_record(w);
  r->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(r->window);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), as_data(w->hwnd));
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), as_data(w->hwnd));
  g_signal_connect(window, "set-focus", G_CALLBACK(on_set_focus), as_data(w->hwnd));
  gtk_window_set_icon_name(window, "system-software-install");
  if (w->kind == KAVEL_KIND_FRAME) {
    /* A frame's box holds the menu bar on top; the client control is later packed under it and
       fills the rest. */
    r->area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    r->inner = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(r->area), r->inner, FALSE, FALSE, 0);
  } else {
    /* A dialog's layout is sized by apply_toplevel and cannot be resized by the user. */
    r->area = gtk_layout_new(NULL, NULL);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
  }
  gtk_container_add(GTK_CONTAINER(window), r->area);
  /* Only the contents are shown; the window itself appears when kavel_batch_done finds its visible
     flag set. */
  gtk_widget_show_all(r->area);
  return r;
}

/* One string column with no headers and no typeahead; after the unref the view holds the store's
   only reference. The scrolled window becomes the record's widget, while inner keeps the view. */
static GtkWidget* make_list(Record* r) {
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  r->inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  GtkTreeView* view = GTK_TREE_VIEW(r->inner);
  gtk_tree_view_set_headers_visible(view, FALSE);
  gtk_tree_view_set_enable_search(view, FALSE);
  gtk_tree_view_insert_column_with_attributes(view, -1, "", gtk_cell_renderer_text_new(), "text", 0, NULL);
  g_signal_connect(gtk_tree_view_get_selection(view), "changed", G_CALLBACK(on_list_selection),
                   as_data(r->hwnd));
  g_signal_connect(view, "row-activated", G_CALLBACK(on_row_activated), as_data(r->hwnd));
  GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  /* No horizontal scrollbar: long rows are cut at the list's width. */
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(scrolled), r->inner);
  return scrolled;
}

/* Alignment flags become xalign; when both are set, right wins. */
static GtkWidget* make_label(const KavelWindow* w) {
  GtkWidget* label = gtk_label_new(NULL);
  GtkLabel* l = GTK_LABEL(label);
  float xalign = 0.0f;
  if ((w->flags & KAVEL_WINDOW_CENTER) != 0) xalign = 0.5f;
  if ((w->flags & KAVEL_WINDOW_RIGHT) != 0) xalign = 1.0f;
  gtk_label_set_xalign(l, xalign);
  /* The template's size holds the text: a short natural width lets the
   * size request, not the text, decide the label's width. */
  gtk_label_set_max_width_chars(l, 1);
  /* Wrapped text starts at the top; text that does not wrap is cut in the middle with an ellipsis. */
  if ((w->flags & KAVEL_WINDOW_WRAP) != 0) {
    gtk_label_set_line_wrap(l, TRUE);
    gtk_label_set_line_wrap_mode(l, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_yalign(l, 0.0f);
    if ((w->flags & KAVEL_WINDOW_CENTER) != 0) gtk_label_set_justify(l, GTK_JUSTIFY_CENTER);
  } else {
    gtk_label_set_ellipsize(l, PANGO_ELLIPSIZE_MIDDLE);
  }
  if ((w->flags & KAVEL_WINDOW_MONOSPACE) != 0) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_family_new("Monospace"));
    gtk_label_set_attributes(l, attributes);
    pango_attr_list_unref(attributes);
  }
  return label;
}

/* Every control starts at 0,0 in a dialog's layout and is moved by apply_control; in a frame it is
   packed to fill the box under the menu bar. */
static Record* create_control(const KavelWindow* w, Record* parent) {
  Record* r = new_record(w);
  GtkWidget* widget = NULL;
  const gpointer data = as_data(w->hwnd);
  switch (w->kind) {
    case KAVEL_KIND_CLIENT:
      widget = gtk_drawing_area_new();
      g_signal_connect(widget, "draw", G_CALLBACK(on_draw_client), data);
      break;
    case KAVEL_KIND_TEXT:
      widget = make_label(w);
      break;
    case KAVEL_KIND_GROUP:
      widget = gtk_frame_new(NULL);
      break;
    case KAVEL_KIND_BUTTON:
      widget = gtk_button_new_with_label("");
      gtk_button_set_use_underline(GTK_BUTTON(widget), TRUE);
      g_signal_connect(widget, "clicked", G_CALLBACK(on_clicked), data);
      break;
    case KAVEL_KIND_ENTRY:
      widget = gtk_entry_new();
      /* A one-character natural width lets the size request set the entry's width. */
      gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
      g_signal_connect(widget, "insert-text", G_CALLBACK(on_insert_text), data);
      g_signal_connect(widget, "changed", G_CALLBACK(on_entry_changed), data);
      break;
    case KAVEL_KIND_COMBO:
      widget = gtk_combo_box_text_new();
      g_signal_connect(widget, "changed", G_CALLBACK(on_combo_changed), data);
      break;
    case KAVEL_KIND_LIST:
      widget = make_list(r);
      break;
    case KAVEL_KIND_RECT:
    /* Any kind not named above is drawn as a RECT. */
    default:
      widget = gtk_drawing_area_new();
      g_signal_connect(widget, "draw", G_CALLBACK(on_draw_rect), data);
      break;
  }
  r->widget = widget;
  tag(widget, w->hwnd);
  if (parent->kind == KAVEL_KIND_FRAME) {
    gtk_box_pack_start(GTK_BOX(parent->area), widget, TRUE, TRUE, 0);
  } else {
    gtk_layout_put(GTK_LAYOUT(parent->area), widget, 0, 0);
  }
  gtk_widget_show_all(widget);
  return r;
}

/* ---- Applying a description. */

static gboolean take_text(Record* r, const char* text) {
  char* valid = kavel_valid_text(text);
  if (r->text != NULL && strcmp(r->text, valid) == 0) {
    g_free(valid);
    return FALSE;
  }
  g_free(r->text);
  r->text = valid;
  return TRUE;
}

/* Each item is followed by a newline: "a", "b" give "a\nb\n", and no items give "". */
static char* joined_items(const KavelWindow* w) {
  GString* key = g_string_new(NULL);
  for (uint32_t i = 0; i < w->item_count; ++i) {
    g_string_append(key, w->items[i]);
    g_string_append_c(key, '\n');
  }
  return g_string_free(key, FALSE);
}

/* True when the items differ from those shown (and remembers them). */
static gboolean take_items(Record* r, const KavelWindow* w) {
  char* key = joined_items(w);
  if (r->items_key != NULL && strcmp(r->items_key, key) == 0) {
    g_free(key);
    return FALSE;
  }
  g_free(r->items_key);
  r->items_key = key;
  return TRUE;
}

/* The menu's key is one id/disabled/text line per command; an unchanged menu is left alone, and a
   changed one is rebuilt from nothing, destroying the old bar items first. */
static void apply_menu(Record* r, const KavelWindow* w) {
  GString* key = g_string_new(NULL);
  for (uint32_t i = 0; i < w->menu_count; ++i) {
    g_string_append_printf(key, "%u/%u/%s\n", w->menu[i].id, w->menu[i].disabled, w->menu[i].text);
  }
  if (r->menu_key != NULL && strcmp(r->menu_key, key->str) == 0) {
    g_string_free(key, TRUE);
    return;
  }
  g_free(r->menu_key);
  r->menu_key = g_string_free(key, FALSE);
  GList* old = gtk_container_get_children(GTK_CONTAINER(r->inner));
  for (GList* it = old; it != NULL; it = it->next) gtk_widget_destroy(GTK_WIDGET(it->data));
  g_list_free(old);
  /* With no commands the bar stays empty. */
  if (w->menu_count == 0) return;
  /* A menu-bar item without a submenu takes two clicks: the program's
   * commands go under Help. */
  GtkWidget* help = gtk_menu_item_new_with_mnemonic("_Help");
  GtkWidget* menu = gtk_menu_new();
  for (uint32_t i = 0; i < w->menu_count; ++i) {
    char* label = kavel_mnemonic_label(w->menu[i].text);
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
    g_free(label);
    g_object_set_data(G_OBJECT(item), "kavel-command", GINT_TO_POINTER((int)w->menu[i].id));
    gtk_widget_set_sensitive(item, !w->menu[i].disabled);
    g_signal_connect(item, "activate", G_CALLBACK(on_menu_item), as_data(w->hwnd));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(help), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(r->inner), help);
  gtk_widget_show_all(r->inner);
}

static void apply_toplevel(Record* r, const KavelWindow* w) {
  GtkWindow* window = GTK_WINDOW(r->window);
  if (take_text(r, w->text)) gtk_window_set_title(window, r->text);
  gtk_window_set_decorated(window, (w->flags & KAVEL_WINDOW_TITLEBAR) != 0);
  gtk_window_set_deletable(window, (w->flags & KAVEL_WINDOW_CLOSABLE) != 0);
  const GdkRectangle area = kavel_work_area();
  if (w->kind == KAVEL_KIND_FRAME) {
    apply_menu(r, w);
    /* Without a window manager maximizing does nothing: the work area's
     * size does it. */
    if (r->last.hwnd == 0) {
      gtk_window_set_default_size(window, area.width, area.height);
      gtk_window_move(window, area.x, area.y);
      gtk_window_maximize(window);
    }
    return;
  }
  if (w->owner != 0) {
    GtkWindow* owner = kavel_toplevel_of(w->owner);
    if (owner != NULL && owner != window) gtk_window_set_transient_for(window, owner);
  }
  const int width = px(w->cx, kavel_unit_x);
  const int height = px(w->cy, kavel_unit_y);
  gtk_widget_set_size_request(r->area, width, height);
  /* Host y counts up from the work area's bottom: with the area at y 0 and 1000 high, y 100 and cy
     200 at scale 1 give a top of 700. */
  int left = area.x + px(w->x, kavel_unit_x);
  int top = area.y + area.height - px(w->y + w->cy, kavel_unit_y);
  /* A dialog stays on the screen, whatever the scale. */
  if (left + width > area.x + area.width) left = area.x + area.width - width;
  if (top + height > area.y + area.height) top = area.y + area.height - height;
  if (left < area.x) left = area.x;
  if (top < area.y) top = area.y;
  gtk_window_move(window, left, top);
}

/* Refills the widget only when the items changed, and sets the selection when refilled or when the
   shown one differs from the description. */
static void apply_items(Record* r, const KavelWindow* w) {
  const gboolean changed = take_items(r, w);
  if (r->kind == KAVEL_KIND_COMBO) {
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(r->widget);
    if (changed) {
      gtk_combo_box_text_remove_all(combo);
      for (uint32_t i = 0; i < w->item_count; ++i) {
        char* item = kavel_valid_text(w->items[i]);
        gtk_combo_box_text_append_text(combo, item);
        g_free(item);
      }
    }
    if (changed || gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != w->selection) {
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), w->selection);
    }
    return;
  }
  GtkTreeView* view = GTK_TREE_VIEW(r->inner);
  GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(view));
  if (changed) {
    gtk_list_store_clear(store);
    for (uint32_t i = 0; i < w->item_count; ++i) {
      char* item = kavel_valid_text(w->items[i]);
      gtk_list_store_insert_with_values(store, NULL, -1, 0, item, -1);
      g_free(item);
    }
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  if (changed || selected_row(selection) != w->selection) {
    /* A selection outside the items clears the list's selection. */
    if (w->selection < 0 || (uint32_t)w->selection >= w->item_count) {
      gtk_tree_selection_unselect_all(selection);
    } else {
      GtkTreePath* path = gtk_tree_path_new_from_indices(w->selection, -1);
      /* Setting the cursor also selects the row; the selection signal this causes is not reported,
         as kavel_applying is raised. */
      gtk_tree_view_set_cursor(view, path, NULL, FALSE);
      gtk_tree_view_scroll_to_cell(view, path, NULL, FALSE, 0, 0);
      gtk_tree_path_free(path);
    }
  }
}

static void apply_text(Record* r, const KavelWindow* w) {
  switch (r->kind) {
    case KAVEL_KIND_TEXT:
      if (take_text(r, w->text)) gtk_label_set_text(GTK_LABEL(r->widget), r->text);
      break;
    case KAVEL_KIND_GROUP:
      /* An empty text removes the frame's label. */
      if (take_text(r, w->text)) gtk_frame_set_label(GTK_FRAME(r->widget), r->text[0] != '\0' ? r->text : NULL);
      break;
    case KAVEL_KIND_BUTTON:
      if (take_text(r, w->text)) {
        char* label = kavel_mnemonic_label(r->text);
        gtk_button_set_label(GTK_BUTTON(r->widget), label);
        g_free(label);
      }
      break;
    case KAVEL_KIND_ENTRY: {
      char* valid = kavel_valid_text(w->text);
      /* The entry is compared with its own text rather than a stored copy, since typing changes it
         without touching the record; after a replacement the cursor goes to the end. */
      if (strcmp(gtk_entry_get_text(GTK_ENTRY(r->widget)), valid) != 0) {
        gtk_entry_set_text(GTK_ENTRY(r->widget), valid);
        gtk_editable_set_position(GTK_EDITABLE(r->widget), -1);
      }
      g_free(valid);
      break;
    }
    case KAVEL_KIND_COMBO:
    case KAVEL_KIND_LIST:
      apply_items(r, w);
      break;
    default:
      break;
  }
}

/* A default button gets the suggested-action style and becomes the window's default widget; a
   button losing the flag stops being the default only if it still is. */
static void apply_default(Record* r, const KavelWindow* w) {
  const gboolean is_default = (w->flags & KAVEL_WINDOW_DEFAULT) != 0;
  GtkStyleContext* style = gtk_widget_get_style_context(r->widget);
  GtkWindow* window = kavel_toplevel_of(r->hwnd);
  if (is_default) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_SUGGESTED_ACTION);
    gtk_widget_set_can_default(r->widget, TRUE);
    if (window != NULL) gtk_window_set_default(window, r->widget);
  } else {
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_SUGGESTED_ACTION);
    if (window != NULL && gtk_window_get_default_widget(window) == r->widget) gtk_window_set_default(window, NULL);
  }
}

static void apply_control(Record* r, Record* parent, const KavelWindow* w) {
  /* A client control is only redrawn: its place is given by the frame's box. */
  if (r->kind == KAVEL_KIND_CLIENT) {
    gtk_widget_queue_draw(r->widget);
    return;
  }
  /* A control of no width or height is hidden even when its visible flag is set. */
  const gboolean shows = (w->flags & KAVEL_WINDOW_VISIBLE) != 0 && w->cx > 0 && w->cy > 0;
  gtk_widget_set_visible(r->widget, shows);
  gtk_widget_set_sensitive(r->widget, (w->flags & KAVEL_WINDOW_ENABLED) != 0);
  apply_text(r, w);
  if (r->kind == KAVEL_KIND_BUTTON) apply_default(r, w);
  if (w->label != NULL && w->label[0] != '\0') {
    char* name = kavel_valid_text(w->label);
    /* The accessible name is set on the widget that takes the focus. */
    atk_object_set_name(gtk_widget_get_accessible(focus_widget_of(r)), name);
    g_free(name);
  }
  const int width = px(w->cx, kavel_unit_x);
  int height = px(w->cy, kavel_unit_y);
  /* Rows are counted from the parent's top: a parent cy of 100 with y 10 and cy 20 puts the
     control 70 units down. */
  int top = px(parent->last.cy - w->y - w->cy, kavel_unit_y);
  if (r->kind == KAVEL_KIND_COMBO) {
    height = -1; /* the template's height holds the drop-down too */
  } else if (r->kind == KAVEL_KIND_BUTTON || r->kind == KAVEL_KIND_ENTRY) {
    /* A theme's controls may need more height than the template gives:
     * they grow about their middle. */
    int natural = 0;
    gtk_widget_get_preferred_height(r->widget, &natural, NULL);
    /* The extra height is split between the two sides: with 20 pixels asked and 30 needed, top
       moves up 5. */
    if (natural > height) top -= (natural - height) / 2;
  }
  gtk_widget_set_size_request(r->widget, width, height);
  gtk_layout_move(GTK_LAYOUT(parent->area), r->widget, px(w->x, kavel_unit_x), top);
}

/* Only numbers and flags are kept; the pointers are cleared so that nothing later reads the
   caller's strings through the record. */
static void keep_numbers(Record* r, const KavelWindow* w) {
  r->last = *w;
  r->last.text = NULL;
  r->last.label = NULL;
  r->last.items = NULL;
  r->last.menu = NULL;
}

/* A control is dropped without a record when its parent is unknown or has no area. The previous
   description stays in r->last until apply is done, which apply_toplevel relies on. */
void kavel_window_changed(const KavelWindow* w) {
  Record* r = kavel_find_record(w->hwnd);
  const gboolean toplevel = w->kind == KAVEL_KIND_FRAME || w->kind == KAVEL_KIND_DIALOG;
  Record* parent = toplevel ? NULL : kavel_find_record(w->parent);
  if (!toplevel && (parent == NULL || parent->area == NULL)) return;
  kavel_applying++;
  if (r == NULL) r = toplevel ? create_toplevel(w) : create_control(w, parent);
  if (toplevel) {
    apply_toplevel(r, w);
  } else {
    apply_control(r, parent, w);
  }
  keep_numbers(r, w);
  kavel_applying--;
}

/* Children are collected before recursing, since removing records while iterating the table would
   break the iterator. Descendants go first, so each widget is destroyed before its container.
   Paints are forgotten even for a handle without a record. */
static void destroy_record(uint32_t hwnd) {
  GPtrArray* children = g_ptr_array_new();
  GHashTableIter it;
  gpointer value;
  g_hash_table_iter_init(&it, table());
  while (g_hash_table_iter_next(&it, NULL, &value)) {
    Record* r = value;
    if (r->parent == hwnd) g_ptr_array_add(children, as_data(r->hwnd));
  }
  for (guint i = 0; i < children->len; ++i) destroy_record(from_data(g_ptr_array_index(children, i)));
  g_ptr_array_free(children, TRUE);
  Record* r = kavel_find_record(hwnd);
  kavel_forget_paints(hwnd);
  if (r == NULL) return;
  /* A toplevel destroys its window, a control its outer widget. */
  GtkWidget* widget = r->window != NULL ? r->window : r->widget;
  g_hash_table_remove(table(), as_data(hwnd));
  if (widget != NULL) gtk_widget_destroy(widget);
}

void kavel_window_destroyed(uint32_t hwnd) {
  kavel_applying++;
  destroy_record(hwnd);
  if (active_window == hwnd) active_window = 0;
  kavel_applying--;
}

/* Applies the visibility the host asked for to every toplevel after a batch. The model's focus is
   put in place before a window is shown. The active window is presented only when it changes or
   has just appeared, and an open box is raised in its place. */
void kavel_batch_done(uint32_t active) {
  kavel_applying++;
  gboolean active_newly_shown = FALSE;
  GHashTableIter it;
  gpointer value;
  g_hash_table_iter_init(&it, table());
  while (g_hash_table_iter_next(&it, NULL, &value)) {
    Record* r = value;
    if (r->window == NULL) continue;
    const gboolean wanted = (r->last.flags & KAVEL_WINDOW_VISIBLE) != 0;
    if (wanted == gtk_widget_get_visible(r->window)) continue;
    if (wanted) {
      show_model_focus(r->hwnd);
      gtk_widget_show(r->window);
      if (r->hwnd == active) active_newly_shown = TRUE;
    } else {
      gtk_widget_hide(r->window);
    }
  }
  if (active != 0) show_model_focus(active);
  if (active != 0 && (active != active_window || active_newly_shown)) {
    active_window = active;
    Record* r = kavel_find_record(active);
    if (kavel_any_box_open()) {
      kavel_present_newest_box();
    } else if (r != NULL && r->window != NULL && gtk_widget_get_visible(r->window)) {
      gtk_window_present(GTK_WINDOW(r->window));
    }
  }
  kavel_applying--;
}

void kavel_forget_active(void) { active_window = 0; }

/* A client area is redrawn whole. Otherwise each RECT child of hwnd redraws only where it meets
   the painted rectangle, in its own pixels with y flipped. For a RECT at x 10, y 0, 20 by 10, a
   paint over 15..25 by 2..8 at scale 1 redraws x 4..16 and y 1..9. */
void kavel_invalidate_paint(uint32_t hwnd, int32_t left, int32_t bottom, int32_t right, int32_t top) {
  Record* target = kavel_find_record(hwnd);
  if (target == NULL) return;
  if (target->kind == KAVEL_KIND_CLIENT) {
    gtk_widget_queue_draw(target->widget);
    return;
  }
  GHashTableIter it;
  gpointer value;
  g_hash_table_iter_init(&it, table());
  while (g_hash_table_iter_next(&it, NULL, &value)) {
    Record* r = value;
    if (r->parent != hwnd || r->kind != KAVEL_KIND_RECT) continue;
    const KavelWindow* c = &r->last;
    const int32_t l = MAX(left, c->x);
    const int32_t rt = MIN(right, c->x + c->cx);
    const int32_t b = MAX(bottom, c->y);
    const int32_t t = MIN(top, c->y + c->cy);
    if (l >= rt || b >= t) continue;
    /* A pixel more on each side: edges are rounded. */
    const int x0 = px(l - c->x, kavel_unit_x) - 1;
    const int y0 = px(c->y + c->cy - t, kavel_unit_y) - 1;
    const int x1 = px(rt - c->x, kavel_unit_x) + 1;
    const int y1 = px(c->y + c->cy - b, kavel_unit_y) + 1;
    gtk_widget_queue_draw_area(r->widget, x0, y0, x1 - x0, y1 - y0);
  }
}

/* Handles are collected first, as destroying edits the table; only toplevels are listed, and their
   controls go with them through destroy_record. */
void kavel_close_windows(void) {
  GPtrArray* tops = g_ptr_array_new();
  GHashTableIter it;
  gpointer value;
  g_hash_table_iter_init(&it, table());
  while (g_hash_table_iter_next(&it, NULL, &value)) {
    Record* r = value;
    if (r->window != NULL) g_ptr_array_add(tops, as_data(r->hwnd));
  }
  for (guint i = 0; i < tops->len; ++i) kavel_window_destroyed(from_data(g_ptr_array_index(tops, i)));
  g_ptr_array_free(tops, TRUE);
}
