// The places come from the mount table (/proc/self/mountinfo), filtered to
// file systems that can hold files a user unpacks: kernel interfaces,
// runtime scratch space and mounts the user cannot write to are left out.
// Whether a place is a fixed local disk is asked of sysfs, which knows for
// every block device whether its medium is removable.
#include "platform/volumes.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "platform/home_directory.h"

namespace kavel {
namespace {

struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mount_point;
  std::string type;
  std::string source;
};

// Kernel interfaces and the like: nothing to unpack a product into.
const std::set<std::string, std::less<>> kPseudoTypes = {
    "proc",     "sysfs",     "cgroup",   "cgroup2",    "devpts",  "devtmpfs",
    "mqueue",   "debugfs",   "tracefs",  "securityfs", "pstore",  "bpf",
    "configfs", "fusectl",   "hugetlbfs", "autofs",    "binfmt_misc", "nsfs",
    "ramfs",    "efivarfs",  "rpc_pipefs", "selinuxfs", "rootfs",
};

// File systems whose data lies on another machine.
const std::set<std::string, std::less<>> kNetworkTypes = {
    "nfs",        "nfs4",           "cifs",        "smb3",        "smbfs",
    "ncpfs",      "9p",             "ceph",        "glusterfs",   "afs",
    "coda",       "lustre",         "davfs",       "sshfs",       "fuse.sshfs",
    "fuse.ceph",  "fuse.glusterfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs",
};

// Lexically normalised absolute path: no empty or "." components, ".."
// taken back, no trailing slash. A relative path comes back unchanged.
std::string normalise(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::string(path);
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t start = path.find_first_not_of('/');
    if (start == std::string_view::npos) break;
    path.remove_prefix(start);
    size_t end = std::min(path.find('/'), path.size());
    std::string_view part = path.substr(0, end);
    path.remove_prefix(end);
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

// Whether `path` is `base` or lies below it, component by component.
bool is_within(const std::string& path, const std::string& base) {
  if (base == "/") return !path.empty() && path.front() == '/';
  return path.size() >= base.size() && path.compare(0, base.size(), base) == 0 &&
         (path.size() == base.size() || path[base.size()] == '/');
}

// The mount table escapes blanks, tabs, newlines and backslashes as \ooo.
std::string unescape_octal(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + i + 1, text.begin() + i + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One mountinfo line: "id parent major:minor root mount-point options
// [optional fields...] - type source super-options".
std::optional<MountEntry> parse_mount_line(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields(std::istream_iterator<std::string>(in), {});
  auto dash = std::find(fields.begin(), fields.end(), "-");
  if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
      fields.end() - dash < 3) {
    return std::nullopt;
  }
  MountEntry entry;
  if (std::sscanf(fields[2].c_str(), "%u:%u", &entry.major, &entry.minor) != 2) return std::nullopt;
  entry.mount_point = unescape_octal(fields[4]);
  entry.type = unescape_octal(dash[1]);
  entry.source = unescape_octal(dash[2]);
  return entry;
}

std::vector<MountEntry> read_mount_table(const std::string& path) {
  std::vector<MountEntry> entries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (std::optional<MountEntry> entry = parse_mount_line(line)) entries.push_back(*entry);
  }
  return entries;
}

// Kernel interfaces, and scratch space the system keeps for itself (/run,
// /dev/shm, /sys/fs/...), which is emptied at every boot. tmpfs elsewhere,
// such as /tmp, stays a place the user may choose.
bool is_system_mount(const MountEntry& entry) {
  if (kPseudoTypes.count(entry.type) != 0) return true;
  const std::string& point = entry.mount_point;
  if (is_within(point, "/proc") || is_within(point, "/sys")) return true;
  return entry.type == "tmpfs" && (is_within(point, "/run") || is_within(point, "/dev"));
}

std::optional<std::string> read_first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// Whether sysfs says the block device is not removable. A partition has no
// "removable" of its own; its disk, the parent directory, has.
bool is_fixed_block_device(const std::string& sysfs, unsigned major, unsigned minor) {
  std::string device = sysfs + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  std::optional<std::string> removable = read_first_line(device + "/removable");
  if (!removable) {
    char* resolved = ::realpath(device.c_str(), nullptr);
    if (resolved == nullptr) return false;
    std::string parent = resolved;
    std::free(resolved);
    parent = parent.substr(0, parent.rfind('/'));
    removable = read_first_line(parent + "/removable");
  }
  return removable && *removable == "0";
}

bool is_fixed_local(const MountEntry& entry, const std::string& sysfs) {
  if (kNetworkTypes.count(entry.type) != 0) return false;
  unsigned major = entry.major, minor = entry.minor;
  // Some file systems (btrfs, for one) report an anonymous device number;
  // the device they were mounted from is then the one to ask about.
  struct stat source;
  if (major == 0 && entry.source.rfind("/dev/", 0) == 0 && ::stat(entry.source.c_str(), &source) == 0 &&
      S_ISBLK(source.st_mode)) {
    major = ::major(source.st_rdev);
    minor = ::minor(source.st_rdev);
  }
  return major != 0 && is_fixed_block_device(sysfs, major, minor);
}

uint64_t times_saturating(uint64_t count, uint64_t unit) {
  if (unit != 0 && count > std::numeric_limits<uint64_t>::max() / unit) {
    return std::numeric_limits<uint64_t>::max();
  }
  return count * unit;
}

// The sizes of the file systems measured so far, by device. Places on one
// file system get the figures of its first measurement: measured again a
// moment later, the free space of a busy disk would differ, and which of
// two such places is preselected would be left to chance.
using MeasuredFileSystems = std::map<dev_t, std::pair<uint64_t, uint64_t>>;

// Measures `path` as a place: a writable directory whose size is known.
bool measure_place(Place& place, MeasuredFileSystems& measured) {
  struct stat info;
  if (::stat(place.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (::access(place.path.c_str(), W_OK | X_OK) != 0) return false;
  const auto seen = measured.find(info.st_dev);
  if (seen != measured.end()) {
    place.free_bytes = seen->second.first;
    place.total_bytes = seen->second.second;
    return true;
  }
  struct statvfs sizes;
  if (::statvfs(place.path.c_str(), &sizes) != 0) return false;
  place.free_bytes = times_saturating(sizes.f_bavail, sizes.f_frsize);
  place.total_bytes = times_saturating(sizes.f_blocks, sizes.f_frsize);
  measured[info.st_dev] = {place.free_bytes, place.total_bytes};
  return true;
}

std::string real_path_or_same(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return normalise(path);
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// The mount that holds `path`: the deepest mount point above it.
const MountEntry* mount_holding(const std::vector<const MountEntry*>& mounts,
                                const std::string& path) {
  const MountEntry* best = nullptr;
  for (const MountEntry* entry : mounts) {
    if (is_within(path, entry->mount_point) &&
        (best == nullptr || entry->mount_point.size() > best->mount_point.size())) {
      best = entry;
    }
  }
  return best;
}

}  // namespace

VolumeSources system_volume_sources() {
  VolumeSources sources;
  sources.home = home_directory();
  return sources;
}

std::vector<Place> list_places(const VolumeSources& sources) {
  std::vector<MountEntry> table = read_mount_table(sources.mountinfo);
  // A mount point mounted over again shows its last mount; it keeps the
  // position of its first.
  std::vector<const MountEntry*> visible;
  for (const MountEntry& entry : table) {
    auto same_point = [&](const MountEntry* seen) { return seen->mount_point == entry.mount_point; };
    auto seen = std::find_if(visible.begin(), visible.end(), same_point);
    if (seen == visible.end()) {
      visible.push_back(&entry);
    } else {
      *seen = &entry;
    }
  }

  std::vector<Place> places;
  MeasuredFileSystems measured;
  std::string home_real;
  if (!sources.home.empty()) {
    Place home{"~", normalise(sources.home)};
    home_real = real_path_or_same(home.path);
    if (measure_place(home, measured)) {
      const MountEntry* holder = mount_holding(visible, home_real);
      home.fixed_local = holder != nullptr && is_fixed_local(*holder, sources.sysfs);
      places.push_back(home);
    }
  }
  for (const MountEntry* entry : visible) {
    if (is_system_mount(*entry) || entry->mount_point == home_real) continue;
    Place place{entry->mount_point, entry->mount_point};
    if (!measure_place(place, measured)) continue;
    place.fixed_local = is_fixed_local(*entry, sources.sysfs);
    places.push_back(place);
  }
  return places;
}

const Place* place_of(const std::vector<Place>& places, std::string_view path) {
  const Place* home = nullptr;
  for (const Place& place : places) {
    if (place.label == "~") home = &place;
  }
  std::string wanted;
  if (path == "~" || path.rfind("~/", 0) == 0) {
    if (home == nullptr) return nullptr;
    wanted = normalise(home->path + std::string(path.substr(1)));
  } else {
    wanted = normalise(path);
  }
  if (wanted.empty() || wanted.front() != '/') return nullptr;

  const Place* best = nullptr;
  size_t best_length = 0;
  for (const Place& place : places) {
    std::string base = normalise(place.path);
    if (is_within(wanted, base) && (best == nullptr || base.size() > best_length)) {
      best = &place;
      best_length = base.size();
    }
  }
  return best;
}

std::optional<FileSystemSpace> file_system_space(const std::string& path) {
  std::string probe = path;
  while (!probe.empty()) {
    struct statvfs sizes;
    if (::statvfs(probe.c_str(), &sizes) == 0) {
      FileSystemSpace space;
      space.free_bytes = times_saturating(sizes.f_bavail, sizes.f_frsize);
      space.block_size = sizes.f_frsize != 0 ? sizes.f_frsize : sizes.f_bsize;
      space.measured_at = probe;
      return space;
    }
    if (errno != ENOENT) return std::nullopt;
    // Not there yet: measure where it will be created.
    size_t slash = probe.find_last_not_of('/');
    slash = slash == std::string::npos ? std::string::npos : probe.rfind('/', slash);
    if (slash == std::string::npos) {
      probe = probe == "." ? std::string() : ".";
    } else {
      probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> free_space(const std::string& path) {
  const std::optional<FileSystemSpace> space = file_system_space(path);
  if (!space) return std::nullopt;
  return space->free_bytes;
}

}  // namespace kavel
