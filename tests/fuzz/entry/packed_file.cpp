// libFuzzer's entry for the packed-file reader and the engine's walk.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavel::fuzz::packed_file(data, size);
  return 0;
}
