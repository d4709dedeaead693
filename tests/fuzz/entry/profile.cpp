// libFuzzer's entry for the profile reader.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavel::fuzz::profile(data, size);
  return 0;
}
