#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace korvanel::e2e {

// A program of the suite as built (korvanel, brindak, ...).
inline std::filesystem::path built_program(std::string_view name) {
  return std::filesystem::path(KORVANEL_BIN_DIR) / name;
}

// A stand-in for a program that korvanel starts by name (see fake_program.cc).
inline std::filesystem::path fake_program() { return KORVANEL_FAKE_PROGRAM; }

// A copy of korvanel in a directory of its own, beside the given stand-ins for the
// programs it starts (korvanel looks for them only beside itself).
inline std::filesystem::path korvanel_with_programs(const testing::TempDir& dir,
                                                    const std::vector<std::string>& programs) {
  std::filesystem::copy_file(built_program("korvanel"), dir.path() / "korvanel");
  for (const auto& name : programs) std::filesystem::copy_file(fake_program(), dir.path() / name);
  return dir.path() / "korvanel";
}

}  // namespace korvanel::e2e
