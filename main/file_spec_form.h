#pragma once

#include <string>
#include <string_view>

#include "app.h"

namespace korvanel {

inline constexpr std::string_view kAddToHeading = "ADD TO FILE";
inline constexpr std::string_view kOmitFromHeading = "OMIT FROM FILE";

// The data file to work on, as typed on the file specification form.
struct FileSpec {
  std::string directory;  // as typed; may or may not end with "\"
  std::string name;
  std::string extension;
  int fields_per_record = 0;
  std::string full_path;
};

// Shows the form under `heading` and returns once F10 accepts it. End restarts the
// program. The form's screen stays as it is for the next step.
FileSpec file_spec_form(App& app, std::string_view heading);

}  // namespace korvanel
