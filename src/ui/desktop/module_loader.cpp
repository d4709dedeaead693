// Loading the embedded desktop module. See module_loader.h.
#include "ui/desktop/module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// The module's bytes (desktop_module_image.c, made by the build).
extern "C" const unsigned char kavel_desktop_module_image[];
extern "C" const size_t kavel_desktop_module_image_size;

// memfd_create's flags; older C library headers lack the newest. Called
// through syscall() so that the program needs no newer C library.
#ifndef MFD_CLOEXEC
#define MFD_CLOEXEC 0x0001U
#endif
#ifndef MFD_ALLOW_SEALING
#define MFD_ALLOW_SEALING 0x0002U
#endif
#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif
#ifndef F_ADD_SEALS
#define F_ADD_SEALS 1033
#define F_SEAL_SEAL 0x0001
#define F_SEAL_SHRINK 0x0002
#define F_SEAL_GROW 0x0004
#define F_SEAL_WRITE 0x0008
#endif

namespace kavel {

namespace {

bool write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// An anonymous memory file. Where the kernel refuses executable memory
// files (vm.memfd_noexec=2) only a non-executable one may be made, which
// still maps for loading; kernels before 6.3 know no such flag.
int create_memory_file() {
#ifdef SYS_memfd_create
  const unsigned base = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  int fd = static_cast<int>(syscall(SYS_memfd_create, "kavel-desktop", base | MFD_NOEXEC_SEAL));
  if (fd < 0 && errno == EINVAL) fd = static_cast<int>(syscall(SYS_memfd_create, "kavel-desktop", base));
  return fd;
#else
  errno = ENOSYS;
  return -1;
#endif
}

void* open_from_memory(bool* proc_missing, std::string* error) {
  const int fd = create_memory_file();
  if (fd < 0) {
    *proc_missing = true;  // as good as: take the temporary file
    return nullptr;
  }
  void* handle = nullptr;
  if (write_all(fd, kavel_desktop_module_image, kavel_desktop_module_image_size)) {
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (access(path.c_str(), F_OK) != 0) {
      *proc_missing = true;
    } else {
      handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) *error = dlerror();
    }
  }
  close(fd);
  return handle;
}

void* open_from_temporary_file(std::string* error) {
  const char* directory = std::getenv("TMPDIR");
  std::string path = std::string(directory != nullptr && directory[0] != '\0' ? directory : "/tmp") +
                     "/kavel-desktop-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = "no temporary file for the desktop module: " + std::string(std::strerror(errno));
    return nullptr;
  }
  void* handle = nullptr;
  if (write_all(fd, kavel_desktop_module_image, kavel_desktop_module_image_size)) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) *error = dlerror();
  }
  unlink(path.c_str());
  close(fd);
  return handle;
}

}  // namespace

const KavelModule* load_desktop_module(std::string* reason) {
  if (kavel_desktop_module_image_size == 0) {
    *reason = "this program was built without the desktop module";
    return nullptr;
  }
  bool proc_missing = false;
  std::string error;
  void* handle = open_from_memory(&proc_missing, &error);
  if (handle == nullptr && proc_missing) handle = open_from_temporary_file(&error);
  if (handle == nullptr) {
    *reason = "the desktop module does not load (GTK 3 is needed): " + error;
    return nullptr;
  }
  // Never closed: see module_loader.h.
  auto entry = reinterpret_cast<KavelModuleEntry>(dlsym(handle, KAVEL_DESKTOP_ENTRY_SYMBOL));
  const KavelModule* module = entry != nullptr ? entry(KAVEL_DESKTOP_ABI_VERSION) : nullptr;
  if (module == nullptr || module->version != KAVEL_DESKTOP_ABI_VERSION ||
      module->size < sizeof(KavelModule)) {
    *reason = "the desktop module does not fit this program";
    return nullptr;
  }
  return module;
}

}  // namespace kavel
