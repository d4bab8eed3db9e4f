#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvanel {

// Maps the path texts the user types ("C:\DATA\SALES.DAT") onto Linux paths. The text
// itself stays as typed everywhere else; only opening, creating, renaming, deleting and
// listing go through here. No shell, no wildcard expansion.
class PathMap {
 public:
  // Drive C: is `start_directory` unless `drives` names it; other drives only when named.
  PathMap(std::filesystem::path start_directory, std::string home,
          std::map<char, std::filesystem::path> drives);
  // From the process: the current directory, $HOME and KORVANEL_DRIVE_A..Z.
  static PathMap from_environment();

  // The Linux path, or nothing when the text names a drive that is not set (not ready).
  std::optional<std::filesystem::path> map(std::string_view text) const;

  // Typed text (Unicode, as UTF-8) becomes a file name in the locale's own character set,
  // where that is not UTF-8: a name typed on the screen is then the name on the disk.
  void use_locale_names() { locale_names_ = true; }

  // A name read from the disk as the screens hold text: where names are in the locale's
  // character set, its characters as Unicode and a byte the locale cannot read as that
  // byte, the way a key typed with it comes in; else the name as it is.
  std::string shown_name(std::string_view on_disk) const;

 private:
  std::filesystem::path start_;
  std::string home_;
  std::map<char, std::filesystem::path> drives_;
  bool locale_names_ = false;
};

// Whether a typed extension is `upper` (capital letters) in any mix of case.
bool is_extension(std::string_view extension, std::string_view upper);

// Directory text with a separator added unless it already ends with one: "\", or "/" where
// that is the separator the text uses last ("C:/DATA" gives "C:/DATA/").
std::string with_separator(std::string_view directory);

// Whether a name holds a separator ("\" or "/"), which would lead out of its directory.
bool has_separator(std::string_view name);

// The full path of a file: directory text, a separator unless it ends with one (see
// with_separator), name, ".", extension. The point stands also when the extension is
// empty.
std::string full_path(std::string_view directory, std::string_view name,
                      std::string_view extension);

}  // namespace korvanel
