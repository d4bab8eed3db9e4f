#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing the files a test works on, independently of the suite's own code.
namespace korvanel::testing {

// Writes the bytes exactly, creating the directories on the way.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The numbers in a file, as any reader of the format would see them. Anything else in
// the file fails the test.
inline std::vector<double> file_values(const std::filesystem::path& path) {
  std::istringstream in(file_text(path));
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  if (!in.eof()) {
    throw std::runtime_error(path.string() + " holds more than numbers after value " +
                             std::to_string(values.size()));
  }
  return values;
}

}  // namespace korvanel::testing
