// Places where a destination can go, in place of drive letters: the user's
// home directory first, shown as "~", then every mounted real file system
// whose mount point the user can write to, in mount-table order. Each place
// knows its free space, its size and whether it is a fixed local disk, so
// the destination dialog can list them and preselect the best one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

struct Place {
  std::string label;         // "~" for the home directory, else the mount point
  std::string path;          // absolute path of the place
  uint64_t free_bytes = 0;   // available to the user, not to root
  uint64_t total_bytes = 0;
  bool fixed_local = false;  // on a non-removable block device, not a network file system
};

// Where the list of places is read from. Tests point it at fixtures.
struct VolumeSources {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string sysfs = "/sys";
  std::string home;  // absolute; empty: no home place
};

// The running system's sources, with the home directory from $HOME (or the
// password database when $HOME is not an absolute path).
VolumeSources system_volume_sources();

// The places, home first, then mounted file systems in mount-table order,
// each mount point once. A place whose size cannot be measured, that is not
// a directory or that the user cannot write to is left out.
std::vector<Place> list_places(const VolumeSources& sources);

// The place that holds `path`: the listed place whose path is the longest
// leading run of whole components of it (/home2 is not below /home). "~"
// and "~/..." belong to the home place. nullptr when no place holds it.
const Place* place_of(const std::vector<Place>& places, std::string_view path);

// The file system that holds, or will hold, a path.
struct FileSystemSpace {
  uint64_t free_bytes = 0;   // available to the user, not to root
  uint64_t block_size = 0;   // the unit a file's data is allocated in
  std::string measured_at;   // the path's nearest existing ancestor (or itself)
};

// Measures the file system that holds `path`; a path that does not exist
// yet is measured at its nearest existing ancestor, where it would be
// created. Nothing when it cannot be measured (a plain file on the way).
std::optional<FileSystemSpace> file_system_space(const std::string& path);

// Bytes available to the user on the file system that holds `path`, as
// file_system_space measures it.
std::optional<uint64_t> free_space(const std::string& path);

}  // namespace kavel
