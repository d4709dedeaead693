// The drive list and the free-space query. See drive_list.h.
#include "dialogs/drive_list.h"

#include <algorithm>

#include "dialogs/destination_path.h"
#include "dialogs/space_text.h"
#include "platform/dialog.h"

namespace kavel {

PlaceSource system_place_source(const std::string& home) {
  VolumeSources sources = system_volume_sources();
  if (!home.empty()) sources.home = home;
  return place_source_from(sources);
}

PlaceSource place_source_from(const VolumeSources& sources) {
  return {[sources] { return list_places(sources); }, sources.home, {}};
}

std::optional<FileSystemSpace> measure_destination(const PlaceSource& source, std::string_view path) {
  const std::optional<std::string> expanded = expand_home(path, source.home);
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
  kilobytes = space->free_bytes / 1024;
  text = format_kilobytes(kilobytes);
  return true;
}

size_t label_columns(std::string_view label) {
  // Continuation bytes of a UTF-8 sequence take no column of their own.
  return static_cast<size_t>(std::count_if(label.begin(), label.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string drive_list_item_text(const Place& place, size_t label_width) {
  std::string text = place.label;
  const size_t columns = label_columns(place.label);
  if (columns < label_width) text.append(label_width - columns, ' ');
  return text + "  " + format_kilobytes(place.free_bytes / 1024);
}

size_t preselected_place(const std::vector<Place>& places) {
  uint64_t best_kilobytes = 0;
  size_t best = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    const uint64_t kilobytes = places[i].free_bytes / 1024;
    if (kilobytes > best_kilobytes && places[i].fixed_local) {
      best_kilobytes = kilobytes;
      best = i;
    }
  }
  return best;
}

std::vector<Place> fill_drive_list(Hwnd dialog, uint16_t id, const PlaceSource& source) {
  return fill_drive_list(dialog, id, source.list ? source.list() : std::vector<Place>{});
}

std::vector<Place> fill_drive_list(Hwnd dialog, uint16_t id, std::vector<Place> places) {
  delete_all_list_items(dialog, id);
  size_t width = 0;
  for (const Place& place : places) width = std::max(width, label_columns(place.label));
  for (const Place& place : places) {
    insert_list_item(dialog, id, LIT_END, drive_list_item_text(place, width));
  }
  if (!places.empty()) select_list_item(dialog, id, static_cast<int32_t>(preselected_place(places)));
  return places;
}

}  // namespace kavel
