// Places for a destination: which mounts are listed and in which order,
// which count as fixed local disks, the longest-prefix lookup and free
// space. A mount table fixture names real directories of the test, so that
// every skipped mount would have been listed had the rule not held.
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/volumes.h"
#include "temp_dir.h"
#include "support/root.h"

namespace kavel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

// Builds one mountinfo-style line: mount id, parent id 1, major:minor, root "/", mount point,
// options, one optional field, the "-" separator, type, source and super options. For example,
// (21, "8:1", "/t/disk", "ext4", "/dev/sda1") gives "21 1 8:1 / /t/disk rw,relatime shared:1 -
// ext4 /dev/sda1 rw". The point is written as given, so callers escape a blank as \040 themselves.
std::string mount_line(int id, const std::string& device, const std::string& point,
                       const std::string& type, const std::string& source = "none") {
  return std::to_string(id) + " 1 " + device + " / " + point + " rw,relatime shared:1 - " + type +
         " " + source + " rw\n";
}

// A sysfs with a fixed disk sda (partition sda1 at 8:1), a removable disk
// sdb (8:16) and nothing for 253:0.
void make_sysfs(const std::string& root) {
  // The partition sda1 has no removable file of its own; only its disk sda does, and the 8:1
  // mounts are expected to count as fixed.
  fs::create_directories(root + "/devices/sda/sda1");
  fs::create_directories(root + "/devices/sdb");
  fs::create_directories(root + "/dev/block");
  write_text(root + "/devices/sda/removable", "0\n");
  write_text(root + "/devices/sdb/removable", "1\n");
  // The relative targets resolve from root/dev/block up to root/devices, so the links stay valid
  // wherever the fixture root lies.
  fs::create_directory_symlink("../../devices/sda/sda1", root + "/dev/block/8:1");
  fs::create_directory_symlink("../../devices/sdb", root + "/dev/block/8:16");
}

std::vector<std::string> labels_of(const std::vector<Place>& places) {
  std::vector<std::string> labels;
  for (const Place& place : places) labels.push_back(place.label);
  return labels;
}

TEST(Volumes, ListsHomeThenWritableRealMountsInTableOrder) {
  TempDir dir;
  const std::string t = dir.path();
  // Every mount point except gone exists as a directory, so only the listing rules can drop a
  // mount; hosts is made a file below.
  for (const char* sub : {"disk", "disk/home", "stick", "net", "again", "lvm", "with space",
                          "scratch", "proc", "cgroup", "devpts", "overlay"}) {
    fs::create_directories(t + "/" + sub);
  }
  write_text(t + "/hosts", "a file mounted over a file\n");
  make_sysfs(t + "/sys");

  // Left out are proc, cgroup and devpts, /dev/shm and /run, the file hosts, the absent gone and
  // the unparsable last line. Mount 35 replaces what 26 put at again.
  std::string table =
      mount_line(20, "0:31", t + "/overlay", "overlay", "overlay") +
      mount_line(21, "8:1", t + "/disk", "ext4", "/dev/sda1") +
      mount_line(22, "0:5", t + "/proc", "proc") +
      mount_line(23, "8:16", t + "/stick", "vfat", "/dev/sdb") +
      mount_line(24, "0:50", t + "/net", "nfs4", "server:/export") +
      mount_line(25, "0:26", t + "/cgroup", "cgroup2") +
      mount_line(26, "8:1", t + "/again", "ext4", "/dev/sda1") +
      mount_line(27, "0:22", "/dev/shm", "tmpfs", "tmpfs") +
      mount_line(28, "0:23", "/run", "tmpfs", "tmpfs") +
      mount_line(29, "253:0", t + "/lvm", "xfs", "/dev/mapper/vg-root") +
      mount_line(30, "8:1", t + "/with\\040space", "ext4", "/dev/sda1") +
      mount_line(31, "0:40", t + "/scratch", "tmpfs", "tmpfs") +
      mount_line(32, "0:27", t + "/devpts", "devpts") +
      mount_line(33, "8:1", t + "/hosts", "ext4", "/dev/sda1") +
      mount_line(34, "8:1", t + "/gone", "ext4", "/dev/sda1") +
      // Mounted over again: listed once, where it first stood, as what is on top now.
      mount_line(35, "8:16", t + "/again", "vfat", "/dev/sdb") +
      "a line that is no mount\n";
  write_text(t + "/mountinfo", table);

  // The three sources are the mount table, the sysfs root and the home directory, all inside the
  // test directory.
  VolumeSources sources{t + "/mountinfo", t + "/sys", t + "/disk/home"};
  std::vector<Place> places = list_places(sources);

  struct Expected {
    std::string label;
    bool fixed_local;
  } expected[] = {
      {"~", true},  // on the fixed disk mounted at disk
      {t + "/overlay", false},
      {t + "/disk", true},
      {t + "/stick", false},
      {t + "/net", false},
      {t + "/again", false},
      {t + "/lvm", false},  // sysfs knows nothing of 253:0
      {t + "/with space", true},
      {t + "/scratch", false},
  };
  ASSERT_EQ(places.size(), std::size(expected)) << ::testing::PrintToString(labels_of(places));
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].label, expected[i].label) << i;
    EXPECT_EQ(places[i].fixed_local, expected[i].fixed_local) << places[i].label;
    // Sizes come from the real directories the mounts name, so each must show some capacity and no
    // more free than total.
    EXPECT_GT(places[i].total_bytes, 0u) << places[i].label;
    EXPECT_LE(places[i].free_bytes, places[i].total_bytes) << places[i].label;
  }
  EXPECT_EQ(places[0].path, t + "/disk/home");
  EXPECT_EQ(places[7].path, t + "/with space");
}

TEST(Volumes, LeavesOutMountsTheUserCannotWriteTo) {
  KAVEL_SKIP_UNLESS_ROOT();
  TempDir dir;
  const std::string t = dir.path();
  fs::create_directories(t + "/open");
  fs::create_directories(t + "/closed");
  fs::create_directories(t + "/home");
  // The test directory becomes 0755 and open becomes 0777, so user nobody can pass through but
  // write only to open; closed and home stay unwritable for nobody.
  fs::permissions(t, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(t + "/open", fs::perms::all);
  write_text(t + "/mountinfo", mount_line(1, "8:1", t + "/closed", "ext4") +
                                   mount_line(2, "8:1", t + "/open", "ext4"));
  VolumeSources sources{t + "/mountinfo", t + "/sys", t + "/home"};

  // As root everything is writable; the rule shows only for another user.
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // The child exits with status 1 if it cannot become uid and gid 65534, so a failed change
    // shows in status rather than passing quietly.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    std::string labels;
    for (const Place& place : list_places(sources)) labels += place.label + "\n";
    ::_exit(::write(channel[1], labels.data(), labels.size()) == ssize_t(labels.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string labels;
  char chunk[256];
  // The parent closed its write end first, so read reaches end of file once the child has exited.
  for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) > 0;) labels.append(chunk, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  // Home is dropped as well, since nobody cannot write to t/home.
  EXPECT_EQ(labels, t + "/open\n");  // neither the closed mount nor root's home
}

TEST(Volumes, PlaceOfTakesTheLongestWholeComponentPrefix) {
  std::vector<Place> places = {
      {"~", "/home/u"}, {"/", "/"}, {"/home", "/home"}, {"/mnt/data", "/mnt/data/"}};
  struct Case {
    const char* path;
    const char* label;  // nullptr: no place
  } cases[] = {
      {"/home/u/pkg", "~"},
      {"/home/u", "~"},
      {"//home//u/./pkg/", "~"},
      {"~", "~"},
      {"~/pkg", "~"},
      {"/home/v", "/home"},
      {"/home2/x", "/"},  // not below /home: a string prefix is no component prefix
      {"/home/u/../v", "/home"},
      {"/mnt/data", "/mnt/data"},
      {"/mnt/database", "/"},
      {"/etc", "/"},
      {"relative/pkg", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const Place* place = place_of(places, c.path);
    if (c.label == nullptr) {
      EXPECT_EQ(place, nullptr) << c.path;
    } else {
      ASSERT_NE(place, nullptr) << c.path;
      EXPECT_EQ(place->label, c.label) << c.path;
    }
  }
  std::vector<Place> no_root = {{"/home", "/home"}};
  EXPECT_EQ(place_of(no_root, "/etc/passwd"), nullptr);
  // "~" finds only a place labelled "~"; paths outside every place, relative paths and the empty
  // path yield nullptr.
  EXPECT_EQ(place_of(no_root, "~/x"), nullptr);  // no home place listed
}

TEST(Volumes, FreeSpaceMeasuresTheNearestExistingDirectory) {
  TempDir dir;
  struct statvfs sizes;
  ASSERT_EQ(::statvfs(dir.path().c_str(), &sizes), 0);
  // Blocks free for unprivileged users times the fragment size, in bytes.
  uint64_t expected = uint64_t(sizes.f_bavail) * sizes.f_frsize;
  // The figure may move a little while other tests write.
  auto near = [expected](std::optional<uint64_t> got) {
    // This allows 64 MiB (67,108,864 bytes) either way. The sums are added on both sides rather
    // than subtracted, so no unsigned value underflows.
    return got && *got + (64u << 20) >= expected && *got <= expected + (64u << 20);
  };
  EXPECT_TRUE(near(free_space(dir.path())));
  // For a path not made yet, the nearest existing ancestor, dir, is measured; a trailing slash
  // changes nothing.
  EXPECT_TRUE(near(free_space(dir / "not/yet/made")));
  EXPECT_TRUE(near(free_space(dir / "not/yet/made/")));
  EXPECT_TRUE(free_space("/"));
  EXPECT_TRUE(free_space("relative/not/there"));  // measured at the current directory
  write_text(dir / "file", "x");
  // A regular file on the way up gives no figure at all.
  EXPECT_FALSE(free_space(dir / "file/below"));  // can never be made
  EXPECT_FALSE(free_space(""));
}

TEST(Volumes, TheRunningSystemListsHomeFirstAndNoKernelInterfaces) {
  VolumeSources sources = system_volume_sources();
  std::vector<Place> places = list_places(sources);
  ASSERT_FALSE(places.empty());
  // Home is expected first only when it is writable and searchable, the same rule that drops
  // unwritable mounts.
  if (::access(sources.home.c_str(), W_OK | X_OK) == 0) {
    EXPECT_EQ(places[0].label, "~");
  }
  std::vector<std::string> seen;
  for (const Place& place : places) {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), place.path), 0) << place.path;
    seen.push_back(place.path);
    // rfind(x, 0) == 0 tests a string prefix, so it also rejects any path that merely begins with
    // those letters, such as /system.
    EXPECT_NE(place.path.rfind("/proc", 0), 0u) << place.path;
    EXPECT_NE(place.path.rfind("/sys", 0), 0u) << place.path;
    EXPECT_NE(place.path, "/dev/shm");
  }
}

}  // namespace
}  // namespace kavel
