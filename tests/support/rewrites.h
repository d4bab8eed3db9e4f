#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "add_to.h"
#include "data_file.h"
#include "file_system.h"
#include "number_format.h"
#include "omit_from.h"
#include "rewrite.h"

// The two rewrites of a data file as the tests run them, without Add To's and Omit From's
// screens, and what the tests look at in the files they leave.
namespace korvanel::testing {

using Values = std::vector<double>;

// The text the suite writes for these values.
inline std::string data_text(const Values& values) {
  std::string text;
  for (double value : values) text += format_value(value) + "\r\n";
  return text;
}

// Add To's rewrite: every value of the file, then `added`.
inline void add_to(Storage& storage, std::string_view full_path, Values added) {
  rewrite_data_file(storage, full_path, [&](DataReader& data, DataWriter& temporary) {
    add_to_passes(data, temporary, added);
  });
}

// Omit From's rewrite: records `first` to `last` of `fields` values each left out.
inline void omit_from(Storage& storage, std::string_view full_path, int fields, int first,
                      int last) {
  rewrite_data_file(storage, full_path, [&](DataReader& data, DataWriter& temporary) {
    omit_from_passes(data, temporary, fields, first, last);
  });
}

// A directory entry as the file system seam reports it (a link not followed).
inline FileStatus status_of(const std::filesystem::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  FileStatus s;
  s.identity = {st.st_dev, st.st_ino};
  s.mode = st.st_mode;
  s.owner = st.st_uid;
  s.group = st.st_gid;
  s.links = st.st_nlink;
  return s;
}

}  // namespace korvanel::testing
