// Walking the source tree (see source_tree.h).
#include "pack/source_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "container/format.h"

namespace kavel::pack {

namespace fmt = kavel::format;

namespace {

// A packed file's sections are counted in a u16 and its sizes in a u32.
constexpr size_t kMaxEntries = 0xFFFF;
// Only larger files are refused; a file of exactly 0xFFFFFFFF bytes still fits the u32 size.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;
constexpr size_t kMaxMemberName = fmt::kMemberNameBuffer - 1;       // the reader adds a NUL
constexpr size_t kMaxDirectoryName = fmt::kDirectoryNameBuffer - 1; // the NUL is stored

// Lets unique_ptr call closedir, so the directory handle is closed on every return path of
// list_names.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Walks the tree depth first, appending to the borrowed entries vector and writing failures into
// the borrowed error string. ancestors_ holds the device and inode of each directory on the
// current path.
class TreeScanner {
 public:
  TreeScanner(bool follow_links, FileIdentity skipped, std::vector<SourceEntry>& entries,
              std::string& error)
      : follow_links_(follow_links), skipped_(skipped), entries_(entries), error_(error) {}

  // The root is checked with stat, so a root that is a link to a directory is accepted. It is
  // added as "." before anything below it.
  bool scan_root(const std::string& root) {
    struct stat info {};
    if (stat(root.c_str(), &info) != 0) return fail(root, std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return fail(root, "is not a directory");
    add(root, ".", info, true);
    return scan_directory(root, ".", info);
  }

 private:
  bool scan_directory(const std::string& path, const std::string& stored, const struct stat& info) {
    // Pushed before listing, so a child leading back to this directory is caught. On failure it is
    // not popped, but the whole scan stops anyway.
    ancestors_.emplace_back(info.st_dev, info.st_ino);
    std::vector<std::string> names;
    if (!list_names(path, names)) return false;
    for (const std::string& name : names) {
      // Read paths are joined with '/' and stored names with '\'. For example, child "a" of "src"
      // stored as "." gives "src/a" and ".\a".
      if (!scan_child(path + "/" + name, stored + "\\" + name, name)) return false;
    }
    ancestors_.pop_back();
    return true;
  }

  bool scan_child(const std::string& path, const std::string& stored, const std::string& name) {
    // A backslash separates components in the packed data, so a name that
    // holds one would unpack into a different path.
    if (name.find('\\') != std::string::npos) {
      return fail(path, "has a backslash in its name, which a packed file cannot hold");
    }
    struct stat info {};
    // lstat is used first so a link is seen as a link. Only with --follow is stat then used, so
    // the target's type, size and identity are recorded.
    if (lstat(path.c_str(), &info) != 0) return fail(path, std::strerror(errno));
    if (S_ISLNK(info.st_mode)) {
      if (!follow_links_) {
        return fail(path, "is a symbolic link; use --follow to pack what it points to");
      }
      if (stat(path.c_str(), &info) != 0) {
        return fail(path, std::string("is a symbolic link that cannot be followed: ") + std::strerror(errno));
      }
    }
    if (S_ISDIR(info.st_mode)) {
      if (stored.size() > kMaxDirectoryName) {
        return fail_too_long(path, stored, kMaxDirectoryName);
      }
      // A followed link to any directory on the current path would otherwise recurse without end.
      for (const auto& [device, inode] : ancestors_) {
        if (device == info.st_dev && inode == info.st_ino) {
          return fail(path, "leads back to a directory that contains it");
        }
      }
      add(path, stored, info, true);
      return scan_directory(path, stored, info);
    }
    if (!S_ISREG(info.st_mode)) return fail(path, "is a special file (not a regular file or directory)");
    // The skipped file is left out silently, with no entry and no error, and only once it is known
    // to be a regular file.
    if (skipped_.valid && info.st_dev == skipped_.device && info.st_ino == skipped_.inode) return true;
    if (stored.size() > kMaxMemberName) {
      return fail_too_long(path, stored, kMaxMemberName);
    }
    if (uint64_t(info.st_size) > kMaxFileSize) return fail(path, "is 4 GiB or larger");
    add(path, stored, info, false);
    return true;
  }

  bool list_names(const std::string& path, std::vector<std::string>& names) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir) return fail(path, std::string("cannot be read: ") + std::strerror(errno));
    // readdir returns null both at the end and on error, so errno is cleared before each call to
    // tell the two apart.
    errno = 0;
    while (const struct dirent* item = readdir(dir.get())) {
      if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
        names.emplace_back(item->d_name);
      }
      errno = 0;
    }
    if (errno != 0) return fail(path, std::string("cannot be read: ") + std::strerror(errno));
    // std::string compares bytes as unsigned, so the order does not depend
    // on the locale or the file system.
    std::sort(names.begin(), names.end());
    return true;
  }

  void add(const std::string& path, const std::string& stored, const struct stat& info, bool directory) {
    SourceEntry entry;
    entry.is_directory = directory;
    entry.path = path;
    entry.stored_name = stored;
    // Directories always record size 0, which keeps them out of the byte totals.
    entry.size = directory ? 0 : uint64_t(info.st_size);
    // Only the permission bits are kept; the file type bits are dropped.
    entry.mode = info.st_mode & 0777;
    entry.mtime = info.st_mtim;
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    entries_.push_back(std::move(entry));
  }

  bool fail_too_long(const std::string& path, const std::string& stored, size_t limit) {
    return fail(path, "has a path too long for a packed file (" + std::to_string(stored.size()) +
                          " bytes as stored, at most " + std::to_string(limit) + ")");
  }

  bool fail(const std::string& path, const std::string& why) {
    error_ = path + ": " + why;
    return false;
  }

  bool follow_links_;
  FileIdentity skipped_;
  std::vector<SourceEntry>& entries_;
  std::string& error_;
  std::vector<std::pair<dev_t, ino_t>> ancestors_;
};

}  // namespace

bool scan_source_tree(const std::string& root, bool follow_links,
                      std::vector<SourceEntry>& entries, std::string& error, FileIdentity skipped) {
  // Entries from an earlier call are discarded. The entry limit is checked only after the whole
  // tree has been scanned.
  entries.clear();
  TreeScanner scanner(follow_links, skipped, entries, error);
  if (!scanner.scan_root(root)) return false;
  if (entries.size() > kMaxEntries) {
    error = root + ": holds " + std::to_string(entries.size()) +
            " files and directories; a packed file holds at most " + std::to_string(kMaxEntries);
    return false;
  }
  return true;
}

}  // namespace kavel::pack
