// The user profile: a per-user store of text values under an application
// name and a key. It remembers where a product was unpacked, so that the
// next run can offer to delete it. The store is an INI file under
// $XDG_CONFIG_HOME/kavel/ (default ~/.config/kavel/); every change replaces
// the file atomically under a lock, so two runs at once lose no update and a
// crash mid-write leaves the old file whole. Names and values round-trip any
// bytes but NUL: the file escapes what INI syntax would misread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kavel {

// Which profile file an operation works on. Tests name a file of their own.
struct ProfileFile {
  std::string path;  // the INI file; empty when no home directory is known
};

// The current user's profile: $XDG_CONFIG_HOME/kavel/profile.ini when
// XDG_CONFIG_HOME is an absolute path, else ~/.config/kavel/profile.ini.
ProfileFile user_profile();

// Copies the value of `key` under `app` into `buffer` (of `size` bytes,
// always NUL-terminated when size > 0); when there is no such value, copies
// `default_value` (nullptr: none). Returns the number of characters copied
// without the NUL; 0 when there is nothing to copy. A text that does not fit
// whole is not copied at all (0, empty buffer): a cut path would name a
// different directory. An empty value therefore reads like a missing one.
size_t query_profile_string(const ProfileFile& profile, const char* app, const char* key,
                            const char* default_value, char* buffer, size_t size);

// The value of `key` under `app`, or nothing when there is none.
std::optional<std::string> read_profile_value(const ProfileFile& profile, const char* app,
                                              const char* key);

// Sets `key` under `app` to `value`. A null `value` deletes the key, a null
// `key` the whole application (an application left without keys goes too).
// Creates the profile's directory and file as needed. Returns 0, or the
// errno of the step that failed; the profile is then as it was.
int write_profile_string(const ProfileFile& profile, const char* app, const char* key,
                         const char* value);

}  // namespace kavel
