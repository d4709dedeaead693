// Reading typed paths on places. See destination_path.h.
#include "dialogs/destination_path.h"

namespace kavel {

namespace {

// The path without trailing slashes; "/" stays "/".
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Only slashes are dropped, and never the last character: "" stays "" and "//" becomes "/".
  return path;
}

// What follows `base` in `path` ("" for `base` itself), or nothing when
// `path` does not lie below `base`, compared component by component.
std::optional<std::string> remainder_below(std::string_view path, std::string_view base) {
  // Both sides are trimmed first, so a base of "/mnt/data/" holds "/mnt/data/x" just as
  // "/mnt/data" does.
  path = without_trailing_slashes(path);
  base = without_trailing_slashes(base);
  // A root base holds every absolute path, and the path's own leading "/" is the separator, so
  // "/srv/x" below "/" gives "/srv/x".
  if (base == "/") {
    if (path.empty() || path.front() != '/') return std::nullopt;
    return path == "/" ? std::string() : std::string(path);
  }
  if (path.substr(0, base.size()) != base) return std::nullopt;
  if (path.size() == base.size()) return std::string();
  // The prefix test alone would put "/mnt/database" below "/mnt/data"; the next character must be
  // a slash for a whole component to match.
  if (path[base.size()] != '/') return std::nullopt;
  return std::string(path.substr(base.size()));
}

bool names_home(std::string_view path) { return !path.empty() && path.front() == '~'; }

}  // namespace

std::optional<std::string> expand_home(std::string_view path, std::string_view home) {
  if (!names_home(path)) return std::string(path);
  // "~ann/x" is refused here because the character after "~" is not "/".
  if (path.size() > 1 && path[1] != '/') return std::nullopt;
  if (home.empty()) return std::nullopt;
  // The "/" kept after "~" becomes the separator: "~/x" with home "/home/ann" gives "/home/ann/x",
  // and "~" alone gives the home itself.
  return join_below(home, path.substr(1));
}

std::string directory_part(const std::vector<Place>& places, std::string_view home,
                           std::string_view path) {
  const std::optional<std::string> expanded = expand_home(path, home);
  if (!expanded || expanded->empty()) return std::string();
  // A relative path is not looked up among the places: "pkg" gives "/pkg".
  if (expanded->front() != '/') return "/" + *expanded;
  if (const Place* place = place_of(places, *expanded)) {
    if (std::optional<std::string> rest = remainder_below(*expanded, place->path)) return *rest;
  }
  // With no holding place, or no remainder below it, the whole trimmed path is the directory part.
  return std::string(without_trailing_slashes(*expanded));
}

std::string join_below(std::string_view place_path, std::string_view part) {
  if (part.empty()) return std::string(place_path);
  // Below "/" the part is kept as is, so "/" joined with "/pkg" is "/pkg", not "//pkg".
  if (place_path == "/" || place_path.empty()) return std::string(part);
  // The part brings its own leading slash, so one trailing slash of the place is dropped:
  // "/mnt/data/" with "/pkg" gives "/mnt/data/pkg".
  if (place_path.back() == '/') place_path.remove_suffix(1);
  return std::string(place_path) + std::string(part);
}

std::optional<std::string> resolve_typed_path(std::string_view typed, const PathContext& context,
                                              LabelAlone label_alone) {
  if (typed.find('\0') != std::string_view::npos) return std::nullopt;
  for (const Place& place : context.places) {
    // A label matched exactly wins over every other reading of the text.
    if (typed != place.label) continue;
    if (label_alone == LabelAlone::kRoot) return place.path;
    // With initial path "~/pkg" and home "/home/ann", typing the label "/mnt/data" gives
    // "/mnt/data/pkg".
    return join_below(place.path, directory_part(context.places, context.home, context.initial_path));
  }
  std::string path;
  if (names_home(typed)) {
    std::optional<std::string> expanded = expand_home(typed, context.home);
    if (!expanded) return std::nullopt;
    path = std::move(*expanded);
  } else if (!typed.empty() && typed.front() == '/') {
    path = std::string(typed);
  } else {
    // Below the selected place; with no place to go below, nothing.
    if (context.selected == nullptr) return std::nullopt;
    // "pkg" with "/mnt/data" selected gives "/mnt/data/pkg".
    path = join_below(context.selected->path, "/" + std::string(typed));
  }
  path = std::string(without_trailing_slashes(path));
  // This runs after trimming, so only inner empty components such as "a//b" are refused.
  if (path.find("//") != std::string::npos) return std::nullopt;
  return path;
}

std::optional<std::string> follow_selected_place(std::string_view field, const PathContext& context) {
  // A relative field already lies below the selected place, so only absolute and "~" fields are
  // moved.
  if (context.selected == nullptr || field.empty() || (field.front() != '/' && !names_home(field))) {
    return std::nullopt;
  }
  const std::optional<std::string> expanded = expand_home(field, context.home);
  if (!expanded) return std::nullopt;
  const Place* place = place_of(context.places, *expanded);
  // A field already on the selected place is left as it is.
  if (place == nullptr || place->path == context.selected->path) return std::nullopt;
  const std::optional<std::string> rest = remainder_below(*expanded, place->path);
  if (!rest) return std::nullopt;
  // The field's remainder below its own place moves to the selected place: "/mnt/data/pkg" with
  // "~" selected gives "/home/ann/pkg".
  return join_below(context.selected->path, *rest);
}

std::string initial_destination(const PathContext& context) {
  if (context.selected == nullptr) return std::string();
  return join_below(context.selected->path,
                    directory_part(context.places, context.home, context.initial_path));
}

}  // namespace kavel
