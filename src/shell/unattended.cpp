// Unattended runs. See unattended.h.
#include "shell/unattended.h"

#include <vector>

#include "platform/dialog.h"
#include "resources/strings.h"
#include "shell/current_directory.h"
#include "shell/delivery_state.h"
#include "dialogs/message_boxes.h"
#include "ui/headless/headless_renderer.h"

namespace kavel {

namespace {

enum : uint32_t {
  kCreateDirectory = 914,
  kCannotCreate = 915,
  kUnpackFailed = 916,
  kCancelQuestion = 940,
  kAlreadyExists = 942,
  kNotValid = 943,
  kLowSpace = 944,
  kRemoveEarlier = 950,
  kQuitQuestion = 953,
};

constexpr uint16_t kDestinationDialog = 300;
constexpr uint16_t kPathField = 304;

// The literal pieces of a table string between its placeholders.
std::vector<std::string> literal_pieces(const std::string& format) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      pieces.emplace_back();
      ++i;
    } else {
      pieces.back() += format[i];
    }
  }
  return pieces;
}

bool is_question(const MessageBoxView& box) { return box.buttons.size() > 1; }

// Whether a box tells of a problem: an error or a warning, or a failure
// that a box with the information icon reports (the directory that cannot
// be created, the setup program that cannot be found or started).
bool tells_of_problem(const MessageBoxView& box) {
  const uint32_t icon = box.style & MB_ICON_MASK;
  return icon == MB_ERROR || icon == MB_WARNING || box.text.rfind("ERROR", 0) == 0 ||
         is_message(box.text, kCannotCreate) || is_message(box.text, kNotValid) ||
         box.text.rfind("Could not start the setup program", 0) == 0;
}

void print_box(UnattendedRun& run, const MessageBoxView& box, uint32_t answer) {
  std::string text = box.text;
  if (is_question(box)) text += std::string("\n-> ") + message_box_button_name(answer);
  print_unattended_line(run, text, tells_of_problem(box));
}

bool dialog_open(HeadlessRenderer& user) { return user.find_dialog(kDestinationDialog) != kNoWindow; }

}  // namespace

bool is_message(const std::string& text, uint32_t id) {
  const std::vector<std::string> pieces = literal_pieces(load_string(id));
  if (pieces.size() == 1 && pieces[0].empty()) return false;
  if (text.compare(0, pieces[0].size(), pieces[0]) != 0) return false;
  size_t at = pieces[0].size();
  for (size_t i = 1; i < pieces.size(); ++i) {
    const size_t found = text.find(pieces[i], at);
    if (found == std::string::npos) {
      // A text cut at its limit may lack its end.
      return text.size() >= kFormattedTextLimit;
    }
    at = found + pieces[i].size();
  }
  return true;
}

uint32_t unattended_answer(const UnattendedRun& run, const MessageBoxView& box) {
  const std::string& text = box.text;
  if (is_message(text, kCreateDirectory) || is_message(text, kLowSpace)) return MBID_OK;
  if (is_message(text, kAlreadyExists) || is_message(text, kUnpackFailed)) return MBID_YES;
  if (is_message(text, kRemoveEarlier)) return run.remove ? MBID_YES : MBID_NO;
  if (is_message(text, kCancelQuestion) || is_message(text, kQuitQuestion)) return MBID_NO;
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
    if (is_message(box.text, kCannotCreate) || is_message(box.text, kNotValid)) state.destination_refused = true;
    print_box(run, box, unattended_answer(run, box));
  });
  const std::string target = run.target;
  user.on_dialog(kDestinationDialog, [target](HeadlessRenderer& hands, Hwnd dialog) {
    hands.type_text(dialog, kPathField, target);
    hands.press_button(dialog, DID_OK);
  });
  user.add_step([&state](HeadlessRenderer& hands) {
    if (!state.destination_refused || !dialog_open(hands)) return false;
    return hands.press_button(hands.find_dialog(kDestinationDialog), DID_CANCEL);
  });
}

std::string absolute_target(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string current;
  if (save_current_directory(current) != kSuccess) return path;
  return current.back() == '/' ? current + path : current + "/" + path;
}

}  // namespace kavel
