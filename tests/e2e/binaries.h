#pragma once

#include <filesystem>
#include <string_view>

namespace korvanel::e2e {

// A program of the suite as built (korvanel, brindak, ...).
inline std::filesystem::path built_program(std::string_view name) {
  return std::filesystem::path(KORVANEL_BIN_DIR) / name;
}

// A stand-in for a program that korvanel starts by name (see fake_program.cc).
inline std::filesystem::path fake_program() { return KORVANEL_FAKE_PROGRAM; }

}  // namespace korvanel::e2e
