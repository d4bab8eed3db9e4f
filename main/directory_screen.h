#pragma once

#include <string>
#include <vector>

#include "app.h"

namespace korvanel {

// Directory (menu key D): asks for a drive and directory and lists its entries a page
// at a time. Ends in a program restart.
[[noreturn]] void directory_screen(App& app);

// The listing laid out in pages of at most 23 rows of 80 columns: every entry, sorted
// by name, sub-directories marked with a trailing "\", in columns down then across; a
// name too wide for two columns on rows of its own. Names are as on the disk: what the
// screen cannot show of them, it shows as its marker.
std::vector<std::vector<std::string>> listing_pages(std::vector<DirectoryEntry> entries,
                                                    std::string_view target);

}  // namespace korvanel
