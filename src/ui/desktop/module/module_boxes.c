/* Message boxes: our own GtkWindow with the theme's icon for the box's
 * style, its text and its buttons, kept up while the platform's nested loop
 * waits for the answer. Never a ready-made toolkit dialog: its own loop
 * would stop ours. Keys that move between the buttons or answer the box go
 * to the host, which decides. */
#include <string.h>

#include "module_internal.h"

/* One open message box. buttons and results run in parallel: index i of each describes the same
   button. */
typedef struct Box {
  uint32_t box;
  GtkWidget* window;
  GPtrArray* buttons; /* GtkWidget*, in the box's order */
  GArray* results;    /* uint32_t, likewise */
} Box;

/* Because the list is kept oldest first, the last element is always the newest box. */
static GPtrArray* boxes = NULL; /* Box*, oldest first */

/* The list is created on first use and kept for the life of the module. */
static GPtrArray* all_boxes(void) {
  if (boxes == NULL) boxes = g_ptr_array_new();
  return boxes;
}

/* Linear search by the host's box id. Returns NULL for an id never opened or already closed. */
static Box* find_box(uint32_t id) {
  for (guint i = 0; i < all_boxes()->len; ++i) {
    Box* box = g_ptr_array_index(all_boxes(), i);
    if (box->box == id) return box;
  }
  return NULL;
}

/* The input is zeroed, so every field not set here reaches the host as 0 or NULL. It goes through
   kavel_report, which also ends the current wait. */
static void report_box(uint32_t kind, uint32_t box, uint32_t result, const char* text) {
  KavelInput input;
  memset(&input, 0, sizeof input);
  input.kind = kind;
  input.box = box;
  input.result = result;
  input.text = text;
  kavel_report(&input);
}

/* Clicks caused while the host's changes are applied are not input. The result comes from the
   "kavel-result" data set on the button when it was made, and the box id comes from the signal
   data. */
static void on_box_button(GtkButton* button, gpointer data) {
  if (kavel_applying) return;
  const uint32_t result = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), "kavel-result"));
  report_box(KAVEL_INPUT_BOX_ANSWER, GPOINTER_TO_UINT(data), result, NULL);
}

/* Only these six key names are passed to the host, and returning TRUE keeps the toolkit from
   acting on them itself. Every other key, Alt+letter included, is left to the toolkit's default
   handling. */
static gboolean on_box_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  (void)widget;
  char buffer[16];
  const char* name = kavel_key_name(event, buffer, sizeof buffer);
  if (name == NULL) return FALSE;
  static const char* const kBoxKeys[] = {"Tab", "Shift+Tab", "Left", "Right", "Enter", "Escape"};
  for (size_t i = 0; i < G_N_ELEMENTS(kBoxKeys); ++i) {
    if (strcmp(name, kBoxKeys[i]) == 0) {
      report_box(KAVEL_INPUT_BOX_KEY, GPOINTER_TO_UINT(data), 0, name);
      return TRUE;
    }
  }
  return FALSE;
}

/* Returning TRUE keeps the toolkit from destroying the window; it goes away only when the host
   closes the box. */
static gboolean on_box_delete(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget;
  (void)event;
  /* The close button is Escape: Cancel where the box has it. */
  report_box(KAVEL_INPUT_BOX_KEY, GPOINTER_TO_UINT(data), 0, "Escape");
  return TRUE;
}

/* Theme icon names. Any other value gives NULL, and make_face then shows no image. */
static const char* icon_name(uint32_t icon) {
  switch (icon) {
    case KAVEL_ICON_QUESTION: return "dialog-question";
    case KAVEL_ICON_WARNING: return "dialog-warning";
    case KAVEL_ICON_INFORMATION: return "dialog-information";
    case KAVEL_ICON_ERROR: return "dialog-error";
    default: return NULL;
  }
}

/* Focuses every button carrying that result; if none carries it, focus stays where it was. The
   grab runs under kavel_applying so the focus change is not reported back as input. */
static void focus_button(Box* box, uint32_t result) {
  for (guint i = 0; i < box->results->len; ++i) {
    if (g_array_index(box->results, uint32_t, i) == result) {
      kavel_applying++;
      gtk_widget_grab_focus(g_ptr_array_index(box->buttons, i));
      kavel_applying--;
    }
  }
}

static GtkWidget* make_face(const KavelBox* spec) {
  GtkWidget* face = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  const char* icon = icon_name(spec->icon);
  if (icon != NULL) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(face), image, FALSE, FALSE, 0);
  }
  char* text = kavel_valid_text(spec->text);
  GtkWidget* label = gtk_label_new(text);
  g_free(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  /* The text wraps at about 60 characters, so a long message grows down rather than across. */
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_box_pack_start(GTK_BOX(face), label, TRUE, TRUE, 0);
  return face;
}

void kavel_box_opened(const KavelBox* spec) {
  Box* box = g_new0(Box, 1);
  box->box = spec->box;
  box->buttons = g_ptr_array_new();
  box->results = g_array_new(FALSE, FALSE, sizeof(uint32_t));
  box->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(box->window);
  char* caption = kavel_valid_text(spec->caption);
  gtk_window_set_title(window, caption);
  g_free(caption);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  /* The box sits over its owner only while that owner is shown; otherwise it is centred on the
     screen. */
  GtkWindow* owner = spec->owner != 0 ? kavel_toplevel_of(spec->owner) : NULL;
  if (owner != NULL && gtk_widget_get_visible(GTK_WIDGET(owner))) {
    gtk_window_set_transient_for(window, owner);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  /* The box id is packed into the pointer itself and read back with GPOINTER_TO_UINT in each
     handler. */
  const gpointer data = GUINT_TO_POINTER(spec->box);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_box_key), data);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_box_delete), data);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  gtk_container_set_border_width(GTK_CONTAINER(column), 18);
  gtk_box_pack_start(GTK_BOX(column), make_face(spec), TRUE, TRUE, 0);
  GtkWidget* row = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(row), 6);
  for (uint32_t i = 0; i < spec->button_count; ++i) {
    char* label = kavel_mnemonic_label(spec->labels[i]);
    GtkWidget* button = gtk_button_new_with_mnemonic(label);
    g_free(label);
    g_object_set_data(G_OBJECT(button), "kavel-result", GUINT_TO_POINTER(spec->results[i]));
    g_signal_connect(button, "clicked", G_CALLBACK(on_box_button), data);
    /* The default result only gets the suggested-action look; Enter is still sent to the host as a
       key. */
    if (spec->results[i] == spec->default_result) {
      gtk_style_context_add_class(gtk_widget_get_style_context(button), GTK_STYLE_CLASS_SUGGESTED_ACTION);
    }
    gtk_container_add(GTK_CONTAINER(row), button);
    g_ptr_array_add(box->buttons, button);
    g_array_append_val(box->results, spec->results[i]);
  }
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  gtk_widget_show_all(column);
  /* The box joins the list before focusing and presenting, so kavel_present_newest_box already
     sees it. Presenting runs under kavel_applying, so signals it sets off are not taken as input. */
  g_ptr_array_add(all_boxes(), box);
  focus_button(box, spec->focused_result);
  kavel_applying++;
  gtk_window_present(window);
  kavel_applying--;
}

/* An unknown or already closed id is ignored. */
void kavel_box_changed(uint32_t id, uint32_t focused_result) {
  Box* box = find_box(id);
  if (box != NULL) focus_button(box, focused_result);
}

/* The box leaves the list before its window is destroyed. The destruction runs under
   kavel_applying so its signals are not reported. */
static void destroy_box(Box* box) {
  g_ptr_array_remove(all_boxes(), box);
  kavel_applying++;
  gtk_widget_destroy(box->window);
  kavel_applying--;
  g_ptr_array_free(box->buttons, TRUE);
  g_array_free(box->results, TRUE);
  g_free(box);
}

/* After the box goes, the next batch gives the keyboard back to the active window. If older boxes
   remain, the newest of them comes to the front. */
void kavel_box_closed(uint32_t id) {
  Box* box = find_box(id);
  if (box == NULL) return;
  destroy_box(box);
  kavel_forget_active();
  if (kavel_any_box_open()) kavel_present_newest_box();
}

int kavel_any_box_open(void) { return all_boxes()->len > 0; }

/* Raises the last box in the list, which is the newest. */
void kavel_present_newest_box(void) {
  if (!kavel_any_box_open()) return;
  Box* box = g_ptr_array_index(all_boxes(), all_boxes()->len - 1);
  gtk_window_present(GTK_WINDOW(box->window));
}

/* Closes boxes newest first until none are left. */
void kavel_close_boxes(void) {
  while (kavel_any_box_open()) destroy_box(g_ptr_array_index(all_boxes(), all_boxes()->len - 1));
}
