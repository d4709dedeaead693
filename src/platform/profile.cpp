// The profile file is INI text: "[application]" headers and "key=value"
// lines. Lines we do not understand (comments, stray text) are kept as they
// stand, so a hand-edited profile survives our rewrites.
//
// Escapes, for application names, keys and values alike: "\\" for a
// backslash, "\n" "\r" "\t", "\xHH" for other control bytes, bytes from 0x80
// up and a blank at either end, "\=" "\[" "\]" everywhere, "\;" "\#" at the
// start. An escaped text therefore never holds a bare separator, and no
// trimming or comment rule of a reader can change it.
//
// Writers serialise on flock() of a separate lock file: the profile itself
// is replaced by rename(), so a lock on it would lock a file that is about
// to vanish. Readers need no lock, since rename() shows them either the old
// file or the new one, whole.
#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/home_directory.h"

namespace kavel {
namespace {

constexpr const char* kProfileName = "profile.ini";
constexpr const char* kLockName = "profile.lock";
// Prefix of the temporary files a write fills before it renames them over
// the profile; one left behind by a crash is removed by the next write.
constexpr const char* kTempPrefix = "profile.ini.tmp-";

// Closes a file descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the close's errno (0 when fine).
  int close_checked() {
    int fd = fd_;
    fd_ = -1;
    return (fd >= 0 && ::close(fd) != 0) ? errno : 0;
  }

 private:
  int fd_;
};

// ---- escaping ----

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string escape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool at_edge = (i == 0 || i + 1 == text.size());
    if (c == '\\' || c == '=' || c == '[' || c == ']' || (i == 0 && (c == ';' || c == '#'))) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f || (at_edge && c == ' ')) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    if (next == 'n') {
      out += '\n';
    } else if (next == 'r') {
      out += '\r';
    } else if (next == 't') {
      out += '\t';
    } else if (next == 'x' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
               hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (is_blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Position of the first `wanted` character that no backslash escapes, or npos.
size_t find_unescaped(std::string_view text, char wanted, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == wanted) {
      return i;
    }
  }
  return std::string_view::npos;
}

// ---- the profile as lines ----

struct ProfileLine {
  std::string raw;  // the line as it stands in the file
  bool is_entry = false;
  std::string key;
  std::string value;
};

struct ProfileSection {
  bool has_header = false;  // false only for lines before the first header
  std::string name;
  std::string header_raw;
  std::vector<ProfileLine> lines;
};

using Profile = std::vector<ProfileSection>;

ProfileLine entry_line(const std::string& key, const std::string& value) {
  ProfileLine line;
  line.raw = escape(key) + "=" + escape(value);
  line.is_entry = true;
  line.key = key;
  line.value = value;
  return line;
}

// Reads one line into `line`; returns the application name when the line is
// a section header.
std::optional<std::string> parse_line(std::string_view raw, ProfileLine& line) {
  line.raw = std::string(raw);
  std::string_view text = trim(raw);
  if (text.empty() || text.front() == ';' || text.front() == '#') return std::nullopt;
  if (text.front() == '[') {
    size_t close = find_unescaped(text, ']', 1);
    if (close == text.size() - 1) return unescape(trim(text.substr(1, close - 1)));
    return std::nullopt;
  }
  size_t equals = find_unescaped(text, '=');
  if (equals == std::string_view::npos) return std::nullopt;
  line.is_entry = true;
  line.key = unescape(trim(text.substr(0, equals)));
  line.value = unescape(trim(text.substr(equals + 1)));
  return std::nullopt;
}

Profile parse_profile(std::string_view text) {
  Profile profile(1);  // the headerless lines before the first section
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ProfileLine line;
    if (std::optional<std::string> name = parse_line(raw, line)) {
      ProfileSection section;
      section.has_header = true;
      section.name = std::move(*name);
      section.header_raw = line.raw;
      profile.push_back(std::move(section));
    } else {
      profile.back().lines.push_back(std::move(line));
    }
  }
  return profile;
}

std::string format_profile(const Profile& profile) {
  std::string text;
  for (const ProfileSection& section : profile) {
    if (section.has_header) text += section.header_raw + "\n";
    for (const ProfileLine& line : section.lines) text += line.raw + "\n";
  }
  return text;
}

const std::string* find_value(const Profile& profile, std::string_view app, std::string_view key) {
  for (const ProfileSection& section : profile) {
    if (!section.has_header || section.name != app) continue;
    for (const ProfileLine& line : section.lines) {
      if (line.is_entry && line.key == key) return &line.value;
    }
  }
  return nullptr;
}

bool holds_only_blank_lines(const ProfileSection& section) {
  for (const ProfileLine& line : section.lines) {
    if (!trim(line.raw).empty()) return false;
  }
  return true;
}

// Removes every `key` under `app` (all keys when key is null); an
// application left with nothing but blank lines goes as well.
void remove_entries(Profile& profile, std::string_view app, const char* key) {
  for (size_t i = profile.size(); i-- > 0;) {
    ProfileSection& section = profile[i];
    if (!section.has_header || section.name != app) continue;
    std::erase_if(section.lines, [&](const ProfileLine& line) {
      return line.is_entry && (key == nullptr || line.key == key);
    });
    if (key == nullptr || holds_only_blank_lines(section)) profile.erase(profile.begin() + i);
  }
}

// Sets `key` under `app` to `value`: in place where the key stands (later
// copies of it go), else after the application's last entry, else in a new
// section at the end.
void set_entry(Profile& profile, const std::string& app, const std::string& key,
               const std::string& value) {
  bool written = false;
  ProfileSection* first_section = nullptr;
  for (ProfileSection& section : profile) {
    if (!section.has_header || section.name != app) continue;
    if (first_section == nullptr) first_section = &section;
    for (size_t i = 0; i < section.lines.size();) {
      ProfileLine& line = section.lines[i];
      if (!line.is_entry || line.key != key) {
        ++i;
      } else if (!written) {
        line = entry_line(key, value);
        written = true;
        ++i;
      } else {
        section.lines.erase(section.lines.begin() + i);
      }
    }
  }
  if (written) return;
  if (first_section == nullptr) {
    ProfileSection section;
    section.has_header = true;
    section.name = app;
    section.header_raw = "[" + escape(app) + "]";
    profile.push_back(std::move(section));
    first_section = &profile.back();
  }
  std::vector<ProfileLine>& lines = first_section->lines;
  size_t after_last_entry = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].is_entry) after_last_entry = i + 1;
  }
  if (after_last_entry == 0) after_last_entry = lines.size();
  lines.insert(lines.begin() + after_last_entry, entry_line(key, value));
}

// ---- files ----

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates `path` and its missing parents, new ones private to the user.
int make_directories(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  std::string parent = directory_of(path);
  if (parent != path) {
    if (int error = make_directories(parent)) return error;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

// Reads the whole profile into `text`; a profile that does not exist yet
// reads as empty. Returns 0 or the errno of the failing read.
int read_profile_text(const std::string& path, std::string& text) {
  text.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? 0 : errno;
  char chunk[8192];
  for (;;) {
    ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    text.append(chunk, static_cast<size_t>(got));
  }
}

int write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// Removes temporary files that a write killed before its rename left
// behind. Only called under the lock, when no other write is under way.
void remove_stale_temporaries(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  size_t prefix_length = std::strlen(kTempPrefix);
  while (dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, kTempPrefix, prefix_length) == 0) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// Writes `text` to a temporary file beside the profile, flushes it to the
// disk and renames it over the profile, then flushes the directory so that
// the rename itself survives a power loss. Returns 0 or an errno; on
// failure the old profile stands untouched.
int replace_profile(const std::string& path, const std::string& text) {
  std::string directory = directory_of(path);
  std::string temp = directory + "/" + kTempPrefix + "XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return errno;
  int error = write_all(fd.get(), text);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (int close_error = fd.close_checked(); error == 0) error = close_error;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return 0;
}

// Holds the profile's lock for its lifetime.
class ProfileLock {
 public:
  explicit ProfileLock(const std::string& directory)
      : fd_(::open((directory + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
        return;
      }
    }
  }
  // 0 when the lock is held, else why not.
  int error() const { return error_; }

 private:
  Fd fd_;  // closing it releases the lock
  int error_ = 0;
};

// Copies `text` whole into the buffer, or nothing when it does not fit.
size_t copy_whole(const std::string& text, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  if (text.size() >= size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return text.size();
}

}  // namespace

ProfileFile user_profile() {
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string directory;
  if (config != nullptr && config[0] == '/') {
    directory = config;
  } else {
    std::string home = home_directory();
    if (home.empty()) return ProfileFile{};
    directory = home + "/.config";
  }
  return ProfileFile{directory + "/kavel/" + kProfileName};
}

std::optional<std::string> read_profile_value(const ProfileFile& profile, const char* app,
                                              const char* key) {
  if (profile.path.empty() || app == nullptr || key == nullptr) return std::nullopt;
  std::string text;
  if (read_profile_text(profile.path, text) != 0) return std::nullopt;
  Profile parsed = parse_profile(text);
  const std::string* value = find_value(parsed, app, key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

size_t query_profile_string(const ProfileFile& profile, const char* app, const char* key,
                            const char* default_value, char* buffer, size_t size) {
  std::optional<std::string> value = read_profile_value(profile, app, key);
  if (!value && default_value != nullptr) value = default_value;
  if (!value) value.emplace();
  return copy_whole(*value, buffer, size);
}

int write_profile_string(const ProfileFile& profile, const char* app, const char* key,
                         const char* value) {
  if (profile.path.empty()) return ENOENT;
  if (app == nullptr) return EINVAL;
  std::string directory = directory_of(profile.path);
  if (int error = make_directories(directory)) return error;

  ProfileLock lock(directory);
  if (lock.error() != 0) return lock.error();
  remove_stale_temporaries(directory);

  std::string old_text;
  if (int error = read_profile_text(profile.path, old_text)) return error;
  Profile parsed = parse_profile(old_text);
  if (key != nullptr && value != nullptr) {
    set_entry(parsed, app, key, value);
  } else {
    remove_entries(parsed, app, key);
  }
  std::string new_text = format_profile(parsed);
  if (new_text == old_text) return 0;
  return replace_profile(profile.path, new_text);
}

}  // namespace kavel
