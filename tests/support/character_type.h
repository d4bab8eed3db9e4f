#pragma once

#include <clocale>
#include <string>

namespace korvanel::testing {

// The locale's character type for the length of a test, the one before restored at its
// end; the programs run with the user's (C.UTF-8 for the tests of wide characters).
class CharacterType {
 public:
  explicit CharacterType(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterType() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  CharacterType(const CharacterType&) = delete;
  CharacterType& operator=(const CharacterType&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

}  // namespace korvanel::testing
