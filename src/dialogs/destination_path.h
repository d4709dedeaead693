// How the destination dialog and the directory chooser read a path that the
// user typed, on places instead of drive letters. A path names its place by
// the listed place that is its longest prefix; a path's "directory part" is
// what follows that place ("/pkg" for /home/ann/pkg below "~"). The rules:
//
// - An absolute path ("/srv/x") is taken as typed; "~" and "~/x" stand for
//   the home directory and below it. "~ann/x" (someone else's home) is not
//   a valid directory here.
// - A place's label typed alone ("~", "/mnt/data") stands for that place
//   joined with the directory part of the request's initial path
//   (/mnt/data/pkg); the chooser opens such a place at its root instead.
// - A relative path goes below the selected place.
// - A path that contains a NUL or an empty component ("a//b") is not a valid
//   directory. Trailing slashes are dropped: "/mnt/data/" is the place's
//   root itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes.h"

namespace kavel {

// What a typed path is read against.
struct PathContext {
  const std::vector<Place>& places;  // the drive list's places
  const Place* selected = nullptr;   // its selected place, or null when it is empty
  std::string_view initial_path;     // the initial path of the destination request
  std::string_view home;             // what "~" stands for; empty: nothing
};

// What a place's label typed alone stands for.
enum class LabelAlone {
  kInitialDirectory,  // the place joined with the initial path's directory part
  kRoot,              // the place itself
};

// "~" or "~/..." with the home directory put in; any other text unchanged.
// Nothing for "~name..." or when there is no home directory.
std::optional<std::string> expand_home(std::string_view path, std::string_view home);

// The part of `path` below the place that holds it, with its leading "/";
// empty when `path` is the place itself. A path that no place holds is taken
// whole ("/opt/x"); a relative one as though it began with "/".
std::string directory_part(const std::vector<Place>& places, std::string_view home,
                           std::string_view path);

// A place's path with a directory part below it.
std::string join_below(std::string_view place_path, std::string_view part);

// The full path that `typed` names, or nothing when it is not a valid
// directory (the dialog then says so with STR_NOT_VALID).
std::optional<std::string> resolve_typed_path(std::string_view typed, const PathContext& context,
                                              LabelAlone label_alone);

// When the path field names a place other than the selected one, the same
// path with the selected place in its stead; otherwise nothing (the field
// is left as it is: a relative path, or one no place holds).
std::optional<std::string> follow_selected_place(std::string_view field, const PathContext& context);

// What the path field first offers: the selected place joined with the
// initial path's directory part; empty when no place is selected.
std::string initial_destination(const PathContext& context);

}  // namespace kavel
