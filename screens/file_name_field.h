#pragma once

#include <string>

#include "field.h"

namespace korvanel {

// A file name of up to 8 characters and an extension of up to 3, in 12 cells shown as
// "        .   ". The name is typed first; ".", or the 8th name key, goes on to the
// extension. A blank is taken as "0"; a key that gives no character uses a position.
class FileNameField : public Field {
 public:
  static constexpr std::string_view kTemplate = "        .   ";

  FileNameField(int row, int column);

  const std::string& name() const { return name_; }
  // Always the extension the field shows.
  const std::string& extension() const { return extension_; }

  void begin_visit() override;
  CursorPlace cursor() const override;
  void take(Console& console, const Key& key) override;
  void clear(Console& console) override;

 private:
  static constexpr int kNameKeys = 8;
  static constexpr int kExtensionKeys = 3;

  bool extension_full() const;

  int row_, column_;
  std::string name_;
  std::string extension_;
  bool in_extension_ = false;
  int name_keys_ = 0;
  int extension_keys_ = 0;
};

}  // namespace korvanel
