// POSIX files for the program. See files.h.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace kavel {

namespace {

// Whether openat2 may still be tried; a kernel without it answers ENOSYS once.
std::atomic<bool> openat2_usable{true};

int openat2_beneath(int root, const char* relative, int flags, mode_t mode) {
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = uint64_t(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return int(syscall(SYS_openat2, root, relative, &how, sizeof how));
}

// Under O_DIRECTORY a symbolic link reports ENOTDIR; it is told as ELOOP,
// as openat2 tells it. Returns -1 with errno set.
int report_link_as_loop(int dir, const char* name) {
  const int error = errno;
  struct stat st;
  errno = (error == ENOTDIR && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
              ? ELOOP
              : error;
  return -1;
}

// The walk for kernels without openat2: every directory on the way is opened
// with O_NOFOLLOW, so a symbolic link stops the walk with ELOOP.
int walk_beneath(int root, const char* relative, int flags, mode_t mode) {
  if (relative[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  UniqueFd held;
  int dir = root;
  const char* at = relative;
  for (;;) {
    const char* slash = std::strchr(at, '/');
    if (!slash) break;
    std::string component(at, size_t(slash - at));
    at = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      errno = EXDEV;
      return -1;
    }
    int next = openat(dir, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return report_link_as_loop(dir, component.c_str());
    held.reset(next);
    dir = next;
  }
  if (std::strcmp(at, "..") == 0) {
    errno = EXDEV;
    return -1;
  }
  const char* leaf = *at ? at : ".";
  int fd = openat(dir, leaf, flags | O_NOFOLLOW, mode);
  return fd >= 0 ? fd : report_link_as_loop(dir, leaf);
}

// Splits `relative` into its parent directory (opened beneath `root`) and
// its last component. The parent descriptor is -1 on failure (errno set);
// with no parent component it is `root` itself and nothing is opened.
struct ParentAndLeaf {
  UniqueFd opened;
  int dir = -1;
  std::string leaf;
};

ParentAndLeaf open_parent_beneath(int root, const char* relative) {
  ParentAndLeaf result;
  const char* slash = std::strrchr(relative, '/');
  if (!slash) {
    result.dir = root;
    result.leaf = relative;
    return result;
  }
  std::string parent(relative, size_t(slash - relative));
  result.leaf = slash + 1;
  result.opened.reset(open_beneath(root, parent.c_str(), O_RDONLY | O_DIRECTORY));
  result.dir = result.opened.get();
  return result;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

int UniqueFd::reset(int fd) {
  int error = 0;
  if (fd_ >= 0 && close(fd_) != 0) error = errno;
  fd_ = fd;
  return error;
}

UniqueFd open_for_reading(const char* path) {
  return UniqueFd(open(path, O_RDONLY | O_CLOEXEC));
}

UniqueFd open_directory(const char* path) {
  return UniqueFd(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

size_t read_up_to(int fd, void* buffer, size_t size, int* error) {
  uint8_t* at = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  if (error) *error = 0;
  while (done < size) {
    ssize_t n = read(fd, at + done, size - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      if (error) *error = errno;
      break;
    }
  }
  return done;
}

int write_all(int fd, const void* buffer, size_t size) {
  const uint8_t* at = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    at += n;
    size -= size_t(n);
  }
  return 0;
}

int seek_to(int fd, uint64_t offset) {
  return lseek(fd, off_t(offset), SEEK_SET) < 0 ? errno : 0;
}

int64_t file_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

std::string to_system_separators(const char* name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int open_beneath(int root, const char* relative, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  if (openat2_usable.load(std::memory_order_relaxed)) {
    int fd = openat2_beneath(root, relative, flags, mode);
    if (fd >= 0 || errno != ENOSYS) return fd;
    openat2_usable.store(false, std::memory_order_relaxed);
  }
  return walk_beneath(root, relative, flags, mode);
}

int make_directory_beneath(int root, const char* relative, mode_t mode) {
  ParentAndLeaf at = open_parent_beneath(root, relative);
  if (at.dir < 0) return errno;
  return mkdirat(at.dir, at.leaf.c_str(), mode) == 0 ? 0 : errno;
}

int remove_file_beneath(int root, const char* relative) {
  ParentAndLeaf at = open_parent_beneath(root, relative);
  if (at.dir < 0) return errno;
  return unlinkat(at.dir, at.leaf.c_str(), 0) == 0 ? 0 : errno;
}

int remove_directory_beneath(int root, const char* relative) {
  ParentAndLeaf at = open_parent_beneath(root, relative);
  if (at.dir < 0) return errno;
  return unlinkat(at.dir, at.leaf.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool writable_beneath(int root, const char* relative) {
  ParentAndLeaf at = open_parent_beneath(root, relative);
  if (at.dir < 0) return true;
  struct stat st;
  if (fstatat(at.dir, at.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (S_ISLNK(st.st_mode)) return true;
  return faccessat(at.dir, at.leaf.c_str(), W_OK, AT_EACCESS) == 0;
}

int set_times(int fd, time_t when) {
  struct timespec times[2];
  times[0].tv_sec = when;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return futimens(fd, times) == 0 ? 0 : errno;
}

int set_permissions(int fd, mode_t mode) { return fchmod(fd, mode) == 0 ? 0 : errno; }

int remove_directory(const char* path) { return rmdir(path) == 0 ? 0 : errno; }

int get_current_directory(std::string& out) {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return errno;
  out = buffer;
  return 0;
}

int change_directory(const char* path) { return chdir(path) == 0 ? 0 : errno; }

namespace files_testing {
// Lets a test run the component walk on a kernel that has openat2.
void use_component_walk(bool on) { openat2_usable.store(!on); }
}  // namespace files_testing

}  // namespace kavel
