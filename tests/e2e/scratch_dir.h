#pragma once

#include <filesystem>

namespace korvanel::e2e {

// A fresh directory under the temporary directory, removed with everything in it when
// the test ends.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace korvanel::e2e
