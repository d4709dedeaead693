// Describing the program's windows for the desktop module. See
// desktop_windows.h.
#include "ui/desktop/desktop_windows.h"

#include "platform/dialog_template.h"
#include "platform/focus.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "platform/window_view.h"

namespace kavel {

namespace {

// Maps the platform's kind to the module's KAVEL_KIND_* value. Any other kind gives 0, and
// describe_parts drops a child with kind 0, so the module never hears of it.
uint32_t module_kind(WindowKind kind) {
  switch (kind) {
    case WindowKind::Frame: return KAVEL_KIND_FRAME;
    case WindowKind::Client: return KAVEL_KIND_CLIENT;
    case WindowKind::Dialog: return KAVEL_KIND_DIALOG;
    case WindowKind::StaticText: return KAVEL_KIND_TEXT;
    case WindowKind::GroupBox: return KAVEL_KIND_GROUP;
    case WindowKind::PushButton: return KAVEL_KIND_BUTTON;
    case WindowKind::EntryField: return KAVEL_KIND_ENTRY;
    case WindowKind::ListBox: return KAVEL_KIND_LIST;
    case WindowKind::ComboBox: return KAVEL_KIND_COMBO;
    case WindowKind::FilledRect: return KAVEL_KIND_RECT;
    default: return 0;
  }
}

// Drops every '~' mnemonic mark. For example, "~Name:" becomes "Name:".
std::string without_tildes(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '~') out += c;
  }
  return out;
}

// Builds the module's KAVEL_WINDOW_* bits from the view. Only the push button whose handle equals
// enter_target(top) gets the default flag. Monospace is chosen by the text "Monospaced" appearing
// anywhere in the font name.
uint32_t flags_of(const WindowView& view, Hwnd top) {
  uint32_t flags = 0;
  if (view.pos.visible) flags |= KAVEL_WINDOW_VISIBLE;
  if (view.enabled) flags |= KAVEL_WINDOW_ENABLED;
  if (view.focused) flags |= KAVEL_WINDOW_FOCUSED;
  if (view.kind == WindowKind::PushButton && enter_target(top) == view.hwnd) flags |= KAVEL_WINDOW_DEFAULT;
  if ((view.control_flags & CTL_WORDBREAK) != 0) flags |= KAVEL_WINDOW_WRAP;
  if ((view.control_flags & CTL_ALIGN_CENTER) != 0) flags |= KAVEL_WINDOW_CENTER;
  if ((view.control_flags & CTL_ALIGN_RIGHT) != 0) flags |= KAVEL_WINDOW_RIGHT;
  if (view.font.find("Monospaced") != std::string::npos) flags |= KAVEL_WINDOW_MONOSPACE;
  if ((view.frame_flags & FCF_TITLEBAR) != 0) flags |= KAVEL_WINDOW_TITLEBAR;
  if ((view.frame_flags & FCF_SYSMENU) != 0) flags |= KAVEL_WINDOW_CLOSABLE;
  return flags;
}

// A top-level window has no parent view, so its parent is kNoWindow and parent_cx/parent_cy stay
// 0. A part carries its parent's size. The owner is raised to that owner's top-level window.
DesktopWindow from_view(const WindowView& view, Hwnd top, const WindowView* parent) {
  DesktopWindow out;
  out.hwnd = view.hwnd;
  out.parent = parent != nullptr ? parent->hwnd : kNoWindow;
  out.owner = view.owner != kNoWindow ? top_level_window(view.owner) : kNoWindow;
  out.kind = module_kind(view.kind);
  out.flags = flags_of(view, top);
  out.x = view.pos.x;
  out.y = view.pos.y;
  out.cx = view.pos.cx;
  out.cy = view.pos.cy;
  if (parent != nullptr) {
    out.parent_cx = parent->pos.cx;
    out.parent_cy = parent->pos.cy;
  }
  out.text = view.text;
  out.items = view.items;
  out.selection = view.selection;
  return out;
}

// Reads the items of the frame's FID_MENU child. An item counts as disabled when its MIA_DISABLED
// attribute bit is set.
std::vector<DesktopMenuItem> menu_of(Hwnd frame) {
  std::vector<DesktopMenuItem> out;
  for (const MenuItem& item : query_menu_items(window_from_id(frame, FID_MENU))) {
    out.push_back({item.id, (item.attribute & MIA_DISABLED) != 0, item.text});
  }
  return out;
}

// Only these three kinds are given a label by describe_parts.
bool is_input_control(WindowKind kind) {
  return kind == WindowKind::EntryField || kind == WindowKind::ListBox || kind == WindowKind::ComboBox;
}

// How a name reads aloud: no mnemonic marks, no closing colon.
std::string spoken(const std::string& text) {
  std::string out = without_tildes(text);
  while (!out.empty() && (out.back() == ':' || out.back() == ' ')) out.pop_back();
  return out;
}

// The text that labels a field or list, as a person reads the dialog: a
// static text on the level of its first line and left of it, else one just
// above it, else the group box around it.
std::string label_for(const WindowPos& c, const std::vector<WindowView>& siblings) {
  constexpr int32_t kLine = 14;  // a line of text in dialog units, with its spacing
  // The checks treat y as growing upward, so c.y + c.cy is the control's upper edge, where its
  // first line sits.
  const int32_t top = c.y + c.cy;
  const WindowView* best = nullptr;
  for (const WindowView& s : siblings) {  // left of the first line
    const WindowPos& p = s.pos;
    if (s.kind != WindowKind::StaticText || s.text.empty()) continue;
    // A static matches when its right edge ends at most 2 units past the control's left edge and
    // its height overlaps the kLine band under the upper edge. Among matches, the one reaching
    // furthest right (the nearest) wins. Example: a control at x=60, y=40, cy=12 has top=52; a
    // static at x=5, cx=50, y=42, cy=8 ends at 55 ≤ 62, with 42 < 52 and 50 > 38, so it matches.
    if (p.x + p.cx <= c.x + 2 && p.y < top && p.y + p.cy > top - kLine &&
        (best == nullptr || p.x + p.cx > best->pos.x + best->pos.cx)) {
      best = &s;
    }
  }
  for (const WindowView& s : siblings) {  // just above
    const WindowPos& p = s.pos;
    if (best != nullptr) break;
    // The static's bottom must lie from 2 units below to kLine above the control's upper edge, and
    // the two must overlap across. The first such static in sibling order wins.
    if (s.kind == WindowKind::StaticText && !s.text.empty() && p.y >= top - 2 && p.y <= top + kLine &&
        p.x < c.x + c.cx && p.x + p.cx > c.x) {
      best = &s;
    }
  }
  for (const WindowView& s : siblings) {  // the group around it
    const WindowPos& p = s.pos;
    if (best != nullptr) break;
    // The group box must enclose the control on all four sides.
    if (s.kind == WindowKind::GroupBox && p.x <= c.x && p.y <= c.y && p.x + p.cx >= c.x + c.cx &&
        p.y + p.cy >= top) {
      best = &s;
    }
  }
  // With no match the label is empty.
  return best != nullptr ? spoken(best->text) : "";
}

// Looks only at direct children of `top`. Children that cannot be described, or whose kind maps to
// 0, are left out before labels are searched, so a label can only come from a part that is also
// sent.
void describe_parts(const WindowView& top, std::vector<DesktopWindow>* out) {
  std::vector<WindowView> parts;
  for (Hwnd child : top.children) {
    WindowView view;
    if (describe_window(child, &view) && module_kind(view.kind) != 0) parts.push_back(std::move(view));
  }
  for (const WindowView& view : parts) {
    DesktopWindow part = from_view(view, top.hwnd, &top);
    // The sibling list holds the control itself, but as an entry, list or combo it never passes
    // the static or group tests.
    if (is_input_control(view.kind)) part.label = label_for(view.pos, parts);
    out->push_back(std::move(part));
  }
}

}  // namespace

// Only frames and dialogs among the top-level windows are sent, and only frames carry a menu. Each
// window is pushed before its parts, so a parent always precedes its children.
std::vector<DesktopWindow> describe_desktop_windows() {
  std::vector<DesktopWindow> out;
  for (Hwnd hwnd : top_level_windows()) {
    WindowView view;
    if (!describe_window(hwnd, &view)) continue;
    if (view.kind != WindowKind::Frame && view.kind != WindowKind::Dialog) continue;
    DesktopWindow top = from_view(view, hwnd, nullptr);
    if (view.kind == WindowKind::Frame) top.menu = menu_of(hwnd);
    out.push_back(std::move(top));
    describe_parts(view, &out);
  }
  return out;
}

std::string desktop_window_signature(const DesktopWindow& w) {
  std::string out;
  // The handle itself is left out. Numbers are cast to int32_t and written comma-separated, e.g.
  // "0,3,1,5,…".
  for (int32_t number : {static_cast<int32_t>(w.parent), static_cast<int32_t>(w.owner),
                         static_cast<int32_t>(w.kind), static_cast<int32_t>(w.flags), w.x, w.y,
                         w.cx, w.cy, w.parent_cx, w.parent_cy, w.selection}) {
    out += std::to_string(number);
    out += ',';
  }
  // Texts are preceded by their length, so no text can pass for another.
  auto add = [&out](const std::string& text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
  };
  add(w.text);
  add(w.label);
  out += '[';
  for (const std::string& item : w.items) add(item);
  out += ']';
  for (const DesktopMenuItem& item : w.menu) {
    // Each menu item becomes its id and 'd' (disabled) or 'e', then its text, e.g. "12e4:Open".
    out += std::to_string(item.id) + (item.disabled ? "d" : "e");
    add(item.text);
  }
  return out;
}

// Keyboard focus belongs to the active dialog when there is one, otherwise to the main frame.
Hwnd desktop_active_window() {
  const Hwnd dialog = active_dialog();
  return dialog != kNoWindow ? dialog : main_frame();
}

}  // namespace kavel
