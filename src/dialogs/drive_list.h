// The drive list of the destination dialog and the free-space query behind
// it. Our drives are places (platform/volumes.h): the home directory, shown
// as "~", and the mounted file systems the user can write to. Each item of
// the list is the place's label, padded so that all labels take the same
// width, two blanks and the place's free space (dialogs/space_text.h), so
// the figures line up in the list's monospaced font. The place preselected
// is the fixed local disk with the most free space, the earliest winning a
// tie; without one, the first place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"
#include "platform/volumes.h"

namespace kavel {

// Where the dialogs learn which places exist and what "~" stands for. The
// running system's by default; tests hand in their own.
struct PlaceSource {
  // The places as they are now, in the order the drive list shows them.
  std::function<std::vector<Place>()> list;
  // The home directory, absolute; empty when "~" names nothing.
  std::string home;
  // Measures the file system that holds, or will hold, a path; empty means
  // file_system_space. Tests hand in figures of their own.
  std::function<std::optional<FileSystemSpace>(const std::string&)> measure;
};

// The running system's places. `home` replaces the home directory the
// system reports when it is not empty.
PlaceSource system_place_source(const std::string& home = {});
// The places that list_places finds in `sources`.
PlaceSource place_source_from(const VolumeSources& sources);

// Measures the file system that will hold `path` ("~" and "~/..." stand for
// the home directory): the nearest existing directory of the path, whether
// or not a listed place holds it. Nothing when it cannot be measured.
std::optional<FileSystemSpace> measure_destination(const PlaceSource& source, std::string_view path);

// Measures the free space of the file system that will hold `path`, as
// measure_destination does. On success stores the free KB and the text
// format_kilobytes makes of it and returns true; otherwise `text` is "?",
// `kilobytes` is untouched and the result false.
bool query_free_space(const PlaceSource& source, std::string_view path, std::string& text,
                      uint64_t& kilobytes);

// The item text of a place: its label padded to `label_width` columns, two
// blanks and its free space.
std::string drive_list_item_text(const Place& place, size_t label_width);

// The columns a label takes (UTF-8 characters, not bytes).
size_t label_columns(std::string_view label);

// `label` in at most `columns` columns: a label that is too long keeps its
// start and its end, and "…" stands for its middle ("/media/ann/USB" in 10
// columns is "/medi…/USB"). Unchanged when it fits.
std::string shortened_in_middle(std::string_view label, size_t columns);

// The columns an item of list or combo box `id` may take without being cut:
// the control's width in characters (4 dialog units each) less the three
// that its frame, or its margin and drop-down arrow, take.
size_t item_columns(Hwnd dialog, uint16_t id);

// Fills list or combo box `id` of `dialog` with one item per place, in the
// source's order, and selects the preselected one. Labels too long for the
// control are shortened in the middle, so the figures always show whole. Returns the places,
// item by item (empty: the list stays empty and nothing is selected).
std::vector<Place> fill_drive_list(Hwnd dialog, uint16_t id, const PlaceSource& source);
// The same with places already listed.
std::vector<Place> fill_drive_list(Hwnd dialog, uint16_t id, std::vector<Place> places);

// The item of `places` to preselect: the fixed local place with the most
// free KB (more than 0), the earliest winning a tie; else 0.
size_t preselected_place(const std::vector<Place>& places);

}  // namespace kavel
