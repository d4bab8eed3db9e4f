/*
 * Collects every byte a writer sends through the OutputFile interface in a string the caller owns,
 * so output can be checked without a disk. Writes append, truncate resizes the string, and the
 * rest succeed without effect or report no status or attributes.
 */
#pragma once

#include <optional>
#include <string>

#include "file_system.h"

namespace korvanel::testing {

// An output file kept in a string: what a writer writes, without a disk.
class StringOutput : public OutputFile {
 public:
  explicit StringOutput(std::string& text) : text_(text) {}
  bool write(const char* data, size_t size) override {
    text_.append(data, size);
    return true;
  }
  bool truncate(off_t size) override {
    text_.resize(static_cast<size_t>(size));
    return true;
  }
  bool reserve(off_t) override { return true; }
  bool sync() override { return true; }
  bool close() override { return true; }
  std::optional<FileStatus> status() override { return std::nullopt; }
  std::optional<FileAttributes> attributes() override { return std::nullopt; }
  bool set_attributes(const FileAttributes&) override { return true; }
  bool set_mode(mode_t) override { return true; }

 private:
  // Held by reference, so the caller's string must outlive this object.
  std::string& text_;
};

}  // namespace korvanel::testing
