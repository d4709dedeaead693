// The desktop renderer's host side without a display: what the module is
// told of each window (labels, the default button, the focus, and only what
// changed), and what the module's raw input becomes in the platform, on the
// program's own templates in a headless window system.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"
#include "ui/desktop/desktop_input.h"
#include "ui/desktop/desktop_windows.h"
#include "ui/headless/headless_renderer.h"

namespace kavel::testing {
namespace {

class DesktopHostSide : public ::testing::Test {
 protected:
  DesktopHostSide() : windows_(std::make_unique<WindowSystem>(&user_)) {}

  Hwnd open(uint16_t template_id) {
    return load_dialog(HWND_DESKTOP, HWND_DESKTOP, [this](Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
      if (msg == WM_COMMAND) commands_.push_back(short1_from_mp(mp1));
      if (msg == WM_CONTROL) notices_.push_back(short2_from_mp(mp1));
      return def_dlg_proc(dlg, msg, mp1, mp2);
    }, template_id);
  }

  void pump() {
    Msg msg;
    while (peek_msg(&msg)) dispatch_msg(msg);
  }

  std::map<uint16_t, DesktopWindow> parts_of(Hwnd dlg) {
    std::map<uint16_t, DesktopWindow> out;
    for (const DesktopWindow& w : describe_desktop_windows()) {
      if (w.parent == dlg) out[query_window_id(w.hwnd)] = w;
    }
    return out;
  }

  int input(uint32_t kind, Hwnd window, const char* text = nullptr, int32_t index = 0) {
    KavelInput in{};
    in.kind = kind;
    in.window = window;
    in.text = text;
    in.index = index;
    const int taken = take_desktop_input(in);
    pump();
    return taken;
  }

  HeadlessRenderer user_{HeadlessOptions{{320, 200}, {1, 1}, false, false}};
  std::unique_ptr<WindowSystem> windows_;
  std::vector<uint16_t> commands_;
  std::vector<uint16_t> notices_;
};

TEST_F(DesktopHostSide, FieldsAndListsAreNamedByTheTextAPersonReadsAsTheirLabel) {
  const Hwnd destination = open(DLG_DESTINATION);
  set_dlg_item_text(destination, 305, "Space Available:");
  const Hwnd chooser = open(DLG_CHOOSER);
  show_window(chooser, true);
  struct Case {
    Hwnd dlg;
    uint16_t id;
    const char* label;
  } cases[] = {
      {destination, 304, "Destination Directory"},  // the group around the path
      {destination, 306, "Space Available"},        // the text left of the drive list
      {chooser, 260, "Drive"},                      // the texts above
      {chooser, 264, "Directory"},
  };
  for (const Case& c : cases) {
    const DesktopWindow part = parts_of(c.dlg).at(c.id);
    EXPECT_EQ(part.label, c.label) << c.id;
    EXPECT_EQ(part.kind == KAVEL_KIND_ENTRY || part.kind == KAVEL_KIND_COMBO || part.kind == KAVEL_KIND_LIST, true);
  }
}

TEST_F(DesktopHostSide, TheDefaultButtonAndTheFocusAreThePlatformsAndOnlyChangesShowInTheSignature) {
  const Hwnd dlg = open(DLG_DESTINATION);
  std::map<uint16_t, DesktopWindow> before = parts_of(dlg);
  EXPECT_NE(before.at(1).flags & KAVEL_WINDOW_DEFAULT, 0u);
  EXPECT_EQ(before.at(2).flags & KAVEL_WINDOW_DEFAULT, 0u);
  EXPECT_NE(before.at(303).flags & KAVEL_WINDOW_FOCUSED, 0u) << "the first control that takes the focus";
  EXPECT_EQ(desktop_active_window(), dlg);
  // Tab, as the module reports it, moves the focus as the platform says.
  EXPECT_TRUE(input(KAVEL_INPUT_KEY, dlg, "Tab"));
  std::map<uint16_t, DesktopWindow> after = parts_of(dlg);
  EXPECT_NE(after.at(304).flags & KAVEL_WINDOW_FOCUSED, 0u);
  EXPECT_NE(desktop_window_signature(before.at(304)), desktop_window_signature(after.at(304)));
  EXPECT_NE(desktop_window_signature(before.at(303)), desktop_window_signature(after.at(303)));
  EXPECT_EQ(desktop_window_signature(before.at(1)), desktop_window_signature(after.at(1)));
  set_dlg_item_text(dlg, 304, "/opt/a");
  EXPECT_NE(desktop_window_signature(parts_of(dlg).at(304)), desktop_window_signature(after.at(304)));
}

TEST_F(DesktopHostSide, RawInputBecomesThePlatformsUserActions) {
  const Hwnd dlg = open(DLG_DESTINATION);
  const Hwnd path = window_from_id(dlg, 304);
  set_text_limit(dlg, 304, 8);
  // Typing is allowed as far as the field's limit, and reaches the model.
  EXPECT_TRUE(input(KAVEL_INPUT_MAY_TYPE, path, "/opt/ab"));
  EXPECT_FALSE(input(KAVEL_INPUT_MAY_TYPE, path, "/opt/abcd"));
  EXPECT_TRUE(input(KAVEL_INPUT_TEXT, path, "/opt/ab"));
  EXPECT_EQ(dlg_item_text(dlg, 304), "/opt/ab");
  EXPECT_TRUE(input(KAVEL_INPUT_FOCUS, path));
  EXPECT_EQ(query_focus(), path);
  // Enter presses the default button wherever the focus is; the close
  // button and Escape are Cancel; a disabled button cannot be pressed.
  EXPECT_TRUE(input(KAVEL_INPUT_KEY, dlg, "Enter"));
  EXPECT_TRUE(input(KAVEL_INPUT_CLOSE, dlg));
  EXPECT_TRUE(input(KAVEL_INPUT_KEY, dlg, "Escape"));
  enable_control(dlg, 303, false);
  EXPECT_FALSE(input(KAVEL_INPUT_PRESS, window_from_id(dlg, 303)));
  EXPECT_EQ(commands_, (std::vector<uint16_t>{DID_OK, DID_CANCEL, DID_CANCEL}));
  // Keys that mean nothing here are left to the toolkit.
  EXPECT_FALSE(input(KAVEL_INPUT_KEY, dlg, "Left"));
  EXPECT_FALSE(input(KAVEL_INPUT_KEY, dlg, "Alt+Q"));
}

TEST_F(DesktopHostSide, EnterInAListOpensItsSelectedItem) {
  const Hwnd dlg = open(DLG_CHOOSER);
  show_window(dlg, true);
  insert_list_item(dlg, 264, LIT_END, "..");
  insert_list_item(dlg, 264, LIT_END, "docs");
  const Hwnd list = window_from_id(dlg, 264);
  EXPECT_TRUE(input(KAVEL_INPUT_FOCUS, list));
  EXPECT_TRUE(input(KAVEL_INPUT_SELECT, list, nullptr, 1));
  notices_.clear();
  EXPECT_TRUE(input(KAVEL_INPUT_KEY, dlg, "Enter"));
  EXPECT_EQ(notices_, (std::vector<uint16_t>{LN_ENTER}));
  EXPECT_TRUE(commands_.empty()) << "Enter in the list is not OK";
  notices_.clear();
  EXPECT_TRUE(input(KAVEL_INPUT_OPEN, list, nullptr, 0));  // a double click
  EXPECT_EQ(notices_, (std::vector<uint16_t>{LN_SELECT, LN_ENTER}));
}

}  // namespace
}  // namespace kavel::testing
