// The temporary packed file and its commit (see packed_output.h).
#include "pack/packed_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kavel::pack {

namespace {

// Appends collect up to this many bytes before they are written to the file.
constexpr size_t kBufferSize = 1u << 20;

// The path a signal handler removes. Only async-signal-safe work may touch
// it there, hence a plain array and an atomic flag rather than a string.
char interrupt_path[4096];
volatile sig_atomic_t interrupt_path_set = 0;

void register_interrupt_path(const std::string& path) {
  // The flag is cleared before the array is rewritten, so a signal arriving mid-copy never unlinks
  // a half-written path.
  interrupt_path_set = 0;
  // A path too long for the array is not registered. An interrupt then leaves that temporary file
  // in place.
  if (path.size() >= sizeof interrupt_path) return;
  std::memcpy(interrupt_path, path.c_str(), path.size() + 1);
  interrupt_path_set = 1;
}

// Removes the file, then restores the default action and raises the signal again, so the process
// ends as that signal normally ends it.
void on_interrupt(int signal_number) {
  if (interrupt_path_set) unlink(interrupt_path);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// "out/p.bin" gives "out", "/p.bin" gives "/", and "p.bin" gives ".". The temporary file therefore
// shares OUTPUT's directory, and the rename stays within one filesystem.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void install_interrupt_cleanup() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

// The path is also unregistered, so a later signal does not try to remove it again.
PackedOutput::~PackedOutput() {
  if (fd_ >= 0) close(fd_);
  if (!temp_path_.empty() && !committed_) {
    unlink(temp_path_.c_str());
    interrupt_path_set = 0;
  }
}

bool PackedOutput::create(const std::string& final_path, std::string& error) {
  final_path_ = final_path;
  // mkostemp replaces the six X's with a unique suffix and creates the file exclusively. The
  // leading dot hides it, as in "dist/.setup.XXXXXX" before the suffix. O_CLOEXEC keeps the
  // descriptor out of child programs.
  std::string pattern = directory_of(final_path) + "/." + base_name_of(final_path) + ".XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot create the output beside " + final_path + ": " + std::strerror(errno);
    return false;
  }
  temp_path_ = pattern;
  register_interrupt_path(temp_path_);
  buffer_.reserve(kBufferSize);
  return true;
}

bool PackedOutput::fail(const std::string& what, std::string& error) {
  error = what + " " + temp_path_ + ": " + std::strerror(errno);
  return false;
}

// Loops over partial writes, and retries when a signal interrupts write before any byte is
// written.
bool PackedOutput::write_through(const uint8_t* data, size_t size, std::string& error) {
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(fd_, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return fail("cannot write", error);
    done += size_t(wrote);
  }
  return true;
}

bool PackedOutput::flush(std::string& error) {
  if (!write_through(buffer_.data(), buffer_.size(), error)) return false;
  buffer_.clear();
  return true;
}

// `size_` counts every byte handed over, including buffered ones, so size() is the offset of the
// next append. A block that would overflow the buffer first flushes it; a block of the buffer's
// size or larger then goes straight to the file.
bool PackedOutput::append(const void* data, size_t size, std::string& error) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_ += size;
  if (buffer_.size() + size > kBufferSize) {
    if (!flush(error)) return false;
    // A block as large as the buffer gains nothing from a copy.
    if (size >= kBufferSize) return write_through(bytes, size, error);
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

// Flushing first puts still-buffered bytes in the file before pwrite overwrites them. pwrite
// leaves the file offset that appends use unchanged.
bool PackedOutput::patch(uint64_t offset, const void* data, size_t size, std::string& error) {
  if (!flush(error)) return false;
  if (pwrite(fd_, data, size, off_t(offset)) != ssize_t(size)) return fail("cannot write", error);
  return true;
}

bool PackedOutput::truncate(uint64_t offset, std::string& error) {
  if (!flush(error)) return false;
  // write appends at the file offset, so lseek moves it back to the new end. Without it, the next
  // append would land past the truncation point.
  if (ftruncate(fd_, off_t(offset)) != 0 || lseek(fd_, off_t(offset), SEEK_SET) < 0) {
    return fail("cannot shorten", error);
  }
  size_ = offset;
  return true;
}

// Flushing first lets bytes still in the buffer be read back.
bool PackedOutput::read_back(uint64_t offset, void* data, size_t size, std::string& error) {
  if (!flush(error)) return false;
  if (pread(fd_, data, size, off_t(offset)) != ssize_t(size)) return fail("cannot read back", error);
  return true;
}

// Everything is flushed and closed before the rename, so OUTPUT only ever appears complete. `fd_`
// is cleared even when close fails, so the destructor does not close it again. After a failed
// rename the temporary file remains, and the destructor removes it.
bool PackedOutput::commit(std::string& error) {
  if (!flush(error)) return false;
  if (fchmod(fd_, 0755) != 0) return fail("cannot make executable", error);
  if (close(fd_) != 0) {
    fd_ = -1;
    return fail("cannot write", error);
  }
  fd_ = -1;
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    error = "cannot create " + final_path_ + ": " + std::strerror(errno);
    return false;
  }
  committed_ = true;
  // The file now has its final name and must not be removed by a signal.
  interrupt_path_set = 0;
  return true;
}

}  // namespace kavel::pack
