#include "file_name_field.h"

namespace korvanel {
namespace {

std::string key_text(const Key& key) {
  if (!key.is(Key::Kind::Text)) return {};
  return key.text == " " ? "0" : key.text;
}

}  // namespace

FileNameField::FileNameField(int row, int column) : row_(row), column_(column) {}

void FileNameField::begin_visit() {
  in_extension_ = false;
  name_keys_ = 0;
  extension_keys_ = 0;
}

CursorPlace FileNameField::cursor() const {
  if (!in_extension_) return {row_, column_ + kNameKeys - 1, CursorShape::Typing};
  if (extension_keys_ < kExtensionKeys) return {row_, column_ + 11, CursorShape::Typing};
  return {row_, column_ + 12, CursorShape::Block};
}

void FileNameField::take(Console& console, const Key& key) {
  if (!in_extension_) {
    if (key.is_text(".")) {
      in_extension_ = true;
      return;
    }
    if (name_keys_ == 0) name_.clear();
    // A new name wipes the extension shown, and so the extension held.
    extension_.clear();
    name_ += key_text(key);
    show_in_field(console, row_, column_, kTemplate);
    show_in_field(console, row_, column_, name_);
    if (++name_keys_ == kNameKeys) in_extension_ = true;
    return;
  }
  if (extension_keys_ >= kExtensionKeys || key.is_text(".")) return;
  if (extension_keys_ == 0) extension_.clear();
  extension_ += key_text(key);
  ++extension_keys_;
  show_in_field(console, row_, column_ + 9, "   ");
  show_in_field(console, row_, column_ + 9, extension_);
}

void FileNameField::clear(Console& console) {
  name_.clear();
  extension_.clear();
  show_in_field(console, row_, column_, kTemplate);
}

}  // namespace korvanel
