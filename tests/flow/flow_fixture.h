// A fixture for delivery tests: a scratch home with its own profile, a
// packed file in ~/Downloads, a fresh DeliveryState and a headless user for
// each run, and the current directory and environment put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "resources/dialog_templates.h"
#include "shell/delivery_state.h"
#include "shell/start_up.h"
#include "shell/unattended.h"
#include "support/section_writer.h"
#include "ui/headless/headless_renderer.h"

namespace kavel::test {

// The headless user, with a hook that runs inside each paint call. The
// worker's progress repaint is a synchronous send, so code in the hook runs
// while the worker waits for it: a test can stop the worker at an exact spot.
class TestUser : public HeadlessRenderer {
 public:
  explicit TestUser(HeadlessOptions options = {}) : HeadlessRenderer(options) {}
  std::function<void()> on_paint;
  void paint(const PaintOp& op) override {
    HeadlessRenderer::paint(op);
    if (on_paint) on_paint();
  }
};

inline bool path_exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits up to five seconds for a file a detached program writes.
inline bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (path_exists(path) && !file_text(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A scratch directory, removed with its contents at the end.
struct ScratchDirectory {
  ScratchDirectory() {
    char pattern[] = "/tmp/kavel-flow-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

class FlowTest : public ::testing::Test {
 protected:
  FlowTest() {
    char buffer[4096];
    saved_cwd_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
    char pattern[] = "/tmp/kavel-flow-XXXXXX";
    root_ = mkdtemp(pattern);
    home_ = root_ + "/home";
    std::filesystem::create_directories(home_ + "/Downloads");
    packed_ = home_ + "/Downloads/pkg.run";
    destination_ = root_ + "/dest";
    save_env("HOME", home_);
    save_env("XDG_CONFIG_HOME", root_ + "/config");
    profile_.path = root_ + "/config/kavel/profile.ini";
    new_run();
  }
  ~FlowTest() override {
    state_.reset();
    (void)chdir(saved_cwd_.c_str());
    for (auto& [name, value] : saved_env_) {
      if (value.second) {
        setenv(name.c_str(), value.first.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // A fresh state and user, as a new start of the packed file has.
  void new_run(HeadlessOptions options = {}) {
    user_ = std::make_unique<TestUser>(options);
    state_ = std::make_unique<DeliveryState>();
    state_->settings.profile = profile_;
    state_->settings.home = home_;
    state_->settings.announce = nullptr;
    state_->settings.session_mode = SessionMode::kHeadless;
    state_->packed_file_path = packed_;
  }

  int run() { return run_delivery(*state_, user_.get()); }

  // The usual product: a file in the destination's root, a directory with a
  // file, and a setup script that records where and with what it ran.
  SectionWriter product() {
    SectionWriter w;
    w.set_product("ORCHARD", "Orchard Notes");
    w.add_directory(".");
    w.add_member(stored_member(".\\README.TXT", std::string("read me\n")));
    w.add_directory(".\\DOCS");
    w.add_member(compressed_member(".\\DOCS\\GUIDE.TXT", std::string(3000, 'g')));
    w.add_member(stored_member(".\\SETUP.SH", std::string(
        "pwd > ran.tmp\nfor a in \"$@\"; do echo \"[$a]\" >> ran.tmp; done\nmv ran.tmp ran.txt\n")));
    w.set_setup("SETUP.SH", "one 'two words' $HOME");
    return w;
  }

  // The user accepts `directory` in the destination dialog.
  void choose(const std::string& directory) {
    user_->on_dialog(DLG_DESTINATION, [directory](HeadlessRenderer& hands, Hwnd dialog) {
      hands.type_text(dialog, 304, directory);
      hands.press_button(dialog, DID_OK);
    });
  }
  void cancel_destination_dialog() {
    user_->on_dialog(DLG_DESTINATION,
                     [](HeadlessRenderer& hands, Hwnd dialog) { hands.press_button(dialog, DID_CANCEL); });
  }

  // The string ids of the boxes shown, in order, among those listed.
  std::vector<uint32_t> shown(const std::vector<uint32_t>& ids) const {
    std::vector<uint32_t> seen;
    for (const ShownBox& box : user_->boxes()) {
      for (uint32_t id : ids) {
        if (box.view.message_id == id) {
          seen.push_back(id);
          break;
        }
      }
    }
    return seen;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (const ShownBox& box : user_->boxes()) all.push_back(box.view.text);
    return all;
  }

  std::optional<std::string> record() const {
    return read_profile_value(profile_, "ORCHARD", "PKG.RUN");
  }

  void save_env(const char* name, const std::string& value) {
    const char* old = getenv(name);
    saved_env_.push_back({name, {old ? old : "", old != nullptr}});
    setenv(name, value.c_str(), 1);
  }

  std::string saved_cwd_;
  std::string root_;
  std::string home_;
  std::string packed_;
  std::string destination_;
  ProfileFile profile_;
  std::unique_ptr<TestUser> user_;
  std::unique_ptr<DeliveryState> state_;
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_env_;
};

// Ids of the flow's messages, for `shown`.
inline const std::vector<uint32_t> kFlowMessages = {907, 911, 912, 914, 916, 920, 935, 942,
                                                    950, 951, 952, 953};

}  // namespace kavel::test
