// The real packed file in a real terminal (tmux, 80 x 24): a person's whole
// delivery, cancelling with rollback, removing an earlier delivery, Browse,
// boxes over a moving progress bar, resizing, Ctrl-C, the terminal given
// back on every way out, the terminal types and locales, and the advice
// when there is no terminal to use. Read as a person reads the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tmux_session.h"
#include "support/text_file.h"

namespace kavel::testing {
namespace {

namespace fs = std::filesystem;
using kavel::test::read_text;
using kavel::test::write_text;

constexpr int kSlowMs = 60000;  // unpacking or removing the large product on a busy machine

// Bytes that do not compress, the same on every run.
std::string noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

// The text of a screen line that holds `text`, or "".
std::string line_with(const std::string& screen, const std::string& text) {
  size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  size_t start = screen.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

// The percentage the bar shows, or -1.
int bar_percent(const std::string& screen) {
  std::smatch match;
  static const std::regex percent(R"((\d+) %)");
  return std::regex_search(screen, match, percent) ? std::stoi(match[1]) : -1;
}

class TerminalDelivery : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!tmux_available()) return;
    // Screens kept for the README show a short, steady path.
    bool keeping = std::getenv("KAVEL_SAVE_SCREENS") != nullptr;
    root_ = fs::temp_directory_path() /
            (keeping ? std::string("demo") : "kavel-terminal-" + std::to_string(getpid()));
    fs::remove_all(root_);
    // A small product whose setup program notes where it ran.
    fs::path small = root_ / "source" / "orchard";
    write_text(small / "NOTES.TXT", "Orchard Notes\n");
    write_text(small / "data" / "trees.txt", noise(30000, 1));
    write_text(small / "setup.sh", "#!/bin/sh\npwd > \"$HOME/setup-ran\"\necho SETUP RAN\n");
    pack(small, root_ / "orchard.run", "--setup setup.sh");
  }

  // A large product (many files, stored), so that unpacking lasts a while;
  // made for the test that needs it only, since each test may run in a
  // process of its own.
  static void make_large_product() {
    if (fs::exists(root_ / "library.run")) return;
    fs::path large = root_ / "source" / "library";
    // (A packed file holds at most 65535 directories and files.)
    for (int d = 0; d < 120; ++d) {
      for (int f = 0; f < 540; ++f) {
        write_text(large / ("shelf" + std::to_string(d)) / ("book" + std::to_string(f)),
                   noise(3072, static_cast<uint32_t>(d * 1000 + f)));
      }
    }
    pack(large, root_ / "library.run", "--store");
    fs::remove_all(large);
  }

  static void TearDownTestSuite() {
    if (!root_.empty()) fs::remove_all(root_);
  }

 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    home_ = root_ / ("home-" + std::to_string(counter_++));
    fs::create_directories(home_);
  }

  static void pack(const fs::path& source, const fs::path& output, const std::string& options) {
    std::string command = std::string(KAVEL_PACK_BIN) + " --stub " + KAVEL_BIN + " --quiet --description " +
                          shell_quote("Orchard Notes") + " " + options + " " +
                          shell_quote(source.string()) + " " + shell_quote(output.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::vector<std::string> environment(const std::string& lang = "C.UTF-8") const {
    return {"HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "LANG=" + lang, "LC_ALL="};
  }

  // Runs a packed file in a new terminal; `term` names the terminal type
  // the program is told of (tmux itself sets TERM for its window).
  std::unique_ptr<TmuxSession> start(const std::string& packed, std::vector<std::string> env = {},
                                     const std::string& term = "") {
    if (env.empty()) env = environment();
    std::string command = shell_quote((root_ / packed).string());
    if (!term.empty()) command = "TERM=" + shell_quote(term) + " " + command;
    return std::make_unique<TmuxSession>(command, env);
  }

  // Keeps a screen for the README when KAVEL_SAVE_SCREENS is set.
  void keep_screen(const std::string& name, const std::string& screen) const {
    if (std::getenv("KAVEL_SAVE_SCREENS") == nullptr) return;
    write_text(fs::path(KAVEL_SOURCE_DIR) / "docs" / "screens" / (name + ".txt"), screen);
  }

  // The destination dialog's first question, answered: the default
  // destination is created. The dialog comes once the whole packed file is
  // validated, which for the large product takes a while on a busy machine.
  void accept_default_destination(TmuxSession& term) {
    ASSERT_TRUE(term.wait_for("Select Product Destination", kSlowMs)) << term.screen();
    term.keys({"Enter"});
    ASSERT_TRUE(term.wait_for("Please confirm that you wish to create")) << term.screen();
    term.keys({"Enter"});
  }

  static inline fs::path root_;
  static inline int counter_ = 0;
  fs::path home_;
};

TEST_F(TerminalDelivery, FirstDeliveryRunsFromStartToTheSetupProgram) {
  auto term = start("orchard.run");
  // The whole dialog, not the first lines of its picture.
  ASSERT_TRUE(term->wait_for_all({"Select Product Destination", "[" + (home_ / "orchard").string(),
                                  "[>Browse...<]", "< OK >", "Space Available:", "]"}))
      << term->screen();
  std::string screen = term->screen();
  keep_screen("destination", screen);
  EXPECT_NE(line_with(screen, "Orvane Product Delivery Application").find("Orvane"), std::string::npos);
  EXPECT_NE(line_with(screen, "About").find("About"), std::string::npos);
  EXPECT_NE(screen.find("[" + (home_ / "orchard").string()), std::string::npos) << screen;
  // Browse has the focus; Enter presses the default button, OK.
  EXPECT_NE(screen.find("[>Browse...<]"), std::string::npos);
  EXPECT_NE(screen.find("< OK >"), std::string::npos);
  term->keys({"Enter"});
  ASSERT_TRUE(term->wait_for_all({"Please confirm that you wish to create", "(?)"})) << term->screen();
  keep_screen("message_box", term->screen());
  term->keys({"Enter"});
  ASSERT_TRUE(term->wait_for_all({"Congratulations!", "(i)"})) << term->screen();
  term->keys({"Enter"});
  ASSERT_TRUE(term->wait_for("Temporary installation files extracted to")) << term->screen();
  term->keys({"Enter"});
  // Our screen is gone and the setup program has the terminal.
  ASSERT_TRUE(term->wait_for("EXIT=0 icanon echo")) << term->screen();
  screen = term->screen();
  EXPECT_NE(screen.find("SETUP RAN"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Orvane"), std::string::npos) << "the screen was given back";
  EXPECT_NE(screen.find("icanon echo"), std::string::npos) << screen;
  EXPECT_EQ(read_text(home_ / "setup-ran"), (home_ / "orchard").string() + "\n");
  EXPECT_EQ(read_text(home_ / "orchard" / "NOTES.TXT"), "Orchard Notes\n");
}

TEST_F(TerminalDelivery, CancelDuringUnpackingRollsBackWhileTheScreenKeepsMoving) {
  make_large_product();
  auto term = start("library.run");
  accept_default_destination(*term);
  ASSERT_TRUE(term->wait_for("Unpacking and copying files")) << term->screen();
  ASSERT_TRUE(term->wait_for("Status: Unpacking")) << term->screen();
  // Cancel asks; No lets the unpacking go on.
  term->keys({"Escape"});
  ASSERT_TRUE(term->wait_for_all({"Do you really want to cancel the current operation?", "[>Yes<]  [ No ]", "(?)"}))
      << term->screen();
  keep_screen("cancel_question", term->screen());
  term->keys({"n"});
  ASSERT_TRUE(term->wait_gone("Do you really want to cancel")) << term->screen();
  // The about box opens over the progress dialog and closes with OK; the
  // unpacking went on meanwhile.
  int before = bar_percent(term->screen());
  term->keys({"F10", "Enter"});
  ASSERT_TRUE(term->wait_for("About Box")) << term->screen();
  keep_screen("about", term->screen());
  term->keys({"Enter"});
  ASSERT_TRUE(term->wait_gone("About Box")) << term->screen();
  std::string progress;
  EXPECT_TRUE(term->wait_until([&](const std::string& screen) {
    progress = screen;
    return bar_percent(screen) > before && screen.find("Status: Unpacking") != std::string::npos;
  })) << "the bar stood still at " << before << ": " << progress;
  ASSERT_NE(progress.find("Status: Unpacking"), std::string::npos)
      << "the product is too small to cancel mid-way: " << progress;
  keep_screen("progress", progress);
  // Enough written that removing it lasts a while: the quit question below
  // must meet a removal still running.
  EXPECT_TRUE(term->wait_until([](const std::string& screen) { return bar_percent(screen) >= 40; }, kSlowMs))
      << term->screen();
  // Ctrl-C asks what Cancel asks; Yes cancels and removes what was written.
  term->keys({"C-c"});
  ASSERT_TRUE(term->wait_for("Do you really want to cancel the current operation?")) << term->screen();
  term->keys({"y"});
  ASSERT_TRUE(term->wait_for("Status: Removing")) << term->screen();
  // While the removal runs, Ctrl-C asks to quit; the dialog behind the
  // question goes on showing each file removed.
  term->keys({"C-c"});
  std::string target;
  ASSERT_TRUE(term->wait_until([&target](const std::string& screen) {
    target = line_with(screen, "Target:");
    return screen.find("Are you sure you wish to quit?") != std::string::npos && !target.empty();
  })) << term->screen();
  EXPECT_TRUE(term->wait_gone(target, 3000)) << "the dialog behind the box stood still";
  term->keys({"n"});
  ASSERT_TRUE(term->wait_for("was not unpacked", kSlowMs)) << term->screen();
  term->keys({"Enter"});
  ASSERT_TRUE(term->wait_for("EXIT=5 icanon echo")) << term->screen();
  fs::path destination = home_ / "library";
  size_t left = 0;
  if (fs::exists(destination)) {
    for (auto it = fs::recursive_directory_iterator(destination); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_regular_file()) ++left;
    }
  }
  EXPECT_EQ(left, 0u);
}

TEST_F(TerminalDelivery, SecondRunRemovesTheEarlierDelivery) {
  // The first delivery, done without asking, leaves its record.
  std::string unattended = "HOME=" + shell_quote(home_.string()) + " XDG_CONFIG_HOME=" +
               shell_quote((home_ / ".config").string()) + " " +
               shell_quote((root_ / "orchard.run").string()) + " --quiet --target " +
               shell_quote((home_ / "first").string()) + " </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(unattended.c_str()), 0);
  ASSERT_TRUE(fs::exists(home_ / "first" / "NOTES.TXT"));
  auto term = start("orchard.run");
  ASSERT_TRUE(term->wait_for("was previously unpacked to")) << term->screen();
  keep_screen("second_run", term->screen());
  term->keys({"y"});
  ASSERT_TRUE(term->wait_for("Unpacked files have been removed.")) << term->screen();
  term->keys({"Enter"});
  ASSERT_TRUE(term->wait_for("EXIT=0 icanon echo")) << term->screen();
  EXPECT_FALSE(fs::exists(home_ / "first" / "NOTES.TXT"));
  EXPECT_FALSE(fs::exists(home_ / "first" / "data" / "trees.txt"));
}

TEST_F(TerminalDelivery, BrowseEntersADirectoryAndTakesIt) {
  fs::create_directories(home_ / "projects" / "current");
  fs::create_directories(home_ / "archive");
  auto term = start("orchard.run");
  ASSERT_TRUE(term->wait_for("[>Browse...<]")) << term->screen();
  // The drive list opens on Enter and closes again on Escape.
  term->keys({"Tab", "Tab", "Enter"});
  ASSERT_TRUE(term->wait_for(">~")) << term->screen();
  term->keys({"Escape", "BTab", "BTab"});
  ASSERT_TRUE(term->wait_gone(">~")) << term->screen();
  ASSERT_TRUE(term->wait_for("[>Browse...<]")) << term->screen();
  // Space presses the focused Browse button.
  term->keys({"Space"});
  ASSERT_TRUE(term->wait_for("Choose Destination Directory")) << term->screen();
  ASSERT_TRUE(term->wait_for("projects")) << term->screen();
  keep_screen("chooser", term->screen());
  term->keys({"Tab"});
  ASSERT_TRUE(term->wait_for(">..")) << term->screen();
  term->keys({"Down"});
  ASSERT_TRUE(term->wait_for(">archive")) << term->screen();
  term->keys({"Down"});
  ASSERT_TRUE(term->wait_for(">projects")) << term->screen();
  term->keys({"Enter"});  // enters the directory
  ASSERT_TRUE(term->wait_for("current")) << term->screen();
  term->keys({"Tab", "Enter"});  // Enter on a button presses the default one, OK
  ASSERT_TRUE(term->wait_gone("Choose Destination Directory")) << term->screen();
  EXPECT_TRUE(term->wait_for("[" + (home_ / "projects").string() + " ")) << term->screen();
}

TEST_F(TerminalDelivery, ResizeRedrawsAndASmallTerminalWaits) {
  auto term = start("orchard.run");
  ASSERT_TRUE(term->wait_for("Select Product Destination")) << term->screen();
  term->resize(70, 20);
  ASSERT_TRUE(term->wait_for_all({"This terminal is 70 x 20.", "at least 80 x 24"})) << term->screen();
  keep_screen("too_small", term->screen());
  term->keys({"Enter"});  // nothing to press while nothing shows
  term->resize(100, 30);
  // The dialog is centred in the larger screen: 73 columns from column 13.
  auto bottom_corner = [](const std::string& screen) {
    const size_t corner = screen.rfind("┘");
    if (corner == std::string::npos) return std::string::npos;
    return screen.substr(screen.rfind("\n", corner) + 1).find("└");
  };
  ASSERT_TRUE(term->wait_until([&](const std::string& screen) {
    return screen.find("Select Product Destination") != std::string::npos && bottom_corner(screen) == 13u;
  })) << term->screen();
  std::string screen = term->screen();
  EXPECT_EQ(line_with(screen, "Select Product Destination").find("Orvane"), std::string::npos);
  term->resize(80, 24);
  ASSERT_TRUE(term->wait_for("Select Product Destination")) << term->screen();
  EXPECT_EQ(term->screen().find("Please confirm"), std::string::npos) << "Enter was not taken";
}

TEST_F(TerminalDelivery, CtrlCAsksToQuitAndTheTerminalComesBack) {
  auto term = start("orchard.run");
  ASSERT_TRUE(term->wait_for("Select Product Destination")) << term->screen();
  term->keys({"C-c"});
  ASSERT_TRUE(term->wait_for("Are you sure you wish to quit?")) << term->screen();
  term->keys({"n"});
  ASSERT_TRUE(term->wait_gone("Are you sure you wish to quit?")) << term->screen();
  term->keys({"C-c"});
  ASSERT_TRUE(term->wait_for("Are you sure you wish to quit?")) << term->screen();
  term->keys({"y"});
  ASSERT_TRUE(term->wait_for("EXIT=5 icanon echo")) << term->screen();
  std::string screen = term->screen();
  EXPECT_EQ(screen.find("Select Product Destination"), std::string::npos) << screen;
  EXPECT_NE(screen.find("icanon echo"), std::string::npos) << screen;
}

// Signals that end the program give the terminal back first.
TEST_F(TerminalDelivery, EveryWayOutRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    auto term = start("orchard.run");
    ASSERT_TRUE(term->wait_for("Select Product Destination")) << term->screen();
    int pid = term->program_pid();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    ASSERT_TRUE(term->wait_for("EXIT=" + std::to_string(128 + sig) + " icanon echo")) << sig << term->screen();
    std::string screen = term->screen();
    EXPECT_EQ(screen.find("Select Product Destination"), std::string::npos) << sig << screen;
    EXPECT_NE(screen.find("icanon echo"), std::string::npos) << sig << screen;
  }
}

// A signal before the delivery is recorded is a confirmed Cancel, even once
// every file is written: what was unpacked goes, the terminal comes back,
// and the program says so and ends with 128 + the signal.
TEST_F(TerminalDelivery, ASignalBeforeTheDeliveryIsRecordedRollsItBack) {
  auto term = start("orchard.run");
  accept_default_destination(*term);
  ASSERT_TRUE(term->wait_for("Congratulations!")) << term->screen();
  ASSERT_TRUE(fs::exists(home_ / "orchard" / "NOTES.TXT"));
  const int pid = term->program_pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  ASSERT_TRUE(term->wait_for("EXIT=143 icanon echo")) << term->screen();
  const std::string screen = term->screen();
  EXPECT_NE(screen.find("kavel: ended by SIGTERM; what this run unpacked was removed"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Orvane"), std::string::npos) << "the screen was given back: " << screen;
  EXPECT_FALSE(fs::exists(home_ / "orchard"));
  EXPECT_FALSE(fs::exists(home_ / "setup-ran"));
}

// The shell's screen comes back as it was, as after a pager: nothing of our
// dialogs stays on it after the terminal grew while they showed, and a
// signal leaves the cursor where the shell had it, not on the bottom row.
TEST_F(TerminalDelivery, TheShellsScreenComesBackAsItWas) {
  const std::string command =
      "printf 'SHELL LINE 1\\nSHELL LINE 2\\n'; " + shell_quote((root_ / "orchard.run").string());
  for (bool by_signal : {false, true}) {
    TmuxSession term(command, environment());
    ASSERT_TRUE(term.wait_for("Select Product Destination")) << term.screen();
    term.resize(100, 30);
    ASSERT_TRUE(term.wait_for("Select Product Destination")) << term.screen();
    std::string status;
    if (by_signal) {
      ASSERT_GT(term.program_pid(), 0);
      kill(term.program_pid(), SIGTERM);
      status = "Terminated\nEXIT=143 icanon echo";  // the shell says how we ended
    } else {
      term.keys({"C-c"});
      ASSERT_TRUE(term.wait_for("Are you sure you wish to quit?")) << term.screen();
      term.keys({"y"});
      status = "EXIT=5 icanon echo";
    }
    ASSERT_TRUE(term.wait_for(status)) << term.screen();
    std::string screen = term.screen();
    EXPECT_EQ(screen.rfind("SHELL LINE 1\nSHELL LINE 2\n" + status, 0), 0u) << by_signal << "\n" << screen;
  }
}

TEST_F(TerminalDelivery, CtrlZGivesTheTerminalBackUntilContinued) {
  auto term = start("orchard.run");
  ASSERT_TRUE(term->wait_for("Select Product Destination")) << term->screen();
  int pid = term->program_pid();
  ASSERT_GT(pid, 0);
  term->keys({"C-z"});
  ASSERT_TRUE(term->wait_gone("Select Product Destination")) << term->screen();
  kill(pid, SIGCONT);
  ASSERT_TRUE(term->wait_for("Select Product Destination")) << term->screen();
  term->keys({"C-c"});
  ASSERT_TRUE(term->wait_for("Are you sure you wish to quit?")) << term->screen();
  term->keys({"y"});
  EXPECT_TRUE(term->wait_for("EXIT=5 icanon echo")) << term->screen();
}

// The statically linked terminal library finds the system's terminfo
// entries; a monochrome terminal gets reverse video, a locale that is not
// UTF-8 gets plain box lines.
TEST_F(TerminalDelivery, TerminalTypesAndLocales) {
  struct Case {
    const char* term;
    const char* lang;
    bool colours;
    bool unicode;
  } cases[] = {
      {"xterm-256color", "C.UTF-8", true, true}, {"screen", "C.UTF-8", true, true},
      {"tmux-256color", "C.UTF-8", true, true},  {"linux", "C.UTF-8", true, true},
      {"vt100", "C.UTF-8", false, true},         {"xterm-256color", "C", true, false},
  };
  for (const Case& c : cases) {
    auto term = start("orchard.run", environment(c.lang), c.term);
    ASSERT_TRUE(term->wait_for_all({"Select Product Destination", c.unicode ? "└───" : "+---"}))
        << c.term << term->screen();
    std::string coloured;
    EXPECT_TRUE(term->wait_until(
        [&](const std::string& screen) {
          coloured = screen;
          return screen.find(c.colours ? "\x1b[46m" : "\x1b[7m") != std::string::npos;
        },
        5000, true))
        << c.term;
    std::string screen = term->screen();
    EXPECT_EQ(screen.find("└───") != std::string::npos, c.unicode) << c.term << " " << c.lang;
    EXPECT_EQ(screen.find("+---") != std::string::npos, !c.unicode) << c.term << " " << c.lang;
    // Cyan behind everything, or none at all on a monochrome terminal.
    EXPECT_EQ(coloured.find("\x1b[46m") != std::string::npos, c.colours) << c.term;
    if (!c.colours) {
      EXPECT_NE(coloured.find("\x1b[7m"), std::string::npos) << c.term;
    }
    if (std::string(c.term) == "vt100") keep_screen("monochrome", screen);
    term->keys({"C-c"});
    ASSERT_TRUE(term->wait_for("Are you sure you wish to quit?")) << c.term;
    term->keys({"y"});
    EXPECT_TRUE(term->wait_for("EXIT=5 icanon echo")) << c.term << term->screen();
  }
}

TEST_F(TerminalDelivery, WithoutAUsableTerminalSaysWhatToDo) {
  auto term = start("orchard.run", {}, "no-such-terminal");
  ASSERT_TRUE(term->wait_for("EXIT=2 icanon echo")) << term->screen();
  std::string screen = term->screen();
  EXPECT_NE(screen.find("no-such-terminal"), std::string::npos) << screen;
  EXPECT_NE(screen.find("--target DIR"), std::string::npos) << screen;
  // Standard input that is not a terminal.
  std::string command = "HOME=" + shell_quote(home_.string()) + " " +
                        shell_quote((root_ / "orchard.run").string()) +
                        " </dev/null 2>&1; echo EXIT=$?";
  std::string out = shell_output(command);
  EXPECT_NE(out.find("standard input is not a terminal"), std::string::npos) << out;
  EXPECT_NE(out.find("EXIT=2"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(home_ / "orchard"));
}

}  // namespace
}  // namespace kavel::testing
