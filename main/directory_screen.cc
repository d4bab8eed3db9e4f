#include "directory_screen.h"

#include <wchar.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "field.h"
#include "messages.h"
#include "screen.h"
#include "screen_text.h"
#include "text_field.h"
#include "utf8.h"

namespace korvanel {
namespace {

constexpr std::string_view kHeading = "DIRECTORY OF DISK";
constexpr int kFieldRow = 9;
constexpr int kListingRows = 23;
constexpr int kColumnGap = 2;
constexpr std::string_view kMorePressAnyKey =
    "           PRESS ANY KEY FOR MORE                                               ";

void draw(Console& console) {
  new_screen(console);
  console.print_line("");
  console.print_line(kHeading);
  console.print_line(std::string(kHeading.size(), '-'));
  for (int row = 4; row <= 8; ++row) console.print_line("");
  print_field(console, kDirectoryLabel, std::string(kDirectoryCells, ' '));
  console.print_line(kDirectoryHint);
  help_line(console, messages::kDirectoryHelp, false);
}

// A name as it can stand on the screen, and the columns it takes there: a character
// that does not print (a control character, a byte that is not UTF-8) would move the
// cursor or show nothing, so it stands as "?".
struct Shown {
  std::string text;
  int width = 0;
};

Shown printable(std::string_view name) {
  Shown shown;
  size_t i = 0;
  while (i < name.size()) {
    char32_t code = 0;
    const size_t n = utf8::decode(name, i, code);
    const int width =
        n == 0 || screen_text::unshowable(code) ? -1 : ::wcwidth(static_cast<wchar_t>(code));
    if (width < 0) {
      shown.text += '?';
      shown.width += 1;
      i += n == 0 ? 1 : n;
    } else {
      shown.text.append(name.substr(i, n));
      shown.width += width;
      i += n;
    }
  }
  return shown;
}

// Splits a long name into rows of at most 80 columns.
std::vector<std::string> rows_of(const Shown& shown) {
  std::vector<std::string> rows(1);
  int width = 0;
  for (size_t i = 0; i < shown.text.size();) {
    const size_t n = utf8::char_size(shown.text, i);
    char32_t code = 0;
    const int w = utf8::decode(shown.text, i, code) == 0 ? 1 : std::max(0, ::wcwidth(code));
    if (width + w > kScreenColumns) {
      rows.emplace_back();
      width = 0;
    }
    rows.back().append(shown.text, i, n);
    width += w;
    i += n;
  }
  return rows;
}

}  // namespace

std::vector<std::vector<std::string>> listing_pages(std::vector<DirectoryEntry> entries,
                                                    std::string_view target) {
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  std::vector<Shown> names;
  int widest = 0;
  for (const auto& entry : entries) {
    names.push_back(printable(entry.name + (entry.is_directory ? "\\" : "")));
    widest = std::max(widest, names.back().width);
  }

  // The first page opens with the target and the count.
  const Shown title = printable(std::string(target) + "  " + std::to_string(names.size()) +
                                (names.size() == 1 ? " entry" : " entries"));
  std::vector<std::string> lines = rows_of(title);
  lines.push_back("");

  const int width = widest + kColumnGap;
  const int columns = std::max(1, (kScreenColumns + kColumnGap) / width);
  std::vector<std::vector<std::string>> pages;
  if (columns == 1) {
    // Names too long to stand side by side: one a line, a long one over several rows.
    for (const auto& name : names) {
      for (auto& row : rows_of(name)) lines.push_back(std::move(row));
    }
    for (size_t i = 0; i < lines.size(); i += kListingRows) {
      const auto end = lines.begin() + static_cast<long>(std::min(lines.size(), i + kListingRows));
      pages.emplace_back(lines.begin() + static_cast<long>(i), end);
    }
    return pages;
  }

  size_t next = 0;
  do {
    const int rows = kListingRows - static_cast<int>(lines.size());
    const size_t count = std::min(names.size() - next, static_cast<size_t>(rows * columns));
    const int used_rows = static_cast<int>((count + columns - 1) / columns);
    std::vector<std::string> grid(used_rows);
    for (size_t k = 0; k < count; ++k) {
      std::string& row = grid[k % used_rows];
      const Shown& name = names[next + k];
      const bool last_column = static_cast<int>(k / used_rows) == columns - 1 ||
                               k + used_rows >= count;
      row += name.text;
      if (!last_column) row += std::string(width - name.width, ' ');
    }
    for (auto& row : grid) lines.push_back(std::move(row));
    pages.push_back(std::move(lines));
    lines.clear();
    next += count;
  } while (next < names.size());
  return pages;
}

void directory_screen(App& app) {
  Console& console = app.console;
  draw(console);
  TextField field(kFieldRow, static_cast<int>(kDirectoryLabel.size()) + 1, kDirectoryCells,
                  TextField::Blank::AsZero);
  run_form(console, {&field}, {}, [&]() -> std::optional<size_t> {
    if (!field.text().empty()) return std::nullopt;
    console.beep();
    return 0;
  });

  const std::string target = with_separator(field.text());
  new_screen(console);
  auto entries = app.open_directory(target, Purpose::Read)->list();
  if (!entries) app.disk_errors.fail();

  const auto pages = listing_pages(std::move(*entries), target);
  for (size_t p = 0; p < pages.size(); ++p) {
    new_screen(console);
    for (const auto& line : pages[p]) console.print_line(line);
    const bool last = p + 1 == pages.size();
    help_line(console, last ? messages::kUtilityPressAnyKey : kMorePressAnyKey, true);
    console.wait_key();
  }
  throw ProgramRestart{};
}

}  // namespace korvanel
