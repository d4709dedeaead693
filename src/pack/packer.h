// Packing a product: the stub, then the product run (a directory record for
// every directory and a member for every file, in the order of the source
// tree), then the product record and the setup-program record; the locator
// record in the stub's slot says where each lies, and the MD5 digest of the
// whole file seals it. Nothing is left behind when packing fails.
#pragma once

#include <cstdint>
#include <string>

#include "pack/pack_options.h"

namespace kavel::pack {

struct PackSummary {
  uint64_t files = 0;
  uint64_t directories = 0;  // the top directory included
  uint64_t input_bytes = 0;
  uint64_t output_bytes = 0;
};

// Builds options.output from options.source_dir. Shows a progress line on
// standard error when `show_progress`. Returns false with `error` set (one
// sentence) when the product cannot be packed; OUTPUT is then untouched.
bool pack_product(const PackOptions& options, bool show_progress, PackSummary& summary,
                  std::string& error);

// The product id used when none is given: the first 8 bytes of the source
// directory's own name, control characters replaced by '_'.
std::string default_product_id(const std::string& source_dir);

}  // namespace kavel::pack
