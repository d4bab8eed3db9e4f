#pragma once

#include <string_view>

#include "app.h"

namespace korvanel {

// brindak, the merge program: a New File of every value of File One, then every value of
// File Two. Its first screen; returns never (a restart, korvanel, or Ctrl+C).
void merge_program(App& app);

// The merge itself: the New File is written beside its name and takes that name only
// when complete, so any of the three may name the same file as another.
void merge_files(Storage& storage, std::string_view file_one, std::string_view file_two,
                 std::string_view new_file);

}  // namespace korvanel
