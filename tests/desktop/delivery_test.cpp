// The real packed file in real windows on an X display of the tests' own:
// a person's whole delivery, Cancel with rollback, the removal offered on a
// second run, the About box and the quit question, driven with the keyboard
// and the close button as a person drives them, and read back on disk, in
// the profile and in the exit status; and the silent fall back when no
// display can be reached. With KAVEL_SAVE_SCREENS=DIR the windows are also
// kept as pictures (scripts/desktop_screens makes docs/screens with it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "x_display.h"
#include "support/text_file.h"

namespace kavel::testing {
namespace {

namespace fs = std::filesystem;
using kavel::test::read_text;
using kavel::test::write_text;

// Boxes take the program's caption as their title; the main window adds
// the product's name to it.
constexpr const char* kBoxTitle = "^Orvane Product Delivery Application$";
constexpr const char* kMainTitle = "^Orvane Product Delivery Application - ";
constexpr const char* kDestinationTitle = "^Select Product Destination$";
constexpr const char* kProgressTitle = "^Unpacking and copying files$";
constexpr const char* kAboutTitle = "^About Box$";
// How long a state the program reaches may take on a busy machine.
constexpr int kStateMs = 60000;

// Bytes that do not compress, the same on every run.
std::string noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

size_t files_below(const fs::path& dir) {
  size_t count = 0;
  if (!fs::exists(dir)) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

class DesktopDelivery : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Pictures kept for the documentation show a short, steady path.
    const bool keeping = std::getenv("KAVEL_SAVE_SCREENS") != nullptr;
    root_ = fs::temp_directory_path() / (keeping ? std::string("demo") : "kavel-desktop-" + std::to_string(getpid()));
    fs::remove_all(root_);
    const fs::path small = root_ / "source" / "orchard";
    write_text(small / "NOTES.TXT", "Orchard Notes\n");
    write_text(small / "data" / "trees.txt", noise(30000, 1));
    write_text(small / "setup.sh",
               "#!/bin/sh\necho \"${DBUS_SESSION_BUS_ADDRESS-unset}\" > \"$HOME/setup-bus\"\npwd > \"$HOME/setup-ran\"\n");
    pack(small, root_ / "orchard.run", "--setup setup.sh");
  }

  static void TearDownTestSuite() { fs::remove_all(root_); }

  // Many stored files, so that unpacking lasts long enough to cancel.
  static void make_large_product() {
    if (fs::exists(root_ / "library.run")) return;
    const fs::path large = root_ / "source" / "library";
    for (int d = 0; d < 60; ++d) {
      for (int f = 0; f < 300; ++f) {
        write_text(large / ("shelf" + std::to_string(d)) / ("book" + std::to_string(f)),
                   noise(2048, static_cast<uint32_t>(d * 1000 + f)));
      }
    }
    pack(large, root_ / "library.run", "--store");
    fs::remove_all(large);
  }

 protected:
  void SetUp() override {
    const std::string missing = desktop_tools_missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    // At scale 2 the screen is twice as large, as a dense screen is.
    const char* scale = std::getenv("GDK_SCALE");
    const int factor = scale != nullptr && std::string(scale) == "2" ? 2 : 1;
    display_ = std::make_unique<XDisplay>(1280 * factor, 800 * factor);
    ASSERT_TRUE(display_->ok()) << "Xvfb did not start";
    home_ = root_ / ("home-" + std::to_string(counter_++));
    fs::create_directories(home_);
  }

  static void pack(const fs::path& source, const fs::path& output, const std::string& options) {
    const std::string command = std::string(KAVEL_PACK_BIN) + " --stub " + KAVEL_BIN +
                                " --quiet --description " + shell_quote("Orchard Notes") + " " + options +
                                " " + shell_quote(source.string()) + " " + shell_quote(output.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::vector<std::string> environment() const {
    std::vector<std::string> env = {"HOME=" + home_.string(),
                                    "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                                    "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "DISPLAY=" + display_->name()};
    if (const char* scale = std::getenv("GDK_SCALE")) env.push_back(std::string("GDK_SCALE=") + scale);
    // In the sanitizer builds: whole stacks, so that only the toolkit's own
    // leaks are let pass.
    env.push_back("ASAN_OPTIONS=fast_unwind_on_malloc=0");
    env.push_back(std::string("LSAN_OPTIONS=suppressions=") + KAVEL_SOURCE_DIR + "/tests/desktop/toolkit_leaks.supp:print_suppressions=0");
    return env;
  }

  // Starts a packed file; windows are asked for by name, so that standard
  // error says why when they cannot be had (the whole delivery takes the
  // program's own choice).
  std::unique_ptr<Program> start(const std::string& packed, std::vector<std::string> args = {"--ui=desktop"}) {
    args.insert(args.begin(), (root_ / packed).string());
    return std::make_unique<Program>(args, environment(), (home_ / "stdout").string(),
                                     (home_ / "stderr").string());
  }

  // The main window, once it names the product. Until then its title is
  // a box's: it is never taken for one.
  std::string main_window() {
    const std::string id = display_->wait_for_window(kMainTitle);
    seen_boxes_.push_back(id);
    return id;
  }

  // The next box, one that was not there before.
  std::string next_box() {
    const std::string box = display_->wait_for_window(kBoxTitle, seen_boxes_);
    seen_boxes_.push_back(box);
    return box;
  }

  // Keeps the screen as a picture for the documentation, when asked to.
  void keep_screen(const std::string& name) const {
    const char* dir = std::getenv("KAVEL_SAVE_SCREENS");
    if (dir != nullptr) display_->screenshot((fs::path(dir) / (name + ".png")).string());
  }

  std::string profile() const { return read_text(home_ / ".config" / "kavel" / "profile.ini"); }

  static inline fs::path root_;
  static inline int counter_ = 0;
  std::unique_ptr<XDisplay> display_;
  fs::path home_;
  std::vector<std::string> seen_boxes_;
};

TEST_F(DesktopDelivery, WholeDeliveryFromDestinationToSetupProgram) {
  auto program = start("orchard.run", {});
  const std::string destination = display_->wait_for_window(kDestinationTitle);
  ASSERT_FALSE(destination.empty()) << read_text(home_ / "stderr");
  ASSERT_FALSE(main_window().empty()) << "the main window shows the product";
  keep_screen("destination");
  // Browse has the keyboard first; Tab goes on to the path, whose text is
  // typed over.
  const fs::path place = home_ / "apps" / "orchard";
  display_->keys(destination, "Tab ctrl+a");
  display_->type(destination, place.string());
  display_->keys(destination, "Return");
  // The directory does not exist: asked to create it; OK.
  const std::string create = next_box();
  ASSERT_FALSE(create.empty());
  keep_screen("create_question");
  display_->keys(create, "Return");
  // Success, then the reminder that the files can be removed later.
  const std::string success = next_box();
  ASSERT_FALSE(success.empty());
  keep_screen("success");
  display_->keys(success, "Return");
  const std::string reminder = next_box();
  ASSERT_FALSE(reminder.empty());
  keep_screen("reminder");
  display_->keys(reminder, "Return");
  EXPECT_EQ(program->wait_exit(), 0) << read_text(home_ / "stderr");
  EXPECT_EQ(read_text(place / "NOTES.TXT"), "Orchard Notes\n");
  EXPECT_EQ(read_text(place / "data" / "trees.txt"), noise(30000, 1));
  EXPECT_NE(profile().find(place.string()), std::string::npos) << profile();
  // The setup program ran in the destination, on its own, after we ended.
  poll_until([&] { return !read_text(home_ / "setup-ran").empty(); }, kStateMs);
  EXPECT_EQ(read_text(home_ / "setup-ran"), place.string() + "\n");
  // It finds the session bus as the user left it (here none), not the
  // "disabled:" that our toolkit was given.
  EXPECT_EQ(read_text(home_ / "setup-bus"), "unset\n");
  EXPECT_EQ(read_text(home_ / "stderr"), "");
}

TEST_F(DesktopDelivery, CancelDuringUnpackingRollsBack) {
  make_large_product();
  auto program = start("library.run");
  const std::string destination = display_->wait_for_window(kDestinationTitle);
  ASSERT_FALSE(destination.empty()) << read_text(home_ / "stderr");
  ASSERT_FALSE(main_window().empty());
  display_->keys(destination, "Return");
  const std::string create = next_box();
  ASSERT_FALSE(create.empty());
  display_->keys(create, "Return");
  const std::string progress = display_->wait_for_window(kProgressTitle);
  ASSERT_FALSE(progress.empty());
  // Cancel once the unpacking is under way (a picture is kept with the bar
  // further on).
  const size_t under_way = std::getenv("KAVEL_SAVE_SCREENS") != nullptr ? 3000 : 1;
  poll_until([&] { return files_below(home_ / "library") >= under_way; }, kStateMs);
  keep_screen("progress");
  // Escape is the dialog's Cancel: it asks, and the unpacking waits.
  display_->keys(progress, "Escape");
  const std::string question = next_box();
  ASSERT_FALSE(question.empty());
  keep_screen("cancel_question");
  ASSERT_GT(files_below(home_ / "library"), 0u) << "nothing was unpacked before the question";
  ASSERT_LT(files_below(home_ / "library"), 18000u) << "the product was unpacked before Cancel";
  // Yes: what was written is removed, and the delivery ends as cancelled.
  display_->keys(question, "Return");
  const std::string not_unpacked = next_box();
  ASSERT_FALSE(not_unpacked.empty());
  display_->keys(not_unpacked, "Return");
  EXPECT_EQ(program->wait_exit(), 5) << read_text(home_ / "stderr");
  EXPECT_EQ(files_below(home_ / "library"), 0u);
  EXPECT_EQ(profile().find("library"), std::string::npos) << profile();
}

TEST_F(DesktopDelivery, SecondRunOffersToRemoveTheFirst) {
  const std::string first = (home_ / "first").string();
  std::string command;
  for (const std::string& variable : environment()) command += shell_quote(variable) + " ";
  command = "env -i " + command + shell_quote((root_ / "orchard.run").string()) + " --quiet --target " +
            shell_quote(first) + " </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(fs::exists(home_ / "first" / "NOTES.TXT"));
  auto program = start("orchard.run");
  ASSERT_FALSE(main_window().empty()) << read_text(home_ / "stderr");
  const std::string question = next_box();
  ASSERT_FALSE(question.empty()) << read_text(home_ / "stderr");
  keep_screen("second_run");
  // Yes by its mnemonic.
  display_->keys(question, "alt+y");
  const std::string removed = next_box();
  ASSERT_FALSE(removed.empty());
  display_->keys(removed, "Return");
  EXPECT_EQ(program->wait_exit(), 0) << read_text(home_ / "stderr");
  EXPECT_FALSE(fs::exists(home_ / "first" / "NOTES.TXT"));
  EXPECT_EQ(files_below(home_ / "first"), 0u);
}

TEST_F(DesktopDelivery, AboutBoxAndQuitQuestion) {
  for (const char* dir : {"Documents", "Projects", "Music"}) fs::create_directories(home_ / dir);
  auto program = start("orchard.run");
  const std::string destination = display_->wait_for_window(kDestinationTitle);
  ASSERT_FALSE(destination.empty()) << read_text(home_ / "stderr");
  const std::string frame = main_window();
  ASSERT_FALSE(frame.empty());
  // Browse has the keyboard: Space presses it; the chooser's close button
  // is its Cancel.
  display_->keys(destination, "space");
  const std::string chooser = display_->wait_for_window("^Choose Destination Directory$");
  ASSERT_FALSE(chooser.empty());
  keep_screen("chooser");
  ASSERT_TRUE(display_->close(chooser));
  ASSERT_TRUE(display_->wait_gone(chooser));
  // Alt+A is the menu's About, from wherever the keyboard is.
  display_->keys(destination, "alt+a");
  const std::string about = display_->wait_for_window(kAboutTitle);
  ASSERT_FALSE(about.empty());
  keep_screen("about");
  display_->keys(about, "Return");
  ASSERT_TRUE(display_->wait_gone(about));
  // The main window's close button asks whether to quit; No keeps going.
  ASSERT_TRUE(display_->close(frame));
  const std::string stay = next_box();
  ASSERT_FALSE(stay.empty());
  keep_screen("quit_question");
  display_->keys(stay, "alt+n");
  ASSERT_TRUE(display_->wait_gone(stay));
  EXPECT_EQ(program->wait_exit(300), -1) << "No ended the program";
  // Yes ends it, as cancelled, with nothing written.
  ASSERT_TRUE(display_->close(frame));
  const std::string quit = next_box();
  ASSERT_FALSE(quit.empty());
  display_->keys(quit, "alt+y");
  EXPECT_EQ(program->wait_exit(), 5) << read_text(home_ / "stderr");
  EXPECT_FALSE(fs::exists(home_ / "orchard"));
  EXPECT_EQ(read_text(home_ / "stderr"), "");
}

// The validation box shows only while a large file is checked: a picture
// of it is taken for the documentation only, from a product made for it.
TEST_F(DesktopDelivery, ValidationBoxPicture) {
  if (std::getenv("KAVEL_SAVE_SCREENS") == nullptr) GTEST_SKIP() << "only when taking pictures";
  const fs::path source = root_ / "source" / "archive";
  write_text(source / "archive.bin", noise(size_t{600} << 20, 7));
  pack(source, root_ / "archive.run", "--store");
  fs::remove_all(source);
  auto program = start("archive.run");
  // Its frame has neither title nor border.
  const std::string box = display_->wait_for_window("^$");
  ASSERT_FALSE(box.empty());
  // Mapped is not yet drawn: wait until the middle of the screen, where it
  // stands, shows neither the bare screen nor the main window.
  auto middle = [this] {
    return shell_output("DISPLAY=" + display_->name() + " import -window root -gravity center -crop 1x1+0+0 txt:- 2>/dev/null");
  };
  poll_until(
      [&] {
        const std::string pixel = middle();
        return pixel.find("black") == std::string::npos && pixel.find("cyan") == std::string::npos;
      },
      kStateMs);
  keep_screen("validation");
  EXPECT_FALSE(display_->wait_for_window(kDestinationTitle).empty());
  fs::remove(root_ / "archive.run");
}

// No display to be had: without a terminal either, the advice and exit 2;
// only --ui=desktop says why the windows did not come.
TEST_F(DesktopDelivery, FallsBackSilentlyWithoutADisplay) {
  struct Case {
    const char* display;  // nullptr: unset
    bool ask_for_desktop;
  };
  for (const Case& c : {Case{nullptr, false}, Case{":4711", false}, Case{nullptr, true}, Case{":4711", true}}) {
    SCOPED_TRACE(std::string(c.display != nullptr ? c.display : "(unset)") + (c.ask_for_desktop ? " --ui=desktop" : ""));
    std::vector<std::string> env = {"HOME=" + home_.string(), "PATH=/usr/bin:/bin"};
    if (c.display != nullptr) env.push_back(std::string("DISPLAY=") + c.display);
    std::vector<std::string> args = {(root_ / "orchard.run").string()};
    if (c.ask_for_desktop) args.push_back("--ui=desktop");
    Program program(args, env, (home_ / "stdout").string(), (home_ / "stderr").string());
    EXPECT_EQ(program.wait_exit(), 2);
    const std::string error = read_text(home_ / "stderr");
    EXPECT_EQ(error.find("kavel: no desktop:") != std::string::npos, c.ask_for_desktop) << error;
    EXPECT_NE(error.find("needs a terminal or a display"), std::string::npos) << error;
    // One line more than the advice when asked, none otherwise: no
    // toolkit's warnings.
    const size_t lines = static_cast<size_t>(std::count(error.begin(), error.end(), '\n'));
    EXPECT_EQ(lines, c.ask_for_desktop ? 4u : 3u) << error;
    EXPECT_FALSE(fs::exists(home_ / "orchard"));
  }
}

}  // namespace
}  // namespace kavel::testing
