// The service tests' directory of their own for each test, and small file
// helpers they share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_dir.h"
#include "support/text_file.h"

namespace kavel::testing {

using TempDir = kavel::test::ScratchDir;

using kavel::test::read_text;
using kavel::test::write_text;

}  // namespace kavel::testing
