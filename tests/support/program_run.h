#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cells_where.h"
#include "control_flow.h"
#include "messages.h"
#include "program.h"
#include "test_app.h"
#include "test_files.h"

namespace korvanel::testing {

// What the console showed when the program waited for a key.
struct Snapshot {
  std::string screen;
  int row;
  int column;
  CursorShape shape;
  int beeps;  // rung so far
};

// A program run from its first screen through the top-level loop, as program_main runs
// it (restarts and disk error boxes included), until the scripted keys run out, it
// starts another program, or Ctrl+C ends it.
struct ProgramRun {
  enum class End { KeysRanOut, ProgramStarted, CtrlC };
  End end;
  std::string started;  // the program started, if any
  std::vector<Snapshot> waits;

  // The last wait whose screen shows `text`; fails the test when there is none.
  const Snapshot& last_showing(std::string_view text) const {
    for (auto it = waits.rbegin(); it != waits.rend(); ++it) {
      if (it->screen.find(text) != std::string::npos) return *it;
    }
    ADD_FAILURE() << "no screen showed \"" << text << "\"";
    static const Snapshot kNone{};
    return kNone;
  }
  // How many waits showed `text`.
  int count_showing(std::string_view text) const {
    int n = 0;
    for (const auto& w : waits) n += w.screen.find(text) != std::string::npos;
    return n;
  }
};

inline ProgramRun run_scripted(TestApp& t, void (*first_screen)(App&), std::string_view keys,
                               std::string_view press_any_key = messages::kUtilityPressAnyKey) {
  ProgramRun run{ProgramRun::End::KeysRanOut, {}, {}};
  t.console.on_wait([&run](const MemoryConsole& c) {
    run.waits.push_back(
        {c.screen(), c.cursor_row(), c.cursor_column(), c.cursor_shape(), c.beeps()});
  });
  script(t.console, keys);
  const ProgramInfo info{"test", press_any_key, first_screen};
  try {
    run_program(t.app, info);
  } catch (const MemoryConsole::ScriptEnded&) {
  } catch (const ProgramStarted& p) {
    run.end = ProgramRun::End::ProgramStarted;
    run.started = p.name;
  } catch (const CtrlCPressed&) {
    run.end = ProgramRun::End::CtrlC;
  }
  t.console.on_wait(nullptr);
  return run;
}

// A program run over `keys` that ends in the disk error box (two beeps) and leaves every
// file under the test's directory byte for byte as it was.
inline void expect_disk_error_changing_nothing(TestApp& t, void (*first_screen)(App&),
                                               std::string_view keys) {
  const auto before = directory_contents(t.dir.path());
  const ProgramRun run = run_scripted(t, first_screen, keys);
  ASSERT_FALSE(run.waits.empty());
  EXPECT_NE(run.waits.back().screen.find("D I S K   E R R O R !"), std::string::npos);
  EXPECT_EQ(t.console.beeps(), 2);
  EXPECT_EQ(directory_contents(t.dir.path()), before);
}

// A screen as MemoryConsole::screen() gives it, from texts placed at (row, column).
struct Placed {
  int row;
  int column;
  std::string_view text;
};
inline std::string screen_of(const std::vector<Placed>& texts) {
  MemoryConsole screen;
  for (const auto& [row, column, text] : texts) screen.print_at(row, column, text);
  return screen.screen();
}

// The cells of a rectangle that are not in `colours`, described; empty when all are.
inline std::string cells_not_in(const MemoryConsole& console, Colours colours, int top, int bottom,
                                int left = 1, int right = kScreenColumns) {
  return cells_where(top, bottom, left, right, [&](int r, int c) -> std::string {
    return console.cell(r, c).colours == colours ? "" : "'" + console.cell(r, c).ch + "'";
  });
}

}  // namespace korvanel::testing
