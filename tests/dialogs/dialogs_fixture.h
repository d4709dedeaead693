// A fresh window system and delivery state for each dialog test: the
// headless renderer acts as the user, a manual clock drives the timers, an
// object window stands in for the main window's client and records the
// commands the dialogs post to it, and a scratch directory holds the
// places the destination dialog offers.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/drive_list.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "shell/delivery_state.h"
#include "support/scratch_dir.h"
#include "ui/headless/headless_renderer.h"

namespace kavel::testing {

using kavel::test::ScratchDir;

struct PostedCommand {
  uint16_t command;
  MParam flag;
  bool operator==(const PostedCommand&) const = default;
};

class DialogsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSettleMessage = WM_USER + 77;

  explicit DialogsTest(HeadlessOptions options = {})
      : screen_(options), system_(&screen_, clock_.function()) {
    WindowSpec spec;
    spec.parent = HWND_OBJECT;
    spec.proc = [this](Hwnd hwnd, uint32_t msg, MParam mp1, MParam mp2) -> MResult {
      if (msg == WM_COMMAND) commands_.push_back({short1_from_mp(mp1), mp2});
      if (msg == kSettleMessage) settled_ = true;
      if (msg == WM_COMMAND || msg == kSettleMessage) return 0;
      return def_window_proc(hwnd, msg, mp1, mp2);
    };
    state_.client = create_window(spec);
    state_.packed_file_path = "/downloads/pkg.run";
  }

  // Runs the loop until everything the user did so far, and what that
  // posted in turn, has been handled.
  void settle() {
    for (int round = 0; round < 2; ++round) {
      settled_ = false;
      post_msg(state_.client, kSettleMessage, 0, 0);
      ASSERT_TRUE(run_until([&] { return settled_; }));
    }
  }

  // Two places in the scratch directory: the home directory "~" and a data
  // disk, both fixed, home with more room, so "~" is preselected.
  void make_places() {
    home_ = scratch_.path() + "/home";
    data_ = scratch_.path() + "/data";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(data_);
    places_ = {{"~", home_, 9'000'000ull * 1024, 20'000'000ull * 1024, true},
               {data_, data_, 1'000'000ull * 1024, 20'000'000ull * 1024, true}};
  }
  // The places as they stand in places_; a path on one of them measures as
  // that place's free space, any other path as the running system's.
  PlaceSource place_source() {
    return {[this] { return places_; }, home_, [this](const std::string& path) -> std::optional<FileSystemSpace> {
              if (const Place* place = place_of(places_, path)) {
                return FileSystemSpace{place->free_bytes, kFakeBlockSize, place->path};
              }
              return file_system_space(path);
            }};
  }
  static constexpr uint64_t kFakeBlockSize = 4096;

  HeadlessRenderer screen_;
  ManualClock clock_;
  DeliveryState state_;
  WindowSystem system_;
  std::vector<PostedCommand> commands_;
  bool settled_ = false;

  ScratchDir scratch_;
  std::string home_;
  std::string data_;
  std::vector<Place> places_;
};

}  // namespace kavel::testing
