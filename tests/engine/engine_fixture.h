// A fixture for engine tests: a scratch directory with a packed file and a
// destination, a fresh Container and Engine.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/scratch_dir.h"
#include "support/section_writer.h"

namespace kavel::test {

// Records what the engine shows: each refresh's percentage and each target.
struct RecordingSink : ProgressSink {
  ProgressState* state = nullptr;
  std::vector<uint32_t> percents;
  std::vector<std::string> targets;
  std::function<void()> on_refresh;
  void refresh() override {
    percents.push_back(state->percent_done.load());
    if (on_refresh) on_refresh();
  }
  void set_target(const char* name) override { targets.push_back(name); }
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { std::filesystem::create_directory(destination_); }

  // Writes the packed file and unpacks it, as a new run would (the locator
  // record is found once per run).
  ResultCode unpack(SectionWriter& w) {
    w.write(packed_);
    return unpack_written(destination_);
  }
  // Unpacks the packed file as it is into `destination`.
  ResultCode unpack_written(const std::string& destination, std::vector<std::string> created = {}) {
    container_ = Container();
    const ResultCode opened = open_packed_file(container_, packed_.c_str());
    if (opened != kSuccess) return opened;
    const ResultCode result = kavel::unpack(engine_, container_, UnpackRequest{destination, std::move(created)});
    // A delivery that succeeded is final, as the flow makes it; a failed one
    // waits for its rollback.
    if (result == kSuccess || result == kNoSections) keep_unpacked(engine_);
    return result;
  }
  // Removes with this test's engine: right after a failed unpack into the
  // same directory, that is its rollback.
  ResultCode remove(const std::string& directory) {
    container_ = Container();
    const ResultCode opened = open_packed_file(container_, packed_.c_str());
    if (opened != kSuccess) return opened;
    return kavel::remove(engine_, container_, directory);
  }
  // Shows the dialog and records progress through `sink_`.
  void watch_progress() {
    progress_.dialog_present = true;
    sink_.state = &progress_;
    engine_.progress = &progress_;
    engine_.sink = &sink_;
  }
  bool exists(const std::string& relative) const {
    struct stat st;
    return lstat((destination_ + "/" + relative).c_str(), &st) == 0;
  }
  std::string content(const std::string& relative) const {
    Bytes bytes = read_file(destination_ + "/" + relative);
    return std::string(bytes.begin(), bytes.end());
  }

  ScratchDir dir_;
  std::string packed_ = dir_ / "packed";
  std::string destination_ = dir_ / "dest";
  Container container_;
  Engine engine_;
  ProgressState progress_;
  RecordingSink sink_;
};

}  // namespace kavel::test
