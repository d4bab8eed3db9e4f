#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "storage.h"

// The listing of a data file: plain text, pages of kPageLines lines separated by form
// feeds. Each page starts with the file's path, the date and time, the number of records
// and fields, its page number, and the column headings; one line per record follows,
// with its number and its values right-aligned in columns as wide as the widest value
// of each field.
namespace korvanel {

inline constexpr int kPageLines = 60;

// The listing's path: the data file's directory and name, and the extension LST.
std::string listing_path(std::string_view directory, std::string_view name);

// Writes the listing of `data_path`, read as records of `fields` values, to
// `listing_path`, dated `when`. The data file is read twice (the header needs the record
// count, the columns their widths) and only read. A file that does not divide into
// records, a value that cannot be read or a file that changes meanwhile is the disk
// error, with nothing written; an earlier listing is replaced only once the new one is
// complete. A listing is never easier to read than its data file.
void write_listing(Storage& storage, std::string_view data_path, std::string_view listing_path,
                   int fields, const std::tm& when);

}  // namespace korvanel
