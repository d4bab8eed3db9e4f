#include "file_name_field.h"

#include "screen_text.h"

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

bool FileNameField::extension_full() const {
  return extension_keys_ >= kExtensionKeys ||
         (extension_keys_ > 0 && screen_text::width(extension_) >= kExtensionKeys);
}

CursorPlace FileNameField::cursor() const {
  if (!in_extension_) return {row_, column_ + kNameKeys - 1, CursorShape::Typing};
  if (!extension_full()) return {row_, column_ + 11, CursorShape::Typing};
  return {row_, column_ + 12, CursorShape::Block};
}

// Each part holds as many characters as fit in its cells: a wide character takes two,
// and one that would not fit is refused with a beep.
void FileNameField::take(Console& console, const Key& key) {
  const std::string added = key_text(key);
  if (!in_extension_) {
    if (key.is_text(".")) {
      in_extension_ = true;
      return;
    }
    const int used = name_keys_ == 0 ? 0 : screen_text::width(name_);
    if (used + screen_text::width(added) > kNameKeys) {
      console.beep();
      return;
    }
    if (name_keys_ == 0) name_.clear();
    // A new name wipes the extension shown, and so the extension held.
    extension_.clear();
    name_ += added;
    show_in_field(console, row_, column_, kTemplate);
    show_in_field(console, row_, column_, name_);
    if (++name_keys_ == kNameKeys || screen_text::width(name_) >= kNameKeys) in_extension_ = true;
    return;
  }
  if (extension_full() || key.is_text(".")) return;
  const int used = extension_keys_ == 0 ? 0 : screen_text::width(extension_);
  if (used + screen_text::width(added) > kExtensionKeys) {
    console.beep();
    return;
  }
  if (extension_keys_ == 0) extension_.clear();
  extension_ += added;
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
