// The console on real terminals: the terminal types the suite meets, every way out
// leaving the terminal as it was found, signals, keys in the forms terminals send them,
// Ctrl+L, NO_COLOR and a locale without UTF-8.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "binaries.h"
#include "expected_screens.h"
#include "forms.h"
#include "screen_checks.h"
#include "temp_dir.h"
#include "terminal.h"
#include "test_files.h"

namespace korvanel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::file_text;
using testing::kMenuScreen;
using testing::write_file;

// What an earlier program may have left: cursor keys and keypad in application mode.
constexpr const char* kKeypadApplicationMode = "\033[?1h\033=";

// The parameter of the last cursor shape request (DECSCUSR, "ESC [ Ps SP q") the
// terminal received, or "none".
std::string last_cursor_shape_request(const std::string& output) {
  static const std::regex request("\033\\[([0-9]*) q");
  std::string last = "none";
  for (auto it = std::sregex_iterator(output.begin(), output.end(), request);
       it != std::sregex_iterator(); ++it) {
    last = (*it)[1];
  }
  return last;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A stopped program has handed the terminal back: the shell's screen, the cursor shown
// in the user's own shape, the terminal's modes.
void expect_terminal_handed_back(Terminal& t) {
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(last_cursor_shape_request(t.output()), "0");
  EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
}

enum class Keypad { Normal, Application };

// Everything the program changed is as it was: the screen the shell had, the cursor
// shown in the user's own shape, the terminal's modes; and the keypad's modes, which it
// never changes, as they were before it started.
void expect_terminal_as_found(Terminal& t, Keypad keypad = Keypad::Normal) {
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(last_cursor_shape_request(t.output()), "0");
  EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
  EXPECT_TRUE(t.cursor_blinking());
  const bool application = keypad == Keypad::Application;
  EXPECT_EQ(t.key_bytes(Key::End), application ? "\033OF" : "\033[F");
  EXPECT_EQ(t.key_bytes(Key::KeypadEnter) == "\033OM", application);
  EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
}

struct TerminalType {
  const char* term;
  bool alternate_screen;  // whether its description has one
};

void PrintTo(const TerminalType& type, std::ostream* os) { *os << type.term; }

class TerminalTypes : public ::testing::TestWithParam<TerminalType> {};

// In a terminal of 40 rows, korvanel is run from a shell that prints 60 lines after it:
// they must scroll over the whole height, whichever way korvanel ended.
TEST_P(TerminalTypes, StartAndEveryWayOutLeaveTheTerminalAsFound) {
  const TerminalType type = GetParam();
  struct WayOut {
    const char* name;
    int status;
  };
  for (const WayOut& way : {WayOut{"E", 0}, WayOut{"Ctrl+C", 0}, WayOut{"SIGTERM", 128 + SIGTERM},
                            WayOut{"SIGHUP", 128 + SIGHUP}, WayOut{"program start", 0}}) {
    SCOPED_TRACE(way.name);
    testing::TempDir dir;
    const fs::path korvanel = korvanel_with_programs(dir, {"display"});
    Terminal t({.program = "/bin/sh",
                .directory = dir.path(),
                .rows = 40,
                .arguments = {"-c", "\"$0\"; status=$?; seq 1 60; exit $status", korvanel.string()},
                .term = type.term,
                .earlier_output = kKeypadApplicationMode});
    // The size is the terminal's own, whatever the description says.
    EXPECT_EQ(t.screen(), kMenuScreen);
    EXPECT_EQ(t.cursor_row(), 22);
    EXPECT_EQ(t.cursor_column(), 18);
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.alternate_screen(), type.alternate_screen);

    t.type("a");
    t.press(Key::Enter);
    ASSERT_EQ(t.row(1).substr(0, 11), "ADD TO FILE");
    t.type("C:");
    EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
    const std::string name = way.name;
    if (name == "E") {
      t.press(Key::End);
      t.type("e");
      t.press(Key::Enter);
    } else if (name == "Ctrl+C") {
      t.press(Key::CtrlC);
    } else if (name == "SIGTERM") {
      t.signal(SIGTERM);
    } else if (name == "SIGHUP") {
      t.signal(SIGHUP);
    } else {
      t.press(Key::End);
      t.type("v");
      t.press(Key::Enter);
      EXPECT_NE(t.screen().find("FAKE PROGRAM STARTED AS display"), std::string::npos);
      t.press(Key::Enter);
    }
    EXPECT_EQ(t.wait_exit(), way.status);
    expect_terminal_as_found(t, Keypad::Application);
    for (int r = 1; r <= 39; ++r) EXPECT_EQ(t.row(r), padded(std::to_string(r + 21))) << r;
    EXPECT_EQ(t.row(40), padded(""));
    EXPECT_EQ(t.cursor_row(), 40);
    EXPECT_EQ(t.cursor_column(), 1);
  }
}

// A key typed into a field costs the terminal the move to its cell, the character and the
// cursor's way back: not the attributes put back to normal and set again around them.
TEST_P(TerminalTypes, AKeyTypedInAFieldSendsItsCellAndLittleElse) {
  const TerminalType type = GetParam();
  testing::TempDir dir;
  Terminal t(
      {.program = korvanel_with_programs(dir, {}), .directory = dir.path(), .term = type.term});
  t.type("a");
  t.press(Key::Enter);
  ASSERT_EQ(t.row(1).substr(0, 11), "ADD TO FILE");
  const auto in_field_look = [](const Cell& cell) {
    return cell.reverse || (cell.foreground == 0 && cell.background == 7);
  };
  const std::string typed = "C:\\DATA\\SUB";
  for (size_t i = 0; i < typed.size(); ++i) {
    const size_t before = t.output().size();
    t.type(typed.substr(i, 1));
    if (i >= 2) EXPECT_LE(t.output().size() - before, 20u) << i;
  }
  for (int column = 22; column <= 47; ++column) {
    const Cell cell = t.cell(5, column);
    EXPECT_TRUE(in_field_look(cell)) << column;
    if (column < 22 + static_cast<int>(typed.size())) {
      EXPECT_EQ(cell.text, typed.substr(static_cast<size_t>(column - 22), 1)) << column;
    }
  }
  EXPECT_FALSE(in_field_look(t.cell(5, 21)));
  EXPECT_FALSE(in_field_look(t.cell(5, 48)));
  // What comes after the field is drawn in the colours it asks for.
  t.press(Key::Enter);
  t.type("X");
  EXPECT_TRUE(in_field_look(t.cell(8, 12)));
  EXPECT_EQ(t.cell(8, 12).text, "X");
  EXPECT_FALSE(in_field_look(t.cell(8, 1)));
  EXPECT_TRUE(in_field_look(t.cell(24, 80)));
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, TerminalTypes,
    ::testing::Values(TerminalType{"xterm-256color", true}, TerminalType{"linux", false},
                      TerminalType{"vt220", false}, TerminalType{"screen-256color", true},
                      TerminalType{"tmux-256color", true},
                      // Without cursor addressing, or unknown: drawn as a VT220.
                      TerminalType{"dumb", false}, TerminalType{"no-such-terminal", false},
                      TerminalType{"", false}),
    [](const ::testing::TestParamInfo<TerminalType>& info) {
      std::string name = *info.param.term ? info.param.term : "unset";
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The scrolling region is the whole terminal as it is at the end, not as it was at
// the start.
TEST(ResizeE2e, AfterATerminalWasMadeTallerTheShellScrollsOverItsWholeHeight) {
  testing::TempDir dir;
  Terminal t({.program = "/bin/sh",
              .directory = dir.path(),
              .rows = 30,
              .arguments = {"-c", "\"$0\"; seq 1 60", built_program("korvanel").string()}});
  t.type("a");
  t.press(Key::Enter);
  t.resize(40, 80);
  EXPECT_EQ(t.row(1).substr(0, 11), "ADD TO FILE");
  t.press(Key::End);
  t.type("e");
  t.press(Key::Enter);
  EXPECT_EQ(t.wait_exit(), 0);
  expect_terminal_as_found(t);
  for (int r = 1; r <= 39; ++r) EXPECT_EQ(t.row(r), padded(std::to_string(r + 21))) << r;
  EXPECT_EQ(t.cursor_row(), 40);
}

TEST(SignalsE2e, EverySignalThatWouldEndTheProgramRestoresTheTerminalFirst) {
  std::vector<int> ending = {SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE,  SIGVTALRM,
                             SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
  for (int s : ending) {
    SCOPED_TRACE(std::to_string(s) + " " + strsignal(s));
    testing::TempDir dir;
    Terminal t({.program = built_program("korvanel"),
                .directory = dir.path(),
                .earlier_output = kKeypadApplicationMode});
    t.type("a");
    t.press(Key::Enter);
    ASSERT_TRUE(t.alternate_screen());
    t.signal(s);
    EXPECT_EQ(t.wait_exit(), 128 + s);
    expect_terminal_as_found(t, Keypad::Application);
  }
}

TEST(SignalsE2e, AFatalFaultLeavesTheTerminalUsable) {
  std::vector<int> faults = {SIGABRT, SIGILL, SIGSYS, SIGTRAP};
#if !defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers these are theirs to report.
  faults.insert(faults.end(), {SIGSEGV, SIGBUS, SIGFPE});
#endif
  for (int s : faults) {
    SCOPED_TRACE(std::to_string(s) + " " + strsignal(s));
    testing::TempDir dir;
    Terminal t({.program = built_program("korvanel"),
                .directory = dir.path(),
                .earlier_output = kKeypadApplicationMode});
    t.type("o");
    t.press(Key::Enter);
    ASSERT_TRUE(t.alternate_screen());
    t.signal(s);
    EXPECT_EQ(t.wait_exit(), 128 + s);
    expect_terminal_as_found(t, Keypad::Application);
  }
}

TEST(SignalsE2e, AStopHandsTheTerminalBackAndAContinueTakesItAgain) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path(), .job_control = true});
  t.type("a");
  t.press(Key::Enter);
  t.type("C:");
  t.signal(SIGTSTP);
  t.wait_stopped();
  expect_terminal_handed_back(t);

  t.signal(SIGCONT);
  EXPECT_TRUE(t.alternate_screen());
  EXPECT_EQ(t.row(1).substr(0, 11), "ADD TO FILE");
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  t.type("\\DATA");
  EXPECT_EQ(t.row(5).substr(0, 29), "Drive and Directory: C:\\DATA ");
  EXPECT_EQ(t.cursor_row(), 5);
  EXPECT_EQ(t.cursor_column(), 47);

  // A stop it cannot see (SIGSTOP): once continued, the screen is drawn again.
  t.signal(SIGSTOP);
  t.wait_stopped();
  t.scribble("\033[5;1HWRITTEN MEANWHILE");
  t.signal(SIGCONT);
  EXPECT_EQ(t.row(5).substr(0, 29), "Drive and Directory: C:\\DATA ");
  t.press(Key::CtrlC);
  EXPECT_EQ(t.wait_exit(), 0);
  expect_terminal_as_found(t);
}

TEST(SignalsE2e, AFileSizeLimitReachedByARewriteGivesTheDiskErrorBox) {
  testing::TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += " " + std::to_string(i) + ".25\r\n";
  const fs::path data = dir.path() / "DATA" / "SALES.DAT";
  write_file(data, text);
  Terminal t({.program = built_program("korvanel"),
              .directory = dir.path(),
              .file_size_limit = text.size() / 2});
  fill_form(t, "a", "C:\\DATA", 1);
  t.type("N");
  t.press(Key::F10);
  t.type("5");
  t.press(Key::Ins);
  t.press(Key::F10);
  EXPECT_NE(t.row(10).find("D I S K   E R R O R !"), std::string::npos) << t.screen();
  EXPECT_EQ(file_text(data), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(data.parent_path()), fs::directory_iterator()), 1);
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMenuScreen);
}

// Ctrl+Z stops the program as `kill -TSTP` does, from a typing screen and from a key
// wait alike, and `fg` (the shell continuing it) takes it up again as it was: no key
// position taken, no box dismissed.
TEST(KeysE2e, CtrlZStopsTheProgramAndFgTakesItUpAgain) {
  testing::TempDir dir;
  Terminal t(
      {.program = korvanel_with_programs(dir, {}), .directory = dir.path(), .job_control = true});
  const auto stop_and_continue = [&t] {
    t.press(Key::CtrlZ);
    t.wait_stopped();
    expect_terminal_handed_back(t);
    t.signal(SIGCONT);
    EXPECT_TRUE(t.alternate_screen());
  };
  t.type("a");
  t.press(Key::Enter);
  t.type("C:");
  stop_and_continue();
  EXPECT_EQ(t.row(1).substr(0, 11), "ADD TO FILE");
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  // 2 of the field's 26 positions are used: 24 more fill it.
  t.type("\\DATA" + std::string(18, 'Y'));
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  t.type("Y");
  EXPECT_EQ(t.row(5).substr(21, 26), "C:\\DATA" + std::string(19, 'Y'));
  EXPECT_EQ(t.cursor_shape(), CursorShape::Block);

  t.press(Key::End);
  t.type("v");
  t.press(Key::Enter);
  ASSERT_NE(t.row(11).find("PROGRAM NOT AVAILABLE !"), std::string::npos) << t.screen();
  stop_and_continue();
  EXPECT_NE(t.row(11).find("PROGRAM NOT AVAILABLE !"), std::string::npos) << t.screen();
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMenuScreen);
  t.press(Key::CtrlC);
  EXPECT_EQ(t.wait_exit(), 0);
  expect_terminal_as_found(t);
}

// Where no shell could continue it (here the program leads a session of its own), a stop
// would not stop it: Ctrl+Z then leaves the screen as it is, and is no key either.
TEST(KeysE2e, CtrlZWhereNothingCouldContinueTheProgramChangesNothing) {
  testing::TempDir dir;
  Terminal t({.program = korvanel_with_programs(dir, {}), .directory = dir.path()});
  t.type("v");
  t.press(Key::Enter);
  const std::string box = t.screen();
  const size_t written = t.output().size();
  t.press(Key::CtrlZ);
  EXPECT_EQ(t.screen(), box);
  EXPECT_TRUE(t.alternate_screen());
  EXPECT_EQ(t.output().find("\033[?1049l", written), std::string::npos);
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMenuScreen);
}

// The keypad's modes are the user's: its keys type what they show in either mode, and
// the mode is as it was after the program.
TEST(KeysE2e, TheKeypadTypesWhatItShowsInEitherModeAndIsLeftAsFound) {
  for (const auto& [earlier, keypad] :
       {std::pair{"", Keypad::Normal}, std::pair{kKeypadApplicationMode, Keypad::Application}}) {
    SCOPED_TRACE(keypad == Keypad::Normal ? "normal" : "application");
    testing::TempDir dir;
    Terminal t(
        {.program = built_program("korvanel"), .directory = dir.path(), .earlier_output = earlier});
    for (Key key : {Key::KeypadMinus, Key::Keypad1, Key::KeypadPoint, Key::Keypad2}) t.press(key);
    EXPECT_EQ(t.row(22), padded("Enter Selection: -1.2"));
    t.press(Key::CtrlC);
    EXPECT_EQ(t.wait_exit(), 0);
    expect_terminal_as_found(t, keypad);
  }
}

TEST(KeysE2e, EveryFormOfEndGivesUpTheRecordRangeAndDeletesNothing) {
  testing::TempDir dir;
  std::string text;
  for (int i = 1; i <= 6; ++i) text += " " + std::to_string(i) + "\r\n";
  const fs::path data = dir.path() / "DATA" / "SALES.DAT";
  write_file(data, text);
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  // VT220 and tmux, rxvt, xterm's two modes, with Ctrl, rxvt with Ctrl.
  for (const char* end : {"\033[4~", "\033[8~", "\033[F", "\033OF", "\033[1;5F", "\033[8^"}) {
    SCOPED_TRACE(end + 1);
    fill_form(t, "o", "C:\\DATA", 1);
    ASSERT_NE(t.row(7).find("FILE CONTAINS"), std::string::npos) << t.screen();
    t.type("1");
    t.send(end);
    EXPECT_EQ(t.screen(), kMenuScreen);
  }
  EXPECT_EQ(file_text(data), text);
}

TEST(KeysE2e, EscAndADigitIsThatFunctionKeySoF10CanBeTypedWithoutAnF10Key) {
  testing::TempDir dir;
  write_file(dir.path() / "DATA" / "SALES.DAT", " 1\r\n 2\r\n");
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("o");
  t.press(Key::Enter);
  t.type("C:\\DATA");
  t.press(Key::Enter);
  t.type("SALES.DAT");
  t.press(Key::Enter);
  t.type("1");
  t.send("\0330");
  EXPECT_NE(t.row(7).find("FILE CONTAINS  2 RECORDS"), std::string::npos) << t.screen();
  // A lone Esc is a key of its own: on the record range screen it is ignored.
  t.press(Key::Esc);
  t.type("2");
  EXPECT_EQ(t.row(11).substr(30, 5), "    2");
  // By hand, Esc then a digit a moment later, as a person types them: F10 again (here
  // the range check, which beeps at a range past the file's end).
  const int bells = t.bells();
  t.send("\033");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the person's pause
  t.send_now("0");
  EXPECT_EQ(t.row(11).substr(30, 5), "    2");
  EXPECT_EQ(t.bells(), bells + 1);
  EXPECT_EQ(t.row(14).substr(30, 5), " ,   ") << "not taken as a digit";
}

// A slow line may split an escape sequence: its last bytes, coming a moment later, are
// still part of the one key and never typed.
TEST(KeysE2e, AnEscapeSequenceThatArrivesInPiecesIsStillOneKey) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  for (const auto& [first, rest] :
       {std::pair{"\033[4", "~"}, std::pair{"\033[", "4~"}, std::pair{"\033O", "F"}}) {
    SCOPED_TRACE(first);
    t.send(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the line's delay
    t.send_now(rest);
    EXPECT_EQ(t.row(22), padded("Enter Selection: ")) << "End types nothing at the prompt";
  }
  t.type("x");
  EXPECT_EQ(t.row(22), padded("Enter Selection: x"));
}

TEST(KeysE2e, EachEscapeSequenceIsOneKeyPositionAndNeverCharacters) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("a");
  t.press(Key::Enter);
  t.type("C:");
  // Home, an arrow, PgUp, F1 of the Linux console, Alt+7 (F7), a bracketed paste's start.
  for (const char* keys : {"\033[1~", "\033[A", "\033[5~", "\033[[A", "\0337", "\033[200~"}) {
    t.send(keys);
  }
  t.type("X");
  EXPECT_EQ(t.row(5).substr(21, 26), padded("C:X").substr(0, 26));
  // 9 of the field's 26 positions are used: 17 more fill it.
  t.type(std::string(16, 'Y'));
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  t.type("Y");
  EXPECT_EQ(t.row(5).substr(21, 26), padded("C:X" + std::string(17, 'Y')).substr(0, 26));
  EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
  EXPECT_EQ(t.cursor_column(), 48);
}

TEST(KeysE2e, CtrlLRedrawsTheScreenAsItStandsAndTakesNoKeyPosition) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("a");
  t.press(Key::Enter);
  t.type(std::string(25, 'D'));
  const std::string before = t.screen();
  t.scribble("\033[3;10HANOTHER PROGRAM WROTE HERE\033[12;1H\033[7mXXXXX");
  ASSERT_NE(t.screen(), before);
  t.press(Key::CtrlL);
  EXPECT_EQ(t.screen(), before);
  EXPECT_FALSE(t.cell(12, 1).reverse);
  EXPECT_EQ(t.cursor_row(), 5);
  EXPECT_EQ(t.cursor_column(), 47);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Underline);
  // The field had room for one key more, and still has.
  t.type("Z");
  EXPECT_EQ(t.row(5).substr(21, 26), std::string(25, 'D') + "Z");
  EXPECT_EQ(t.cursor_column(), 48);
  EXPECT_EQ(t.cursor_shape(), CursorShape::Block);
}

// Another program may also leave the cursor hidden or the terminal inserting what is
// written: after Ctrl+L the screen is drawn, and typed into, as the program means.
TEST(KeysE2e, CtrlLAlsoUndoesModesAnotherProgramLeft) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("a");
  t.press(Key::Enter);
  t.scribble("junk\033[?25l\033[4h");
  t.press(Key::CtrlL);
  EXPECT_TRUE(t.cursor_visible());
  t.type("C:\\DATA");
  t.press(Key::Enter);
  t.type("SALES.DAT");
  EXPECT_EQ(t.row(5), padded("Drive and Directory: C:\\DATA                     (ex: C:\\DATA)"));
  EXPECT_EQ(t.row(8), padded("File Name: SALES   .DAT"));
}

TEST(MenuE2e, TheReplyStaysOnRowTwentyTwo) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type(std::string(70, 'x'));
  EXPECT_EQ(t.row(22), "Enter Selection: " + std::string(62, 'x') + " ");
  EXPECT_EQ(t.row(23), padded(""));
  EXPECT_EQ(t.cursor_row(), 22);
  EXPECT_EQ(t.cursor_column(), 80);
  t.press(Key::Backspace);
  EXPECT_EQ(t.cursor_column(), 79);
  t.press(Key::Enter);
  EXPECT_EQ(t.screen(), kMenuScreen);
}

TEST(NoColorE2e, ColourPairsBecomeAttributesInTheTerminalsOwnColours) {
  testing::TempDir dir;
  Terminal t({.program = korvanel_with_programs(dir, {}),
              .directory = dir.path(),
              .environment = {{"NO_COLOR", "1"}}});
  t.type("a");
  t.press(Key::Enter);
  const Cell label = t.cell(5, 1);
  EXPECT_EQ(label.foreground, -1);
  EXPECT_EQ(label.background, -1);
  EXPECT_FALSE(label.reverse);
  EXPECT_FALSE(label.bold);
  const Cell field = t.cell(5, 30);
  EXPECT_EQ(field.foreground, -1);
  EXPECT_EQ(field.background, -1);
  EXPECT_TRUE(field.reverse);
  EXPECT_TRUE(t.cell(24, 1).reverse);
  t.press(Key::End);
  t.type("v");
  t.press(Key::Enter);  // the box of a program that is not there, in the bright colours
  const Cell box = t.cell(11, 29);
  EXPECT_EQ(box.text, "P");
  EXPECT_TRUE(box.bold);
  EXPECT_FALSE(box.reverse);
  EXPECT_EQ(box.foreground, -1);
  EXPECT_EQ(box.background, -1);

  // Set but empty, it asks for nothing.
  Terminal coloured({.program = built_program("korvanel"),
                     .directory = dir.path(),
                     .environment = {{"NO_COLOR", ""}}});
  EXPECT_EQ(coloured.cell(2, 1).foreground, 7);
  EXPECT_EQ(coloured.cell(2, 1).background, 0);
}

TEST(LocaleE2e, WithoutUtf8FramesAreDrawnInTheLocalesOwnCharacters) {
  testing::TempDir dir;
  Terminal t({.program = korvanel_with_programs(dir, {}),
              .directory = dir.path(),
              .environment = {{"LANG", "C"}}});
  t.type("v");
  t.press(Key::Enter);
  EXPECT_NE(t.row(11).find("PROGRAM NOT AVAILABLE !"), std::string::npos) << t.screen();
  for (unsigned char c : t.output()) ASSERT_LT(c, 0x80) << "a byte that is not ASCII was sent";
  EXPECT_EQ(t.row(9).substr(24, 30), "+" + std::string(28, '-') + "+");
  EXPECT_EQ(t.cell(10, 25).text, "|");
  t.press(Key::Enter);
  // A byte the locale cannot read is kept, shown as "?".
  t.type("a");
  t.press(Key::Enter);
  t.send("C\xe9:");
  EXPECT_EQ(t.row(5).substr(21, 4), "C?: ");
}

// A name typed in a locale that is not UTF-8 is the name on the disk, byte for byte:
// Omit From counts the file typed, not another that lacks the bytes the locale cannot read.
TEST(LocaleE2e, ANameTypedWithBytesTheLocaleCannotReadIsThatFile) {
  testing::TempDir dir;
  write_file(dir.path() / "T.DAT", " 1\r\n 2\r\n 3\r\n");
  write_file(dir.path() / "T\xc3\xa9.DAT", " 1\r\n 2\r\n 3\r\n 4\r\n 5\r\n");
  Terminal t({.program = built_program("korvanel"),
              .directory = dir.path(),
              .environment = {{"LANG", "C"}, {"LC_ALL", "C"}}});
  t.type("o");
  t.press(Key::Enter);
  t.type("C:");
  t.press(Key::Enter);
  t.send("T\xc3\xa9.DAT");
  EXPECT_EQ(t.row(8).substr(0, 23), "File Name: T??     .DAT");
  t.press(Key::Enter);
  t.type("1");
  t.press(Key::F10);
  EXPECT_EQ(t.row(7).substr(0, 24), "FILE CONTAINS  5 RECORDS") << t.screen();
}

// A format character typed into a field (one that turns the text around it, or shows as
// nothing) never reaches the terminal: the field and the result line show a "?" in the
// opposite video in its place, and the file's name on the disk keeps it.
TEST(TextE2e, FormatCharactersAreShownAsAMarkerAndKeptInTheName) {
  testing::TempDir dir;
  for (const char* format : {"\u202E", "\u2066", "\u200B"}) {
    const std::string name = std::string("A") + format + "B";
    write_file(dir.path() / (name + ".DAT"), " 1\r\n");
    Terminal t({.program = built_program("vorselt"), .directory = dir.path()});
    t.type("C");
    t.press(Key::Enter);
    t.type("C:");
    t.press(Key::Enter);
    t.type(name + ".DAT");
    EXPECT_EQ(t.row(10).substr(0, 23), "File Name: A?B     .DAT");
    // The field is black on grey, the marker in it grey on black.
    EXPECT_EQ(t.cell(10, 12).background, 7);
    EXPECT_EQ(t.cell(10, 13).background, 0);
    t.press(Key::F10);
    EXPECT_EQ(t.row(7).substr(0, 33), "        FILE CREATED: C:\\A?B.BAK ") << t.screen();
    EXPECT_EQ(t.cell(7, 27).background, 7) << "on the result line, in reverse video";
    EXPECT_EQ(t.cell(7, 26).background, 0);
    EXPECT_EQ(t.output().find(format), std::string::npos) << "sent to the terminal";
    EXPECT_TRUE(fs::exists(dir.path() / (name + ".BAK")));
  }
}

// Twenty wide characters typed into the 26 cells of Drive and Directory: thirteen fill
// it, the hint beside it stays whole, and Del blanks every cell the field used.
TEST(TextE2e, AFieldHoldsTheWideCharactersThatFitItsCells) {
  testing::TempDir dir;
  Terminal t({.program = built_program("korvanel"), .directory = dir.path()});
  t.type("a");
  t.press(Key::Enter);
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "中";
  t.type(twenty);
  std::string thirteen;  // as the rows are read: a wide character, then its second cell
  for (int i = 0; i < 13; ++i) thirteen += "中 ";
  EXPECT_EQ(t.row(5),
            "Drive and Directory: " + thirteen + "  (ex: C:\\DATA)" + std::string(18, ' '));
  EXPECT_EQ(t.cursor_column(), 48);  // full: the block right of the field
  t.press(Key::Del);
  EXPECT_EQ(t.row(5), padded("Drive and Directory: " + std::string(26, ' ') + "  (ex: C:\\DATA)"));
  EXPECT_EQ(cells_not_in(t, 0, 7, 5, 5, 22, 47), "");
}

}  // namespace
}  // namespace korvanel::e2e
