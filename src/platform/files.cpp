// POSIX files for the program. See files.h.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/syscall_numbers.h"

namespace kavel {

namespace {

// Whether openat2 may still be tried; a kernel without it answers ENOSYS once.
std::atomic<bool> openat2_usable{true};

// open_how is zeroed so that every field not set here is 0. A mode is passed only with O_CREAT or
// O_TMPFILE, because the kernel refuses a non-zero mode otherwise. The resolve flags keep the
// lookup beneath root and refuse every symbolic link on the way.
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
  // errno is saved first because fstatat may overwrite it. When fstatat fails, the original error
  // is kept.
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
  // An absolute path and any ".." component are refused with EXDEV, which is the error openat2
  // gives under RESOLVE_BENEATH for an escape.
  if (relative[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  // held owns the latest intermediate directory. Resetting it to the next one closes the previous
  // one, and the last is closed on return, after the leaf has been opened relative to it.
  UniqueFd held;
  int dir = root;
  const char* at = relative;
  for (;;) {
    const char* slash = std::strchr(at, '/');
    if (!slash) break;
    std::string component(at, size_t(slash - at));
    at = slash + 1;
    // Empty components, as in "a//b", and "." are skipped. For example, "a/b/c" opens "a" and then
    // "b", and leaves "c" as the leaf.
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
  // A trailing slash or an empty path opens the reached directory itself as ".". O_NOFOLLOW makes
  // a symbolic link as the leaf fail instead of being followed.
  const char* leaf = *at ? at : ".";
  int fd = openat(dir, leaf, flags | O_NOFOLLOW, mode);
  return fd >= 0 ? fd : report_link_as_loop(dir, leaf);
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The self-move check keeps the descriptor open; otherwise reset closes the current descriptor
  // before taking the other's.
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
  // The new descriptor is taken even when closing the old one fails; close's errno is returned,
  // and 0 on success.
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

namespace {

// Reads with `read_some(at, count, done)` until `size` bytes are in, the
// file ends or an error occurs.
template <typename ReadSome>
size_t read_fully(void* buffer, size_t size, int* error, ReadSome read_some) {
  uint8_t* at = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  if (error) *error = 0;
  while (done < size) {
    // done is passed so that read_at can compute its position. A short read loops for more, EINTR
    // retries, and 0 means end of file. The bytes already read are returned even when an error
    // stops the loop.
    ssize_t n = read_some(at + done, size - done, done);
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

}  // namespace

size_t read_up_to(int fd, void* buffer, size_t size, int* error) {
  return read_fully(buffer, size, error, [fd](uint8_t* at, size_t count, size_t) { return read(fd, at, count); });
}

size_t read_at(int fd, uint64_t offset, void* buffer, size_t size, int* error) {
  return read_fully(buffer, size, error, [fd, offset](uint8_t* at, size_t count, size_t done) {
    // Adding done keeps each pread at the right place without moving the file offset. For example,
    // offset 100 and a first read of 40 bytes give a next read at 140.
    return pread(fd, at, count, off_t(offset + done));
  });
}

int write_all(int fd, const void* buffer, size_t size) {
  const uint8_t* at = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write of 0 bytes while bytes are still left is reported as EIO, so the loop cannot spin
    // forever.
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

int open_beneath(int root, const char* relative, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  if (openat2_usable.load(std::memory_order_relaxed)) {
    int fd = openat2_beneath(root, relative, flags, mode);
    // Only ENOSYS switches to the walk, and only the first time; the relaxed atomic at most lets a
    // few racing calls try openat2 again. Any other failure, such as EXDEV or ELOOP, is returned
    // as it is.
    if (fd >= 0 || errno != ENOSYS) return fd;
    openat2_usable.store(false, std::memory_order_relaxed);
  }
  return walk_beneath(root, relative, flags, mode);
}

ParentDirectory open_parent_beneath(int root, const char* relative) {
  ParentDirectory result;
  const char* slash = std::strrchr(relative, '/');
  // With no slash, the leaf is looked up in root itself and nothing is opened. Otherwise "a/b/c"
  // opens "a/b" beneath root, owned by `opened`, with "c" as the leaf. dir is negative, with errno
  // set, when that open fails.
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

EntryKind entry_kind(int dir, const char* name, struct stat* status) {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW makes a link report kSymbolicLink rather than its target's kind. Any
  // fstatat failure counts as missing, and status is filled only on success.
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kMissing;
  if (status) *status = st;
  if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return EntryKind::kSymbolicLink;
  return EntryKind::kOther;
}

namespace {

std::atomic<unsigned> unique_counter{0};

std::string unique_name(const char* prefix) {
  // The name is the prefix, the process id, a dash and a counter, for example "tmp4711-0". The
  // atomic counter keeps names apart between threads, and the pid keeps them apart between
  // processes.
  return std::string(prefix) + std::to_string(getpid()) + "-" + std::to_string(unique_counter.fetch_add(1));
}

}  // namespace

UniqueFd create_unique_file(int dir, const char* prefix, std::string& name, mode_t mode) {
  // O_EXCL makes an existing name fail rather than be reused. Only EEXIST leads to another try, up
  // to 100; any other failure returns a negative descriptor with errno set. After 100 tries an
  // empty UniqueFd is returned, and name holds the last name tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = unique_name(prefix);
    int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return UniqueFd(fd);
  }
  return UniqueFd();
}

int rename_in(int dir, const char* from, const char* to, bool replace) {
  // With replace set, plain renameat overwrites an existing target.
  if (replace) return renameat(dir, from, dir, to) == 0 ? 0 : errno;
  // Through syscall(): the C library's renameat2 wrapper is newer (2.28)
  // than the oldest system a packed file must start on.
  if (::syscall(SYS_renameat2, dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link cannot replace either.
  if (linkat(dir, from, dir, to, 0) != 0) return errno;
  // After the link, the old name is removed; unlinkat's result is not checked.
  unlinkat(dir, from, 0);
  return 0;
}

int rename_aside(int dir, const char* name, const char* prefix, std::string& aside) {
  // The entry is moved under a fresh unique name. Only a name that is already taken leads to
  // another try, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    aside = unique_name(prefix);
    const int error = rename_in(dir, name, aside.c_str(), false);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

int remove_in(int dir, const char* name, bool directory) {
  return unlinkat(dir, name, directory ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int make_directory_path(const std::string& path, std::vector<std::string>& created, mode_t mode) {
  size_t at = 0;
  while (at < path.size()) {
    // Each prefix is made in turn; "/a/b" makes "/a" and then "/a/b", and "a/b" makes "a" and then
    // "a/b". Created paths are appended in that order, so a caller can remove them in reverse.
    size_t slash = path.find('/', at + 1);
    if (slash == std::string::npos) slash = path.size();
    const std::string prefix = path.substr(0, slash);
    at = slash;
    if (prefix.empty() || prefix == "/") continue;
    if (mkdir(prefix.c_str(), mode) == 0) {
      created.push_back(prefix);
      continue;
    }
    const int error = errno;
    struct stat st;
    // stat follows links, so an existing link to a directory is accepted. An existing entry that
    // is not a directory is reported as ENOTDIR.
    if (error == EEXIST && stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return error == EEXIST ? ENOTDIR : error;
  }
  return 0;
}

int make_directory_beneath(int root, const char* relative, mode_t mode) {
  ParentDirectory at = open_parent_beneath(root, relative);
  if (at.dir < 0) return errno;
  return mkdirat(at.dir, at.leaf.c_str(), mode) == 0 ? 0 : errno;
}

int remove_file_beneath(int root, const char* relative) {
  ParentDirectory at = open_parent_beneath(root, relative);
  if (at.dir < 0) return errno;
  return unlinkat(at.dir, at.leaf.c_str(), 0) == 0 ? 0 : errno;
}

int remove_directory_beneath(int root, const char* relative) {
  ParentDirectory at = open_parent_beneath(root, relative);
  if (at.dir < 0) return errno;
  return unlinkat(at.dir, at.leaf.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool writable_beneath(int root, const char* relative) {
  ParentDirectory at = open_parent_beneath(root, relative);
  // The answer is true when the parent cannot be opened, the entry is missing, or the entry is a
  // link. Only an existing entry that is not a link is checked, with faccessat using the effective
  // ids.
  if (at.dir < 0) return true;
  struct stat st;
  if (fstatat(at.dir, at.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (S_ISLNK(st.st_mode)) return true;
  return faccessat(at.dir, at.leaf.c_str(), W_OK, AT_EACCESS) == 0;
}

int set_times(int fd, time_t when) {
  // Both the access time and the modification time are set to `when`, in whole seconds.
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
  // A working directory longer than the buffer makes getcwd fail; out is left untouched on any
  // failure.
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
