// The headless renderer: no screen. A script acts as the user and the records
// say what the screen would have shown.
//
// Tests and unattended runs give it rules: what to do when a dialog appears
// ("when dialog 300 shows, type X into 304 and press OK"), how to answer
// message boxes (by the start of their text, or by a policy that sees text,
// caption and style), and a list of steps to take, in order, whenever the
// main thread is idle. Everything the script does goes through the same user
// input functions a real renderer reports to (platform/input.h), so it obeys
// the same rules: a disabled button cannot be pressed. It records every box
// shown, every paint call and every sound, and can describe the screen.
// Rules and steps run inside the main thread's wait, so they act and read
// only: they never run a loop of their own or show a box. Main thread only,
// like every renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/renderer.h"

namespace kavel {

struct HeadlessOptions {
  Size desktop{320, 200};  // 80 by 25 character cells
  Size border{1, 1};
  // A box no rule answers gets its default button; false leaves it open
  // until a step or a test answers it.
  bool answer_unmatched_boxes = true;
  // Changes from other threads rouse the main thread at once, so that steps
  // waiting for them run; an unattended run, which only answers, needs not.
  bool follow_changes = true;
};

// A box as it was shown, and how it was answered.
struct ShownBox {
  MessageBoxView view;
  bool answered = false;
  uint32_t result = 0;
};

// One sound the program made.
struct Sound {
  bool is_alarm = true;
  AlarmKind kind = WA_ERROR;
  uint32_t frequency_hz = 0;
  uint32_t duration_ms = 0;
};

class HeadlessRenderer : public Renderer {
 public:
  using DialogAction = std::function<void(HeadlessRenderer& user, Hwnd dlg)>;
  // Returns the button to press, or nothing to leave the box to later rules.
  using BoxPolicy = std::function<std::optional<uint32_t>(const MessageBoxView& box)>;
  // Returns true when the step is done; false to be asked again next time.
  using Step = std::function<bool(HeadlessRenderer& user)>;

  explicit HeadlessRenderer(HeadlessOptions options = {});

  // --- The script.
  // Runs `action` each time a dialog with that id shows.
  void on_dialog(uint16_t dialog_id, DialogAction action);
  // Answers boxes whose text starts with `prefix` with `result`. Earlier
  // rules win.
  void answer_boxes(std::string prefix, uint32_t result);
  // Consulted for boxes no prefix rule answers.
  void set_box_policy(BoxPolicy policy);
  // Whether boxes no rule answers get their default button (see HeadlessOptions).
  void set_answer_unmatched_boxes(bool answer) { options_.answer_unmatched_boxes = answer; }
  // Sees every box as it opens: unattended runs print them to stderr.
  void set_box_hook(std::function<void(const MessageBoxView&)> hook);
  // Appends a step; the first unfinished step runs whenever the loop is idle.
  void add_step(Step step);
  bool steps_done() const { return steps_.empty(); }

  // --- The user's hands (false when the action is not possible now).
  bool press_button(Hwnd dlg, uint16_t id);
  bool press_enter(Hwnd dlg);
  bool press_escape(Hwnd dlg);
  bool focus(Hwnd dlg, uint16_t id);
  bool tab(Hwnd dlg, bool backwards = false);
  bool type_text(Hwnd dlg, uint16_t id, std::string_view text);
  bool select_item(Hwnd dlg, uint16_t id, int32_t index);
  bool open_item(Hwnd dlg, uint16_t id, int32_t index);
  bool choose_menu_item(Hwnd frame, uint16_t command);
  bool choose_system_menu_item(Hwnd frame, uint16_t command);
  bool press_key(Hwnd frame, std::string_view key);
  bool answer(uint32_t box, uint32_t result);

  // --- What the screen shows.
  // The visible dialog with that id shown last, or kNoWindow.
  Hwnd find_dialog(uint16_t dialog_id) const;
  // A control's text as shown (a combo box: its selected item).
  std::string text_of(Hwnd dlg, uint16_t id) const;
  // The boxes open now, oldest first.
  std::vector<MessageBoxView> open_boxes() const;
  // Every box shown so far, oldest first.
  const std::vector<ShownBox>& boxes() const { return boxes_; }
  const std::vector<PaintOp>& paint_log() const { return paint_log_; }
  void clear_paint_log() { paint_log_.clear(); }
  const std::vector<Sound>& sounds() const { return sounds_; }
  // How often the platform reported a change of this window.
  int changes_reported(Hwnd hwnd) const;
  // Every visible window with its texts, and the open boxes, as lines.
  std::string describe_screen() const;

  // --- Renderer.
  Size desktop_size() const override { return options_.desktop; }
  Size border_size() const override { return options_.border; }
  bool shows_changes_at_once() const override { return options_.follow_changes; }
  void wait_for_input(int wake_fd, int timeout_ms) override;
  void window_changed(Hwnd hwnd) override;
  void message_box_opened(const MessageBoxView& box) override;
  void message_box_closed(uint32_t box, uint32_t result) override;
  void paint(const PaintOp& op) override;
  void alarm(AlarmKind kind) override;
  void beep(uint32_t frequency_hz, uint32_t duration_ms) override;

 private:
  struct DialogRule {
    uint16_t dialog_id;
    DialogAction action;
  };
  struct PrefixRule {
    std::string prefix;
    uint32_t result;
  };

  // Takes one scripted action if one is due; true when it did.
  bool act();
  bool answer_a_box();
  bool run_a_dialog_rule();
  std::optional<uint32_t> decide(const MessageBoxView& box) const;

  HeadlessOptions options_;
  std::vector<DialogRule> dialog_rules_;
  std::vector<PrefixRule> prefix_rules_;
  BoxPolicy policy_;
  std::function<void(const MessageBoxView&)> hook_;
  std::vector<Step> steps_;
  std::vector<Hwnd> handled_dialogs_;  // shown dialogs whose rules ran
  std::vector<ShownBox> boxes_;
  std::vector<PaintOp> paint_log_;
  std::vector<Sound> sounds_;
  std::vector<std::pair<Hwnd, int>> changes_;
};

// One line for a box: "[caption] text {OK/Cancel}", line breaks shown as \n.
std::string format_message_box(const MessageBoxView& box);

}  // namespace kavel
