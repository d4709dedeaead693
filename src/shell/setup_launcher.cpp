// The setup program launcher. See setup_launcher.h.
#include "shell/setup_launcher.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/msgbox.h"
#include "platform/session.h"
#include "platform/shell_words.h"
#include "shell/delivery_state.h"
#include "shell/message_boxes.h"

namespace kavel {

namespace {

constexpr uint32_t kSetupNotRun = 920;

// The name's components below the destination, or false when the name would
// lead out of it. A drive letter in front ("C:") is dropped, as a name
// stored for another system may carry one; "\" separates like "/".
bool relative_components(std::string name, std::vector<std::string>& components) {
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string component = name.substr(start, end - start);
    if (component == "..") return false;
    if (!component.empty() && component != ".") components.push_back(component);
    start = end + 1;
  }
  return !components.empty();
}

int lookup_failure(int error, const std::string& start_directory) {
  struct stat status;
  switch (error) {
    case ENOENT:
      return ::stat(start_directory.c_str(), &status) == 0 ? kSetupFileNotFound : kSetupPathNotFound;
    case ENOTDIR:
      return kSetupPathNotFound;
    case EACCES:
      return kSetupAccessDenied;
    default:
      return error;
  }
}

}  // namespace

int locate_setup_program(const std::string& destination, const std::string& name,
                         std::string& full_name, std::string& start_directory) {
  std::vector<std::string> components;
  if (!relative_components(name, components)) return kSetupFileNotFound;
  full_name = destination;
  if (full_name.empty() || full_name.back() != '/') full_name += '/';
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) full_name += '/';
    full_name += components[i];
  }
  start_directory = full_name.substr(0, full_name.find_last_of('/'));
  if (start_directory.empty()) start_directory = "/";
  struct stat status;
  if (::stat(full_name.c_str(), &status) != 0) return lookup_failure(errno, start_directory);
  return 0;
}

std::string setup_start_failure_text(int error, const std::string& program) {
  return "Could not start the setup program, rc=" + std::to_string(error) + " (" + std::strerror(error) +
         ").\nFailing File: " + program;
}

int start_setup_program(DeliveryState& state, Hwnd owner, const SetupProgram& setup) {
  std::string full_name;
  std::string start_directory;
  const int found = locate_setup_program(state.destination_directory, setup.name, full_name, start_directory);
  if (found != 0) {
    show_string_d(owner, kSetupNotRun, found, MB_OK | MB_INFORMATION);
    return found;
  }
  SetupCommand command;
  const ShellWordsStatus split =
      setup_command(full_name, setup.has_arguments ? setup.arguments : std::string(), command);
  if (split != ShellWordsStatus::kOk) {
    show_message(owner,
                 "Could not start the setup program: in its arguments " + std::string(describe(split)) +
                     ".\nFailing File: " + full_name,
                 MB_OK | MB_INFORMATION);
    return EINVAL;
  }
  if (state.settings.session_mode == SessionMode::kTerminal) {
    // The terminal is ours until our screen is gone; the program's last
    // step hands it over.
    state.pending_setup = {true, command.program, command.argv, start_directory};
    return 0;
  }
  // What we printed so far comes before anything the program prints.
  std::fflush(nullptr);
  const int started = start_detached(command.program, command.argv, start_directory, state.settings.session_mode);
  if (started != 0) {
    show_message(owner, setup_start_failure_text(started, command.program), MB_OK | MB_INFORMATION);
  }
  return started;
}

}  // namespace kavel
