#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// The names in a directory (not below it).
inline std::set<std::string> names_in(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every name under `directory`, with the directories in it, by its relative path.
inline std::set<std::string> names_under(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.insert(entry.path().lexically_relative(directory).string());
  }
  return names;
}

// Every entry under `directory` by its relative path, with a file's bytes (a directory
// shows as "<dir>"), to see that a task left everything exactly as it was.
inline std::map<std::string, std::string> directory_contents(
    const std::filesystem::path& directory) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    const std::string name = entry.path().lexically_relative(directory).string();
    contents[name] = entry.is_directory() ? "<dir>" : file_text(entry.path());
  }
  return contents;
}

}  // namespace korvanel::testing
