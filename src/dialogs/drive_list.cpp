// The drive list and the free-space query. See drive_list.h.
#include "dialogs/drive_list.h"

#include <algorithm>

#include "dialogs/destination_path.h"
#include "dialogs/space_text.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace kavel {

PlaceSource system_place_source(const std::string& home) {
  VolumeSources sources = system_volume_sources();
  // An empty `home` keeps the system's home directory.
  if (!home.empty()) sources.home = home;
  return place_source_from(sources);
}

PlaceSource place_source_from(const VolumeSources& sources) {
  // The lambda captures `sources` by value and lists the places on each call, so a refill sees the
  // places as they are then; `measure` is left empty, so file_system_space measures.
  return {[sources] { return list_places(sources); }, sources.home, {}};
}

std::optional<FileSystemSpace> measure_destination(const PlaceSource& source, std::string_view path) {
  const std::optional<std::string> expanded = expand_home(path, source.home);
  // "~name" paths and empty paths have nothing to measure.
  if (!expanded || expanded->empty()) return std::nullopt;
  return source.measure ? source.measure(*expanded) : file_system_space(*expanded);
}

bool query_free_space(const PlaceSource& source, std::string_view path, std::string& text,
                      uint64_t& kilobytes) {
  const std::optional<FileSystemSpace> space = measure_destination(source, path);
  if (!space) {
    text = "?";
    return false;
  }
  // Integer division drops a partial KB: 1536 free bytes count as 1 KB.
  kilobytes = space->free_bytes / 1024;
  text = format_kilobytes(kilobytes);
  return true;
}

size_t label_columns(std::string_view label) {
  // Continuation bytes of a UTF-8 sequence take no column of their own.
  return static_cast<size_t>(std::count_if(label.begin(), label.end(), [](char c) {
    // Bytes of the form 10xxxxxx continue a sequence, so "…" (three bytes) takes one column.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

namespace {

// The blanks between a label and its figure, and the figure itself.
constexpr size_t kFigureColumns = 2 + 12;
// Dialog units per character cell, across.
constexpr int32_t kUnitsPerColumn = 4;

// The byte offset of the UTF-8 character that starts column `column`.
size_t offset_of_column(std::string_view text, size_t column) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // A column past the last character gives the text's size.
    if (seen == column) return i;
    ++seen;
  }
  return text.size();
}

}  // namespace

std::string shortened_in_middle(std::string_view label, size_t columns) {
  const size_t length = label_columns(label);
  if (length <= columns) return std::string(label);
  if (columns == 0) return std::string();
  // One column goes to "…" and the head takes the odd one: "/media/ann/USB" (14) in 10 columns
  // keeps a head of 5 and a tail of 4, giving "/medi…/USB".
  const size_t tail = (columns - 1) / 2;
  const size_t head = columns - 1 - tail;
  return std::string(label.substr(0, offset_of_column(label, head))) + "…" +
         std::string(label.substr(offset_of_column(label, length - tail)));
}

size_t item_columns(Hwnd dialog, uint16_t id) {
  const WindowPos pos = query_window_pos(window_from_id(dialog, id));
  // The width in dialog units over 4 per column, less 3: a cx of 120 gives 27; a narrow control
  // gives 0.
  const int32_t columns = pos.cx / kUnitsPerColumn - 3;
  return columns > 0 ? static_cast<size_t>(columns) : 0;
}

std::string drive_list_item_text(const Place& place, size_t label_width) {
  std::string text = shortened_in_middle(place.label, label_width);
  const size_t columns = label_columns(text);
  // Padding counts columns, not bytes, so labels with multibyte characters still line their
  // figures up.
  if (columns < label_width) text.append(label_width - columns, ' ');
  return text + "  " + format_kilobytes(place.free_bytes / 1024);
}

size_t preselected_place(const std::vector<Place>& places) {
  uint64_t best_kilobytes = 0;
  size_t best = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    const uint64_t kilobytes = places[i].free_bytes / 1024;
    // best_kilobytes starts at 0 and the comparison is strict, so a place needs more than 0 KB to
    // win and the earliest keeps a tie; with no winner the result is 0.
    if (kilobytes > best_kilobytes && places[i].fixed_local) {
      best_kilobytes = kilobytes;
      best = i;
    }
  }
  return best;
}

std::vector<Place> fill_drive_list(Hwnd dialog, uint16_t id, const PlaceSource& source) {
  // A source with no list function fills an empty list.
  return fill_drive_list(dialog, id, source.list ? source.list() : std::vector<Place>{});
}

std::vector<Place> fill_drive_list(Hwnd dialog, uint16_t id, std::vector<Place> places) {
  // The list is cleared first, so refilling it does not add the places a second time.
  delete_all_list_items(dialog, id);
  size_t width = 0;
  for (const Place& place : places) width = std::max(width, label_columns(place.label));
  // Whatever the labels, the figures must fit beside them.
  const size_t room = item_columns(dialog, id);
  // The labels get at most what the 14 figure columns leave: a room of 40 allows 26; a room of 14
  // or less cuts labels to 1 column.
  width = std::min(width, room > kFigureColumns ? room - kFigureColumns : 1);
  for (const Place& place : places) {
    insert_list_item(dialog, id, LIT_END, drive_list_item_text(place, width));
  }
  // An empty list gets no selection.
  if (!places.empty()) select_list_item(dialog, id, static_cast<int32_t>(preselected_place(places)));
  return places;
}

}  // namespace kavel
