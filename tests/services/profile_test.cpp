// The user profile: awkward names and values round-trip, deletion, lookups
// into small buffers, and the file stays whole and complete when two runs
// write at once or a run is killed mid-write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "temp_dir.h"
#include "support/root.h"

namespace kavel {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

class ProfileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // dir_ is declared first, so it exists when profile_ takes its path; the config/kavel
  // directories are not created here, so the first write has to make them.
  ProfileFile profile_{dir_ / "config/kavel/profile.ini"};
};

TEST_F(ProfileTest, AwkwardNamesAndValuesRoundTrip) {
  struct Case {
    std::string app, key, value;
  } cases[] = {
      {"PRODUCT1", "PKG.RUN", "/home/user/pkg"},
      {"", "NOPRODUCT.RUN", "/tmp/empty app name"},
      {"A]pp[", "KEY=WITH=EQUALS", "value=with=equals"},
      {"[section]", "[KEY]", "[not a header]"},
      {"app", " KEY WITH BLANKS ", "  leading and trailing blanks  "},
      {"app", "TABS", "\tedge tabs\t"},
      {"app", "NEWLINES", "line one\nline two\r\n[fake]\nX=Y\n"},
      {"app", "BACKSLASHES", "C:\\PKG\\ \\n \\x41 \\"},
      {"app", ";COMMENT", "; not a comment"},
      {"app", "#HASH", "# not a comment either"},
      {"app", "HIGH", "/home/j\xC3\xBCrgen/\xFF\x80"},
      {"app", "EMPTY", ""},
      {"app", "LONG", std::string(5000, 'x')},
  };
  for (const Case& c : cases) {
    // Every case is written before any is read, so a later write that disturbed an earlier entry
    // would show.
    ASSERT_EQ(write_profile_string(profile_, c.app.c_str(), c.key.c_str(), c.value.c_str()), 0);
  }
  for (const Case& c : cases) {
    std::optional<std::string> value = read_profile_value(profile_, c.app.c_str(), c.key.c_str());
    ASSERT_TRUE(value) << c.key;
    EXPECT_EQ(*value, c.value) << c.key;
  }
  // One line per section and entry: no raw line break ever leaks into the file.
  std::string text = read_text(profile_.path);
  // Five distinct application names give five section lines and thirteen cases give thirteen entry
  // lines, 18 line breaks in all; a newline from a value written raw would add more.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 + 13);
}

TEST_F(ProfileTest, RewritingReplacesTheValueInPlace) {
  ASSERT_EQ(write_profile_string(profile_, "P", "A.RUN", "/first"), 0);
  ASSERT_EQ(write_profile_string(profile_, "P", "B.RUN", "/second"), 0);
  ASSERT_EQ(write_profile_string(profile_, "P", "A.RUN", "/third"), 0);
  // A.RUN keeps its first place rather than moving after B.RUN.
  EXPECT_EQ(read_text(profile_.path), "[P]\nA.RUN=/third\nB.RUN=/second\n");
}

TEST_F(ProfileTest, QueryCopiesWholeTextsOrNothing) {
  ASSERT_EQ(write_profile_string(profile_, "P", "K", "/home/u/pkg"), 0);  // 11 characters
  char buffer[12];
  // The 11-character path plus its terminating NUL fills the 12-byte buffer exactly; the count
  // returned leaves out the NUL.
  EXPECT_EQ(query_profile_string(profile_, "P", "K", nullptr, buffer, sizeof buffer), 11u);
  EXPECT_STREQ(buffer, "/home/u/pkg");
  // One byte short: a cut path would name another directory, so none comes.
  EXPECT_EQ(query_profile_string(profile_, "P", "K", nullptr, buffer, 11), 0u);
  // A refused copy also leaves an empty string, not the earlier contents.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(query_profile_string(profile_, "P", "OTHER", nullptr, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  // With a default given, a missing key yields the default and its length, 4.
  EXPECT_EQ(query_profile_string(profile_, "P", "OTHER", "dflt", buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "dflt");
  // An unknown application with no default gives 0 as well.
  EXPECT_EQ(query_profile_string(profile_, "Q", "K", nullptr, buffer, sizeof buffer), 0u);

  ProfileFile absent{dir_ / "nowhere/profile.ini"};
  // A profile whose file is absent reads as empty.
  EXPECT_EQ(query_profile_string(absent, "P", "K", nullptr, buffer, sizeof buffer), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));  // reading creates nothing
}

TEST_F(ProfileTest, DeletingKeysAndApplications) {
  ASSERT_EQ(write_profile_string(profile_, "P", "A", "1"), 0);
  ASSERT_EQ(write_profile_string(profile_, "P", "B", "2"), 0);
  ASSERT_EQ(write_profile_string(profile_, "Q", "A", "3"), 0);

  // A null value deletes just that key; the other key in P and the same key in Q stay.
  EXPECT_EQ(write_profile_string(profile_, "P", "A", nullptr), 0);
  EXPECT_FALSE(read_profile_value(profile_, "P", "A"));
  EXPECT_EQ(read_profile_value(profile_, "P", "B"), "2");
  EXPECT_EQ(read_profile_value(profile_, "Q", "A"), "3");

  EXPECT_EQ(write_profile_string(profile_, "P", "B", nullptr), 0);  // P goes with its last key
  EXPECT_EQ(read_text(profile_.path), "[Q]\nA=3\n");
  EXPECT_EQ(write_profile_string(profile_, "P", "B", nullptr), 0);  // deleting nothing is fine
  // A null key deletes the whole application; with Q gone the file remains but is empty.
  EXPECT_EQ(write_profile_string(profile_, "Q", nullptr, nullptr), 0);
  EXPECT_EQ(read_text(profile_.path), "");
}

TEST_F(ProfileTest, HandEditedLinesSurviveRewrites) {
  std::filesystem::create_directories(dir_ / "config/kavel");
  write_text(profile_.path,
             "; written by hand\n"
             "[P]\n"
             "# keep me\n"
             "  A.RUN  =  /one  \n"
             "stray line\n"
             "\n"
             "[Q]\n"
             "X=1\n");
  // Blanks around the key and value of a hand-written entry are not part of them.
  EXPECT_EQ(read_profile_value(profile_, "P", "A.RUN"), "/one");
  ASSERT_EQ(write_profile_string(profile_, "P", "B.RUN", "/two"), 0);
  // The new entry goes right after the section's last entry line, before the stray line and the
  // blank line, and every existing line keeps its exact text.
  EXPECT_EQ(read_text(profile_.path),
            "; written by hand\n"
            "[P]\n"
            "# keep me\n"
            "  A.RUN  =  /one  \n"
            "B.RUN=/two\n"
            "stray line\n"
            "\n"
            "[Q]\n"
            "X=1\n");
}

TEST_F(ProfileTest, UserProfileFollowsXdgConfigHome) {
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  std::string old_xdg = saved_xdg ? saved_xdg : "", old_home = saved_home ? saved_home : "";

  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "/etc/xdg-user", 1);
  // An absolute XDG_CONFIG_HOME is used as the config directory, with kavel/profile.ini below it.
  EXPECT_EQ(user_profile().path, "/etc/xdg-user/kavel/profile.ini");
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  EXPECT_EQ(user_profile().path, "/home/someone/.config/kavel/profile.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  // Unset, it falls back to .config under HOME.
  EXPECT_EQ(user_profile().path, "/home/someone/.config/kavel/profile.ini");

  // XDG_CONFIG_HOME is already unset here, so only a saved value needs putting back.
  if (saved_xdg) ::setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
  if (saved_home) ::setenv("HOME", old_home.c_str(), 1); else ::unsetenv("HOME");
}

// Forks a child that runs `body` and exits with 0 when it returned true, 1
// when it returned false.
template <typename Body>
pid_t fork_child(Body body) {
  pid_t pid = ::fork();
  // _exit skips the atexit handlers and static destructors the child inherited from the test
  // process.
  if (pid == 0) ::_exit(body() ? 0 : 1);
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  // Retries when a signal interrupts the wait, so the status returned is the child's real end.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST_F(ProfileTest, TwoRunsWritingAtOnceLoseNoUpdate) {
  constexpr int kWrites = 100;
  // Each call returns a closure for fork_child; the prefix keeps the two children's keys apart,
  // and any failed write makes that child exit 1.
  auto writer = [this](const char* prefix) {
    return [this, prefix] {
      for (int i = 0; i < kWrites; ++i) {
        std::string key = prefix + std::to_string(i);
        if (write_profile_string(profile_, "SHARED", key.c_str(), key.c_str()) != 0) return false;
      }
      return true;
    };
  };
  // Both children run at once, each writing 100 keys into the same section; a write that raced
  // with the other and rewrote the file from a stale read would drop the other child's keys.
  pid_t first = fork_child(writer("FIRST"));
  pid_t second = fork_child(writer("SECOND"));
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_status(first), 0);
  EXPECT_EQ(wait_status(second), 0);
  // All 200 keys must be present, each holding its own name as value.
  for (const char* prefix : {"FIRST", "SECOND"}) {
    for (int i = 0; i < kWrites; ++i) {
      std::string key = prefix + std::to_string(i);
      EXPECT_EQ(read_profile_value(profile_, "SHARED", key.c_str()), key);
    }
  }
}

TEST_F(ProfileTest, AKilledWriteLeavesAWholeProfile) {
  // A large profile makes each write slow enough to be caught in the middle.
  constexpr int kKeys = 400;
  auto value_of = [](int key, int round) {
    // value_of(30, 12) is "12:", then 200 'e', then "."; only the round prefix changes between
    // writes, the rest depends on the key alone.
    return std::to_string(round) + ":" + std::string(200, static_cast<char>('a' + key % 26)) + ".";
  };
  for (int key = 0; key < kKeys; ++key) {
    ASSERT_EQ(write_profile_string(profile_, "P", std::to_string(key).c_str(),
                                   value_of(key, 0).c_str()), 0);
  }
  std::string directory = dir_ / "config/kavel";
  int caught_mid_write = 0;
  // Up to 20 kills, stopping once three of them have left a temporary file behind.
  for (int attempt = 0; attempt < 20 && caught_mid_write < 3; ++attempt) {
    // Kill the writer the moment it creates its temporary file.
    int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, directory.c_str(), IN_CREATE), 0);
    // The child rewrites every 37th key (0, 37, up to 370, eleven keys) round after round until
    // killed; its return is never reached.
    pid_t child = fork_child([&] {
      for (int round = 1;; ++round) {
        for (int key = 0; key < kKeys; key += 37) {
          write_profile_string(profile_, "P", std::to_string(key).c_str(),
                               value_of(key, round).c_str());
        }
      }
      return true;
    });
    ASSERT_GT(child, 0);
    bool temporary_created = false;
    // The buffer is aligned for inotify_event so records can be read in place.
    char events[4096] __attribute__((aligned(alignof(inotify_event))));
    while (!temporary_created) {
      ssize_t got = ::read(watch, events, sizeof events);
      // A failed read ends the wait; the child is killed anyway.
      if (got <= 0) break;
      for (char* at = events; at < events + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len > 0 && std::string(event->name).rfind("profile.ini.tmp-", 0) == 0) {
          temporary_created = true;
        }
        // Each record is a header followed by len bytes of name.
        at += sizeof(inotify_event) + event->len;
      }
    }
    ::kill(child, SIGKILL);
    wait_status(child);
    ::close(watch);

    // Every key is there with a value one write or another left whole.
    for (int key = 0; key < kKeys; ++key) {
      std::optional<std::string> value =
          read_profile_value(profile_, "P", std::to_string(key).c_str());
      ASSERT_TRUE(value) << key;
      // Comparing after the colon ignores which round wrote the value; value_of(key, 0).substr(2)
      // drops the two-character "0:" prefix, leaving the key's 200 letters and the dot.
      EXPECT_EQ(value->substr(value->find(':') + 1), value_of(key, 0).substr(2)) << key;
    }
    bool leftover = false;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      leftover |= entry.path().filename().string().rfind("profile.ini.tmp-", 0) == 0;
    }
    // Counts only the kills that left a temporary file, showing the write was caught partway.
    caught_mid_write += leftover;
    // The lock died with the child, and its half-written file goes with
    // the next write.
    ASSERT_EQ(write_profile_string(profile_, "P", "AFTER", "1"), 0);
    // After that write, only the profile and its lock file remain in the directory.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "profile.ini" || name == "profile.lock") << name;
    }
  }
  // Without at least one such kill, nothing here was checked in the middle of a write.
  EXPECT_GT(caught_mid_write, 0) << "no kill landed inside a write";
}

TEST_F(ProfileTest, RefusedWriteReportsAndChangesNothing) {
  // Changing user and group ids needs root.
  KAVEL_SKIP_UNLESS_ROOT();
  ASSERT_EQ(write_profile_string(profile_, "P", "K", "/old"), 0);
  std::string before = read_text(profile_.path);
  for (const std::string& path : {dir_.path(), dir_ / "config", dir_ / "config/kavel"}) {
    // Every permission bit is added to the three directories so the unprivileged child can reach
    // the profile through them.
    std::filesystem::permissions(path, std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
  }
  // As root every write is allowed; an unprivileged user meets the refusal.
  pid_t child = fork_child([this] {
    // The group is set before the user, since after setuid the process can no longer change its
    // group; the child succeeds only if both calls work and the write reports EACCES.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
    return write_profile_string(profile_, "P", "K", "/new") == EACCES;
  });
  EXPECT_EQ(wait_status(child), 0);
  // The refused write left the file byte for byte as it was.
  EXPECT_EQ(read_text(profile_.path), before);
}

}  // namespace
}  // namespace kavel
