// kavel-bench-unpack: runs the unpack engine, or the validation alone, on a
// packed file with no dialogs, so the benchmark can time the engine by
// itself against other unpackers.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "container/container.h"
#include "container/validation.h"
#include "engine/engine.h"

namespace {

// Help goes to stdout with exit 0 from main; bad usage sends the same text to stderr before exit
// 2.
void print_usage(FILE* to) {
  std::fprintf(to,
               "usage: kavel-bench-unpack PACKED DEST\n"
               "       kavel-bench-unpack --check PACKED\n"
               "\n"
               "Unpacks the product of the packed file PACKED into the directory DEST\n"
               "(created when missing), or with --check validates PACKED against the\n"
               "digest in its locator record. No progress and no dialogs.\n"
               "\n"
               "Exit status: 0 on success, 1 when unpacking or validation failed,\n"
               "2 on bad usage.\n");
}

// Always answers 1, so each failing step can end its caller with `return fail(...)`; the result
// code is printed as a plain number.
int fail(const char* what, kavel::ResultCode result) {
  std::fprintf(stderr, "kavel-bench-unpack: %s failed with result code %d\n", what, int(result));
  return 1;
}

// Validation runs only after the open succeeded, because it hashes through the descriptor and
// locator copy that the open leaves in the container.
int check(const char* packed) {
  kavel::Container container;
  kavel::ResultCode result = kavel::open_packed_file(container, packed);
  if (result != kavel::kSuccess) return fail("opening the packed file", result);
  result = kavel::validate_packed_file(container);
  if (result != kavel::kSuccess) return fail("validation", result);
  return 0;
}

int unpack(const char* packed, const char* destination) {
  // An existing DEST is accepted, so timed runs can repeat into one directory; mkdir creates only
  // the last level, never missing parents.
  if (mkdir(destination, 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "kavel-bench-unpack: cannot create %s: %s\n", destination, std::strerror(errno));
    return 1;
  }
  kavel::Container container;
  kavel::ResultCode result = kavel::open_packed_file(container, packed);
  if (result != kavel::kSuccess) return fail("opening the packed file", result);
  kavel::Engine engine;
  result = kavel::unpack(engine, container, kavel::UnpackRequest{destination, {}});
  // kNoSections still exits 0, so a product with nothing to unpack counts as a successful run.
  if (result != kavel::kSuccess && result != kavel::kNoSections) return fail("unpacking", result);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is given only when the flag is the sole argument; "--help" with other arguments falls
  // through to the usage error.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_usage(stdout);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check(argv[2]);
  // A first argument starting with '-' is never taken as PACKED, so an unknown flag gets the usage
  // text and exit 2.
  if (argc == 3 && argv[1][0] != '-') return unpack(argv[1], argv[2]);
  print_usage(stderr);
  return 2;
}
