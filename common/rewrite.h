#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "data_file.h"
#include "file_system.h"
#include "storage.h"

namespace korvanel {

// Which values of the data file are copied, which are read and dropped, and which new
// values follow them; one value at a time, in file order.
using RewritePasses = std::function<void(DataReader& data, DataWriter& temporary)>;

// A data file that is to be changed: it exists, is a regular file that can be read, and
// this process may write it. Anything else is the disk error, before any work is done.
void check_changeable(Storage& storage, std::string_view full_path);

// Reads every value of a data file, as Add To does before anything is typed: a value that
// cannot be read is the disk error. Gives the version read where every byte of it is in
// the written form, for the rewrite (`written_form` below), else nothing.
std::optional<FileStatus> check_values(Storage& storage, std::string_view full_path);

// The one way the suite changes a data file, through a SafeReplacement: the data file
// (the file a symbolic link leads to) is read through the passes into a new file with
// its permission bits, owner, group and extended attributes, which then takes its
// place. Any failure is the disk error and leaves the data file as it was. So is a data
// file that changed while it was copied, or, given `checked`, one that is no longer the
// file that was checked (another file, or written to since). Given `written_form`, a
// version check_values found all in the written form, and the file is still that very
// version, DataWriter::copy_rest takes its bytes as they stand, copied by the kernel;
// otherwise, with no harm done, value by value.
void rewrite_data_file(Storage& storage, std::string_view full_path, const RewritePasses& passes,
                       const FileStatus* checked = nullptr,
                       const FileStatus* written_form = nullptr);

}  // namespace korvanel
