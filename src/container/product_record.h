// The two small records that tell a delivery what it delivers and what to
// run afterwards: the product record (product id and description) and the
// setup-program record (the setup program's name and its arguments).
#pragma once

#include <string>

#include "container/container.h"

namespace kavel {

// Opens and validates the packed file, then reads its product record into
// the Container's product id and description. Returns 5000; 5118 when the
// file names no product record (both texts keep their start values); else
// the first failure of opening (5077, 5005, 5103, 5042), validating (5106)
// or reading the record (5011, 5106). The packed file is closed on return.
ResultCode read_product_record(Container& c, const char* path);

// The setup program named by a packed file: its file name and, when
// `has_arguments`, its arguments text.
struct SetupProgram {
  std::string name;
  std::string arguments;
  bool has_arguments = false;
};

// Opens `path` by itself (neither the transfer buffer nor the current handle
// is used) and reads the setup-program record that the locator record copy
// points to. Returns 5000 with a name and perhaps arguments; 5125 when there
// is no setup program; 5005, 5011 or 5106 on failure (`setup` then holds
// whatever was read). The file is closed on return.
ResultCode find_setup_program(const Container& c, const char* path, SetupProgram& setup);

// Reads an i16 length n and n bytes from `fd` into `text`. Fails (false)
// when a read comes up short, n is 0 or negative, or n exceeds 259, the
// most a 260-byte text buffer holds.
bool read_counted_string(int fd, std::string& text);

}  // namespace kavel
