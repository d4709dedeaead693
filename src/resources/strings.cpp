// The texts are plain ASCII, so they read the same in UTF-8 and in the code
// page the program was first written for. Every blank counts: some texts
// have two blanks after a full stop, and callers format them as they stand.
#include "resources/strings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

namespace kavel {
namespace {

// One row of the table. find_string looks rows up with std::lower_bound, so the ids in kStrings
// must stay in ascending order; a row placed out of order can be missed even though it is present.
struct StringEntry {
  uint32_t id;
  const char* text;
};

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {900, "KAVEL"},
    {901, "Orvane Product Delivery Application"},
    {902, "OK"},
    {903, "Cancel"},
    {907, "Congratulations! The Product files have been successfully unpacked.\n\n"
          "Press OK to continue.\n"},
    {911, "ERROR %s: Internal error.  Unpacking has been stopped."},
    {912, "ERROR %s: The packed file is corrupted.  Unpacking has been stopped."},
    {914, "Please confirm that you wish to create %s directory."},
    {915, "Could not create %s directory.\n\nPlease reenter a valid directory name."},
    {916, "ERROR %s: Unpack failed.  Check space and access privileges on destination drive.\n"
          "Do you wish to remove the files that were unpacked?"},
    {920, "ERROR %d: Unpacking completed successfully, but unable to run application setup "
          "program in destination directory."},
    {928, "Initialization failed."},
    {929, "Failed to create main window."},
    {930, "Cannot load Exit List processor."},
    {931, "Object Class"},
    {933, "Select Product Destination"},
    {934, "The packed product file will now be unpacked to the destination directory below. "
          "Press the OK key once you are satisfied with the selection."},
    {935, "%s was not unpacked.  Run this packed file again to complete unpacking."},
    {936, "Idle"},
    {937, "Unpacking"},
    {938, "Removing"},
    {939, "Canceling"},
    {940, "Do you really want to cancel the current operation?"},
    {941, "ERROR: Could not resume background thread. Shutdown, reboot and try again..."},
    {942, "Destination directory %s already exists.\n\n"
          "Please confirm: Overwrite files that have the same name as unpacked files?\n\n"
          "If unsure press 'No' and select or create a different destination."},
    {943, "%s is not a valid directory.\n\nPlease reenter a valid directory name."},
    {944, "WARNING: The destination selected does not appear to have enough space. "
          "Are you sure you want to continue?"},
    {948, "Please wait while validating %s"},
    {950, "%s was previously unpacked to\n\n%s.\n\n"
          "Would you like to delete the unpacked temporary files and exit?"},
    {951, "Unpacked files have been removed.\n\n"
          "If you ever need to reinstall this product, run this program again."},
    {952, "Temporary installation files extracted to %s can be safely removed after\n\n%s\n\n"
          "is installed.\n\nTo delete these files, just run this program again after the install."},
    {953, "Are you sure you wish to quit?"},
    {3005, "Space Available:"},
    {3006, "Space Required:"},
    {4000, "Unpacking and copying files"},
    {4001, "Status:"},
    {4002, "Progress"},
    {4003, "Elapsed Time:"},
    {4004, "Percent"},
    {4005, "Files"},
    {4006, "Source:"},
    {4007, "Target:"},
    {4008, "Press cancel to quit unpacking. If you press cancel, you will have the option to "
           "remove files that have been copied."},
    {5000, "Choose Destination Directory"},
    {5001, "Pick a place in the Drive list, then a directory in the Directory list: a click or "
           "Enter goes into it, \"..\" goes up to its parent. Tab moves between the lists and "
           "the buttons. OK takes the directory shown after Directory:; Cancel or Escape keeps "
           "the destination as it was."},
    {6000, "About Box"},
    {6001, "Kavel unpacks a packed product to a directory of your choice and starts its setup program."},
    {6002, "Version:"},
    {6003, "Product:"},
};

// Ids that tests have made missing, once per live guard, since guards may
// overlap on the same id.
struct MissingIds {
  // Guards the list below. MissingStringForTest objects and lookups may run on different threads.
  std::mutex mutex;
  // Holds one copy of an id for each live guard. Two overlapping guards on 912 leave {912, 912},
  // and 912 reads as missing until both guards are gone.
  std::vector<uint32_t> ids;
};

// A function-local static is built on first use, with thread-safe initialization. The list
// therefore exists even when a guard or lookup runs during another file's static initialization.
MissingIds& missing_ids() {
  static MissingIds missing;
  return missing;
}

// A linear scan under the lock. Its cost grows with the number of live guards.
bool is_missing(uint32_t id) {
  MissingIds& missing = missing_ids();
  std::lock_guard<std::mutex> lock(missing.mutex);
  return std::find(missing.ids.begin(), missing.ids.end(), id) != missing.ids.end();
}

// The text of `id`, or nullptr when the table has none (or a test hid it).
const char* find_string(uint32_t id) {
  // With the comparator entry.id < key, this finds the first row whose id is not below `id`. For
  // example, 908 lands on the 911 row, so the id test on the next line rejects it.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringEntry& entry, uint32_t key) { return entry.id < key; });
  // There are three ways to get no text: past the end (any id above 6003), a gap in the table
  // (908), or an id hidden by a guard. is_missing, and so the lock, is reached only for ids the
  // table holds.
  if (it == std::end(kStrings) || it->id != id || is_missing(id)) return nullptr;
  return it->text;
}

}  // namespace

// A null buffer or a size of 0 returns 0 and writes nothing, since there is no room even for the
// NUL.
size_t load_string(uint32_t id, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const char* text = find_string(id);
  // The length is capped at size - 1 to leave room for the terminator. Copying 902 ("OK") into 2
  // bytes gives length 1 and "O". A missing id gives length 0.
  size_t length = text ? std::min(std::strlen(text), size - 1) : 0;
  if (length > 0) std::memcpy(buffer, text, length);
  // Always within the buffer, because length is at most size - 1. An absent string therefore
  // leaves buffer[0] as NUL.
  buffer[length] = '\0';
  return length;
}

// Has no length cap. Since no row in kStrings is empty, an empty result here means the id is
// absent or hidden.
std::string load_string(uint32_t id) {
  const char* text = find_string(id);
  return text ? std::string(text) : std::string();
}

// Each guard adds its own copy, even when the id is already listed.
MissingStringForTest::MissingStringForTest(uint32_t id) : id_(id) {
  MissingIds& missing = missing_ids();
  std::lock_guard<std::mutex> lock(missing.mutex);
  missing.ids.push_back(id);
}

// Removes just one copy. std::find always finds one, because this guard's constructor pushed it.
// Copies held by overlapping guards stay.
MissingStringForTest::~MissingStringForTest() {
  MissingIds& missing = missing_ids();
  std::lock_guard<std::mutex> lock(missing.mutex);
  missing.ids.erase(std::find(missing.ids.begin(), missing.ids.end(), id_));
}

}  // namespace kavel
