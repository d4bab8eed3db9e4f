/*
 * Maps the path texts a user types onto filesystem paths, and converts names between the screens'
 * text and the disk. PathMap takes a drive letter from its map, with C always present, then a
 * leading "\" as the root of drive C, "~" as home, "/" as the root, and anything else as relative
 * to the start directory. When locale names are on, `map` turns typed UTF-8 into the locale's
 * multibyte set, and `shown_name` turns disk names back. The free helpers build and check
 * DOS-style directory, name and extension texts.
 */
#include "paths.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

#include "key.h"
#include "utf8.h"

namespace korvanel {

PathMap::PathMap(std::filesystem::path start_directory, std::string home,
                 std::map<char, std::filesystem::path> drives)
    : start_(std::move(start_directory)), home_(std::move(home)), drives_(std::move(drives)) {
  // try_emplace keeps a C drive already named in `drives` and adds the start directory only when C
  // is absent, so `map` can rely on drives_.at('C').
  drives_.try_emplace('C', start_);
}

PathMap PathMap::from_environment() {
  std::error_code ec;
  std::filesystem::path start = std::filesystem::current_path(ec);
  const char* home = std::getenv("HOME");
  std::map<char, std::filesystem::path> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string("KORVANEL_DRIVE_") + letter;
    // An empty variable counts as unset, so that drive is not ready.
    if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') {
      drives[letter] = value;
    }
  }
  // Without HOME the home is empty, so "~/x" maps to the relative path "x".
  return PathMap(start, home ? home : "", std::move(drives));
}

namespace {

// UTF-8 text in the locale's multibyte character set; a raw byte typed as such is that
// byte again, a character the locale has none for is "?".
std::string in_locale(std::string_view text) {
  std::string out;
  std::mbstate_t state{};
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t n = utf8::decode(text, i, code);
    // A zero length means the bytes there are not valid UTF-8, so the byte is copied unchanged.
    if (n == 0) {
      out += text[i++];
      continue;
    }
    i += n;
    if (is_raw_byte(code)) {
      out += static_cast<char>(code - kRawByteBase);
      continue;
    }
    char bytes[MB_LEN_MAX];
    const size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
    // After a failed conversion the shift state is unspecified, so it is reset before the next
    // character.
    if (length == static_cast<size_t>(-1)) {
      out += '?';
      state = {};
    } else {
      out.append(bytes, length);
    }
  }
  return out;
}

}  // namespace

std::string PathMap::shown_name(std::string_view on_disk) const {
  if (!locale_names_) return std::string(on_disk);
  std::string out;
  std::mbstate_t state{};
  for (size_t i = 0; i < on_disk.size();) {
    wchar_t code = 0;
    const size_t n = std::mbrtowc(&code, on_disk.data() + i, on_disk.size() - i, &state);
    // -1 is an invalid sequence and -2 one cut off at the end. A byte of 0x80 or more becomes
    // kRawByteBase plus the byte, which in_locale turns back into the same byte.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      const auto byte = static_cast<unsigned char>(on_disk[i++]);
      utf8::append(out, byte < 0x80 ? char32_t{byte} : kRawByteBase + byte);
      state = {};
      continue;
    }
    utf8::append(out, static_cast<char32_t>(code));
    // A return of 0 means a null character was read, which takes one byte.
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::optional<std::filesystem::path> PathMap::map(std::string_view text) const {
  // A user of drive letters means by a leading "\" the root of the drive, not of Linux.
  const bool drive_root = text.starts_with('\\');
  // drive_root is taken from the typed text before "\" becomes "/", so it sees only a backslash.
  std::string s = locale_names_ ? in_locale(text) : std::string(text);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path base;
  std::string rest;
  const bool has_drive = s.size() >= 2 && s[1] == ':' &&
                         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  if (has_drive) {
    // Clearing bit 0x20 upper-cases an ASCII letter: 'c' (0x63) becomes 'C' (0x43).
    const char letter = static_cast<char>(s[0] & ~0x20);
    auto drive = drives_.find(letter);
    if (drive == drives_.end()) return std::nullopt;
    base = drive->second;
    rest = s.substr(2);
  } else if (drive_root) {
    base = drives_.at('C');
    rest = s;
  } else if (s == "~" || s.starts_with("~/")) {
    base = home_;
    rest = s.substr(1);
  } else if (s.starts_with("/")) {
    base = "/";
    rest = s;
  } else {
    base = start_;
    rest = s;
  }
  while (rest.starts_with("/")) rest.erase(0, 1);
  // As on the PC file system, the point of an empty extension is not part of the name.
  if (rest.ends_with(".")) {
    // "DATA\SALES." becomes "DATA/SALES", while a last part of "." or ".." keeps its points.
    const auto slash = rest.find_last_of('/');
    const std::string last = rest.substr(slash == std::string::npos ? 0 : slash + 1);
    if (last != "." && last != "..") rest.pop_back();
  }
  // An empty rest gives the base itself, so "C:" names the C directory.
  return rest.empty() ? base : base / rest;
}

bool is_extension(std::string_view extension, std::string_view upper) {
  if (extension.size() != upper.size()) return false;
  for (size_t i = 0; i < upper.size(); ++i) {
    const char lower = static_cast<char>(upper[i] - 'A' + 'a');
    if (extension[i] != upper[i] && extension[i] != lower) return false;
  }
  return true;
}

std::string with_separator(std::string_view directory) {
  std::string s(directory);
  if (s.ends_with('\\') || s.ends_with('/')) return s;
  // In the style typed: a directory written with "/" goes on with "/".
  const auto last = s.find_last_of("\\/");
  // "C:/DATA" goes on with "/", and "DATA" with no separator at all goes on with "\".
  s += last == std::string::npos ? '\\' : s[last];
  return s;
}

bool has_separator(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos;
}

std::string full_path(std::string_view directory, std::string_view name,
                      std::string_view extension) {
  return with_separator(directory) + std::string(name) + "." + std::string(extension);
}

}  // namespace korvanel
