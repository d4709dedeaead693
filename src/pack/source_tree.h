// The product's source tree as the packer sees it: every directory and
// regular file below SOURCE_DIR, in the order they are packed, with the
// names they get in the packed data. Whatever the format cannot carry (links
// unless followed, special files, names too long or holding a backslash,
// files of 4 GiB or more, too many entries) is refused here, before any
// output exists.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kavel::pack {

struct SourceEntry {
  bool is_directory = false;
  std::string path;         // where to read it, SOURCE_DIR joined with its relative path
  std::string stored_name;  // "." for the top, ".\SUB\FILE" below it
  uint64_t size = 0;        // files only
  uint32_t mode = 0;        // permission bits
  struct timespec mtime {};
  dev_t device = 0;         // identity, to notice a file replaced while packing
  ino_t inode = 0;
};

// Lists the tree below `root` depth first, names in byte order within each
// directory, every directory before what lies below it; the first entry is
// `root` itself ("."). With `follow_links` a symbolic link is packed as what
// it points to; a link that loops back to an ancestor is refused. A file
// that is `skipped` (the packed file being replaced, when it lies in the
// tree) is left out, so that a product is never packed into itself.
// Returns false and sets `error` (a full sentence naming the path) when the
// tree cannot be packed.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool valid = false;
};
bool scan_source_tree(const std::string& root, bool follow_links,
                      std::vector<SourceEntry>& entries, std::string& error,
                      FileIdentity skipped = {});

}  // namespace kavel::pack
