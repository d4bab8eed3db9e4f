#pragma once

#include <string>

#include "console.h"
#include "file_survey.h"

namespace korvanel {

// Each field's figures from the survey, a column a field under the file's path: how many
// values, the smallest and the largest with the first record holding each, the sum, the
// mean and the standard deviation. Rows 1 to 22; the status and help rows are the
// caller's.
void draw_figures(Console& console, const std::string& path, const FileSurvey& survey, int fields);

}  // namespace korvanel
