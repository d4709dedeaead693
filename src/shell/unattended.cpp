// Unattended runs. See unattended.h.
#include "shell/unattended.h"

#include <vector>

#include "platform/dialog.h"
#include "resources/dialog_templates.h"
#include "resources/string_ids.h"
#include "resources/strings.h"
#include "shell/current_directory.h"
#include "shell/delivery_state.h"
#include "dialogs/message_boxes.h"
#include "ui/headless/headless_renderer.h"

namespace kavel {

namespace {

// What an unattended run answers to each question it may meet. Asked
// anything else, it presses the box's default button.
struct Answer {
  uint32_t message_id;
  uint32_t button;
};
constexpr Answer kAnswers[] = {
    {STR_CREATE_DIRECTORY, MBID_OK},  // the --target directory is made
    {STR_LOW_SPACE, MBID_OK},         // the run goes on; a full disk fails it later
    {STR_ALREADY_EXISTS, MBID_YES},   // the --target directory is used as it is
    {STR_UNPACK_FAILED, MBID_YES},    // what was written is removed again
    {STR_CANCEL_QUESTION, MBID_NO},   // nobody asked to cancel
    {STR_QUIT_QUESTION, MBID_NO},
};

// Messages that tell of a problem although their icon is no error's.
constexpr uint32_t kProblemMessages[] = {
    STR_INTERNAL_ERROR, STR_CORRUPTED, STR_UNPACK_FAILED, STR_SETUP_NOT_RUN,
    STR_CANNOT_CREATE,  STR_NOT_VALID, MSG_SETUP_NOT_STARTED,
};

// The messages after which the destination dialog keeps a directory it
// cannot use.
bool refuses_target(const MessageBoxView& box) {
  return box.message_id == STR_CANNOT_CREATE || box.message_id == STR_NOT_VALID;
}

bool is_question(const MessageBoxView& box) { return box.buttons.size() > 1; }

// Whether a box tells of a problem: an error or a warning, or a failure
// that a box with another icon reports (the directory that cannot be
// created, the setup program that cannot be found or started).
bool tells_of_problem(const MessageBoxView& box) {
  const uint32_t icon = box.style & MB_ICON_MASK;
  if (icon == MB_ERROR || icon == MB_WARNING) return true;
  for (uint32_t id : kProblemMessages) {
    if (box.message_id == id) return true;
  }
  return false;
}

void print_box(UnattendedRun& run, const MessageBoxView& box, uint32_t answer) {
  std::string text = box.text;
  if (is_question(box)) text += std::string("\n-> ") + message_box_button_name(answer);
  print_unattended_line(run, text, tells_of_problem(box));
}

bool dialog_open(HeadlessRenderer& user) { return user.find_dialog(DLG_DESTINATION) != kNoWindow; }

}  // namespace

uint32_t unattended_answer(const UnattendedRun& run, const MessageBoxView& box) {
  if (box.message_id == STR_REMOVE_EARLIER) return run.remove ? MBID_YES : MBID_NO;
  for (const Answer& answer : kAnswers) {
    if (box.message_id == answer.message_id) return answer.button;
  }
  return box.default_button;
}

void print_unattended_line(UnattendedRun& run, const std::string& text, bool problem) {
  if (run.messages == nullptr) return;
  if (run.quiet) {
    run.held_back.emplace_back(text, problem);
    return;
  }
  std::fprintf(run.messages, "%s\n", text.c_str());
  std::fflush(run.messages);
}

void end_unattended_run(UnattendedRun& run, int exit_status) {
  if (run.messages != nullptr) {
    for (const auto& [text, problem] : run.held_back) {
      if (exit_status != 0 || problem) std::fprintf(run.messages, "%s\n", text.c_str());
    }
    std::fflush(run.messages);
  }
  run.held_back.clear();
}

void script_unattended_user(HeadlessRenderer& user, DeliveryState& state, UnattendedRun& run) {
  state.settings.notice = [&run](const std::string& text, bool problem) {
    print_unattended_line(run, text, problem);
  };
  user.set_box_policy([&run](const MessageBoxView& box) { return unattended_answer(run, box); });
  user.set_box_hook([&run, &state](const MessageBoxView& box) {
    // The dialog keeps a directory it cannot use; nobody will type another.
    if (refuses_target(box)) state.destination_refused = true;
    print_box(run, box, unattended_answer(run, box));
  });
  const std::string target = run.target;
  user.on_dialog(DLG_DESTINATION, [target](HeadlessRenderer& hands, Hwnd dialog) {
    hands.type_text(dialog, DEST_PATH, target);
    hands.press_button(dialog, DID_OK);
  });
  user.add_step([&state](HeadlessRenderer& hands) {
    if (!state.destination_refused || !dialog_open(hands)) return false;
    return hands.press_button(hands.find_dialog(DLG_DESTINATION), DID_CANCEL);
  });
}

std::string absolute_target(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string current;
  if (save_current_directory(current) != kSuccess) return path;
  return current.back() == '/' ? current + path : current + "/" + path;
}

}  // namespace kavel
