// Files, directories, file times and the current directory, on POSIX.
//
// Everything the program does to the file system goes through here. Reads of
// the packed file use plain descriptors; output below a destination is made
// with the *_beneath operations, which resolve a relative path under a
// directory descriptor without ever following a symbolic link, so packed data
// cannot reach outside the directory it is unpacked into. Errors come back as
// errno values (0 for success) or as -1 descriptors with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kavel {

// Owns one file descriptor and closes it when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int release();
  // Closes the descriptor held (if any) and takes `fd`. Returns close's
  // errno (0 when it succeeded or nothing was held).
  int reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens an existing file for reading as raw bytes; invalid on failure.
UniqueFd open_for_reading(const char* path);

// Opens a directory to be used as the root of *_beneath operations.
UniqueFd open_directory(const char* path);

// Reads until `size` bytes are in `buffer`, the file ends or an error occurs.
// Returns the bytes obtained; `*error` (if given) is set to the errno of a
// failed read, 0 otherwise.
size_t read_up_to(int fd, void* buffer, size_t size, int* error = nullptr);

// The same at the absolute file offset `offset`, leaving the file position
// alone: several threads may read one descriptor this way at once.
size_t read_at(int fd, uint64_t offset, void* buffer, size_t size, int* error = nullptr);

// Writes all `size` bytes, in one write(2) unless the kernel takes fewer.
// Returns 0 or the errno of the failure.
int write_all(int fd, const void* buffer, size_t size);

// Moves the file position to an absolute offset. Returns 0 or errno.
int seek_to(int fd, uint64_t offset);

// Size of the open file, or -1.
int64_t file_size(int fd);

// Opens `relative` below the directory `root` without following any
// symbolic link and without leaving `root` (openat2 with RESOLVE_BENEATH
// where the kernel has it, otherwise component by component with
// O_NOFOLLOW). `flags` and `mode` are those of open(2). A path that meets a
// symbolic link or would leave `root` fails with ELOOP or EXDEV.
int open_beneath(int root, const char* relative, int flags, mode_t mode = 0);

// Creates the directory `relative` below `root` (its parent must exist).
// Returns 0 or errno (ENOENT when a part of the path is missing).
int make_directory_beneath(int root, const char* relative, mode_t mode = 0777);

// Removes the file or the empty directory `relative` below `root`, never
// through a symbolic link on the way. Returns 0 or errno.
int remove_file_beneath(int root, const char* relative);
int remove_directory_beneath(int root, const char* relative);

// The directory that holds `relative` below `root`, opened beneath `root`
// without following links, and the last component. `dir` is `root` itself
// for a name without "/", and -1 (errno set) when the parent cannot be
// opened: ENOENT or ENOTDIR when it is missing or no directory, ELOOP or
// EXDEV when the way meets a symbolic link or leaves `root`.
struct ParentDirectory {
  UniqueFd opened;
  int dir = -1;
  std::string leaf;
};
ParentDirectory open_parent_beneath(int root, const char* relative);

// What is at `name` in the directory `dir`, not following a link.
enum class EntryKind { kMissing, kRegular, kDirectory, kSymbolicLink, kOther };
EntryKind entry_kind(int dir, const char* name, struct stat* status = nullptr);

// Creates a new, empty regular file with a name of its own in `dir`
// (hidden, made of `prefix`, the process id and a counter), for writing.
// Never opens anything that was there. Sets `name`; invalid with errno set
// on failure.
UniqueFd create_unique_file(int dir, const char* prefix, std::string& name, mode_t mode);

// Renames `name` in `dir` to a new name of its own in the same directory
// (made like create_unique_file's), which it sets in `aside`. Returns 0 or
// errno.
int rename_aside(int dir, const char* name, const char* prefix, std::string& aside);

// Renames `from` over `to`, both in `dir`; with `replace` false an existing
// `to` makes it fail with EEXIST. Returns 0 or errno.
int rename_in(int dir, const char* from, const char* to, bool replace);

// Removes the file (or, with `directory`, the empty directory) `name` in
// `dir`. Returns 0 or errno.
int remove_in(int dir, const char* name, bool directory = false);

// Creates `path` and every missing directory above it, and appends each
// directory it created to `created`, outermost first. Returns 0 or the
// errno of the step that failed (what was created stays listed).
int make_directory_path(const std::string& path, std::vector<std::string>& created, mode_t mode = 0777);

// Whether the file `relative` below `root` may be written by this process
// (write permission, as the effective user). A symbolic link or a missing
// file counts as writable: only a file's own protection keeps it.
bool writable_beneath(int root, const char* relative);

// Sets last-access and last-write time of an open file. Returns 0 or errno.
int set_times(int fd, time_t when);

// Sets an open file's permission bits. Returns 0 or errno.
int set_permissions(int fd, mode_t mode);

// Removes an empty directory by path. Returns 0 or errno.
int remove_directory(const char* path);

// The process's current directory as an absolute path. Returns 0 or errno.
int get_current_directory(std::string& out);

// Makes `path` the process's current directory. Returns 0 or errno.
int change_directory(const char* path);

namespace files_testing {
// Makes open_beneath take the component walk even where openat2 exists, so
// tests cover both ways; `false` restores the normal choice.
void use_component_walk(bool on);
}  // namespace files_testing

}  // namespace kavel
