// The two small records that tell a delivery what it delivers and what to
// run afterwards: the product record (product id and description) and the
// setup-program record (the setup program's name and its arguments).
#pragma once

#include <string>

#include "container/container.h"

namespace kavel {

// Validates the open packed file, then reads its product record into the
// Container's product id and description. Returns 5000; 5118 when the file
// names no product record (both texts keep their start values); else 5005
// when no packed file is open, or the first failure of validating (5106) or
// reading the record (5011; 5106 for a damaged section or one that is not a
// product record). The packed file stays open.
ResultCode read_product_record(Container& c);

// Reads the product record alone, without validating the file (a quick
// look, as --info takes). Returns as read_product_record does.
ResultCode read_product_section(Container& c);

// Opens the packed file at `path` (open_packed_file), then as above.
ResultCode read_product_record(Container& c, const char* path);

// The setup program named by a packed file: its file name and, when
// `has_arguments`, its arguments text.
struct SetupProgram {
  std::string name;
  std::string arguments;
  bool has_arguments = false;
};

// Reads, from the open packed file, the setup-program record that the
// locator record copy points to (the transfer buffer is not used). Returns
// 5000 with a name and perhaps arguments; 5125 when there is no setup
// program; 5005 when no packed file is open, 5011 or 5106 on failure
// (`setup` then holds whatever was read).
ResultCode find_setup_program(Container& c, SetupProgram& setup);

// Reads an i16 length n and n bytes from `fd` into `text`. Fails (false)
// when a read comes up short, n is 0 or negative, or n exceeds 259, the
// most a 260-byte text buffer holds.
bool read_counted_string(int fd, std::string& text);

}  // namespace kavel
