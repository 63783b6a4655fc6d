// The console's cells, colours, stacks, texts, windows and line editor, without a window: what the
// text-mode parts and the macro's built-ins see of the screen.
#include "shell/console/crt_text.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "shell/console/console_ports.h"
#include "shell/console/crt_screen.h"

namespace kv {
namespace {

// Scheme 0 white on blue (0x1F), 2 yellow on blue (0x1E), 5 white on cyan (0x3F).
constexpr char kSchemes[] = "711311611070470731030170";

class Keys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    if (script.empty()) return 0;
    const std::int16_t key = script.front();
    script.pop_front();
    return key;
  }
  std::deque<std::int16_t> script;
};

class CrtConsole : public ::testing::Test {
 protected:
  CrtConsole() {
    Hooks().messageText = [](int n) { return n == kCrtSchemeMessage ? std::string(kSchemes) : std::string(); };
    Sys().msgDelimiter = '~';
    InitCrt(false, 0);
    ClearCrtScreen();
  }

  static std::string Row(int y, int from = 1, int to = kCrtColumns) {
    std::string row;
    for (int x = from; x <= to; ++x) row += static_cast<char>(GetCrtChar(x, y));
    return row;
  }
  static void Fill(std::uint8_t ch) { FillCrtRect(1, 1, kCrtColumns, kCrtRows, ch); }
  // Every row written with its own letter from 'a' and every cell with its row as attribute.
  static void Letters() {
    for (int y = 1; y <= kCrtRows; ++y) {
      for (int x = 1; x <= kCrtColumns; ++x) {
        PutCrtChar(x, y, static_cast<std::uint8_t>('a' + y - 1));
        Crt().SetAttr(x, y, static_cast<std::uint8_t>(y));
      }
    }
  }

  testing::FreshContext fresh;
};

TEST_F(CrtConsole, ColoursAndCells) {
  // The attribute and the colours a cell shows.
  EXPECT_EQ(ComputeAttr(7, 1, 1), 0x1F);
  EXPECT_EQ(ComputeAttr(15, 15, 1), 0x07);  // wraps at 256
  EXPECT_EQ(CrtTextRgb(0x9E), (TCrtRgb{255, 255, 0}));
  EXPECT_EQ(CrtBackRgb(0x9E), (TCrtRgb{0, 0, 0}));
  EXPECT_EQ(CrtTextRgb(0x07), (TCrtRgb{128, 128, 128}));
  EXPECT_EQ(CrtBackRgb(0x70), (TCrtRgb{192, 192, 192}));

  // Scheme 0 of the colour set is current after InitCrt.
  EXPECT_EQ(Sys().crtAttr, 0x1F);
  SetCrtColorScheme(5);
  EXPECT_EQ(Sys().crtAttr, 0x3F);
  AddCrtIntensity(0);
  SetCrtIntensity(0);
  EXPECT_EQ(Sys().crtAttr, 0x37);

  // Out of range lands on the nearest edge; the cursor follows the write.
  WriteCrtChar(0, 30, 'A');
  EXPECT_EQ(GetCrtChar(1, 25), 'A');
  EXPECT_EQ(GetCrtAttr(1, 25), 0x37);
  EXPECT_EQ(Crt().CursorX(), 1);
  EXPECT_EQ(Crt().CursorY(), 25);
  // A put keeps the attribute and the cursor.
  PutCrtChar(80, 1, 'B');
  EXPECT_EQ(GetCrtAttr(80, 1), 0x1F);
  EXPECT_EQ(Crt().CursorY(), 25);
  // The logical cursor keeps what it was given; the physical one is clamped.
  CrtGotoXY(100, -3);
  std::int16_t x = 0, y = 0;
  CrtWhereXY(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -3);
  EXPECT_EQ(Crt().CursorX(), 80);
  EXPECT_EQ(Crt().CursorY(), 1);
}

TEST_F(CrtConsole, StacksRestoreTogetherAndAnEmptyPopChangesNothing) {
  SetCrtColorScheme(2);
  PushCrtColors();
  SetCrtColorScheme(5);
  PopCrtColors();
  EXPECT_EQ(Sys().crtTextColor, 6);
  EXPECT_EQ(Sys().crtBackColor, 1);
  EXPECT_EQ(Sys().crtIntensity, 1);
  EXPECT_EQ(Sys().crtAttr, 0x1E);

  Fill('x');
  PushCrtScreen();
  Fill('y');
  PopCrtScreen();
  EXPECT_EQ(Row(13), std::string(80, 'x'));

  const struct {
    const char* text;
    std::function<void()> pop;
  } pops[] = {
      {"error in TScreenStack.Pop: stack is empty", PopCrtScreen},
      {"error in TScreenStack.Pop: stack is empty", DropCrtScreen},
      {"error in TCrtColorInfoStack.Pop: stack is empty", PopCrtColors},
      {"error in TCrtColorInfoStack.Pop: stack is empty", DropCrtColors},
  };
  for (const auto& p : pops) {
    const TCrtImage before = Crt().Cells();
    const std::uint8_t attr = Sys().crtAttr;
    try {
      p.pop();
      ADD_FAILURE() << "no exception: " << p.text;
    } catch (const TCrtStackEmpty& e) {
      EXPECT_STREQ(e.what(), p.text);
    }
    EXPECT_TRUE(Crt().Cells() == before) << p.text;
    EXPECT_EQ(Sys().crtAttr, attr) << p.text;
  }
}

// Delimiters switch the highlight and keep their own cell.
TEST_F(CrtConsole, TextsWithHighlightedStretches) {
  const struct {
    const char* name;
    int scheme;  // current when the text is written
    const char* text;
    const char* row;     // columns 1..7 afterwards, the screen filled with '.' before
    const char* attrs;   // their attributes: n normal (0x1F), h highlight (0x1E), - untouched
  } cases[] = {
      {"a~b~c", 0, "a~b~c", "a.b.c..", "n-h-n--"},
      {"ab~cd~", 0, "ab~cd~", "ab.cd..", "nn-hh--"},
      {"inside a highlight", 2, "a~b~c", "a.b.c..", "h-n-h--"},
  };
  for (const auto& c : cases) {
    SetCrtColorScheme(4);
    Fill('.');
    SetCrtColorScheme(c.scheme);
    WriteCrtText(1, 1, c.text);
    EXPECT_EQ(Row(1, 1, 7), c.row) << c.name;
    for (int x = 1; x <= 7; ++x) {
      const std::uint8_t expected = c.attrs[x - 1] == 'n' ? 0x1F : c.attrs[x - 1] == 'h' ? 0x1E : 0x74;
      EXPECT_EQ(GetCrtAttr(x, 1), expected) << c.name << " column " << x;
    }
    EXPECT_EQ(Crt().ColorStack().Count(), 0U) << c.name;
  }
  // The status line: row 25 blank in scheme 0 and the text from column 1, the colours kept.
  SetCrtColorScheme(5);
  WriteCrtStatusLine("F1~X~");
  EXPECT_EQ(Row(25), "F1 X" + std::string(76, ' '));
  EXPECT_EQ(GetCrtAttr(1, 25), 0x1F);
  EXPECT_EQ(GetCrtAttr(4, 25), 0x1E);
  EXPECT_EQ(GetCrtAttr(80, 25), 0x1F);
  EXPECT_EQ(Sys().crtAttr, 0x3F);
}

TEST_F(CrtConsole, FramesTitlesAndFills) {
  Fill('.');
  // Nothing for a rectangle turned inside out.
  FillCrtRect(5, 5, 4, 9, '#');
  for (int y = 1; y <= kCrtRows; ++y) EXPECT_EQ(Row(y), std::string(80, '.')) << y;

  TTextWindow w;
  InitTextWindow(w, 10, 5, 20, 8, "ABCD", 3, true, 0);
  OpenTextWindow(w, true);
  EXPECT_EQ(Row(5, 10, 20), "\xC9\xCD\xCD" "ABCD" "\xCD\xCD\xCD\xBB");  // from column (10 + 20 - 4) / 2
  EXPECT_EQ(Row(6, 10, 20), "\xBA" + std::string(9, ' ') + "\xBA");
  EXPECT_EQ(Row(8, 10, 20), "\xC8" + std::string(9, '\xCD') + "\xBC");
  EXPECT_EQ(TextWindowWidth(w), 11);
  EXPECT_EQ(TextWindowHeight(w), 4);
  // The window in its scheme, the rest dimmed: bright text colours turn dark, rows 1 and 25 stay.
  EXPECT_EQ(GetCrtAttr(12, 6), 0x70);
  EXPECT_EQ(GetCrtAttr(1, 2), 0x17);
  EXPECT_EQ(GetCrtAttr(1, 24), 0x17);
  EXPECT_EQ(GetCrtAttr(1, 1), 0x1F);
  EXPECT_EQ(GetCrtAttr(1, 25), 0x1F);
  // Window-relative writes.
  WriteInTextWindow(w, 1, 1, "xy");
  EXPECT_EQ(Row(6, 11, 12), "xy");
  CloseTextWindow(w);
  EXPECT_EQ(Row(5), std::string(80, '.'));
  EXPECT_EQ(GetCrtAttr(1, 2), 0x1F);

  // Non-modal: the frame over what is there, the inside and the outside untouched.
  InitTextWindow(w, 10, 5, 20, 8, "", 3, false, 0);
  OpenTextWindow(w, false);
  EXPECT_EQ(Row(6, 10, 20), "\xB3.........\xB3");
  EXPECT_EQ(GetCrtAttr(12, 6), 0x1F);
  EXPECT_EQ(GetCrtAttr(1, 10), 0x1F);
  CloseTextWindowKeep(w);
  EXPECT_EQ(Row(5, 10, 11), "\xDA\xC4");
  EXPECT_EQ(Crt().ScreenStack().Count(), 0U);
}

TEST_F(CrtConsole, MovesScrollsAndCopies) {
  const struct {
    const char* name;
    std::function<void()> move;
    int row;
    int from, to;
    const char* expected;
  } cases[] = {
      // Overlapping moves both ways read no cell they already wrote.
      {"right by 2", [] { MoveCrtRect(1, 1, 5, 1, 2, 0); }, 1, 1, 8, "12123458"},
      {"left by 2", [] { MoveCrtRect(3, 1, 8, 1, -2, 0); }, 1, 1, 8, "34567878"},
      {"rows down", [] { MoveCrtRect(1, 2, 80, 4, 0, 1); }, 5, 1, 3, "ddd"},
      {"rows up", [] { MoveCrtRect(1, 3, 80, 5, 0, -1); }, 2, 1, 3, "ccc"},
      {"beyond the edge lands on it", [] { MoveCrtRect(1, 24, 80, 25, 0, 5); }, 25, 1, 3, "xxx"},
      // Rows 5..15 framed: 7..14 move to 6..13, 14 stays.
      {"window scrolled up: row 13", [] {
         TTextWindow w;
         InitTextWindow(w, 1, 5, 80, 15, "", 0, false, 0);
         ScrollTextWindow(w, 0, -1);
       }, 13, 2, 4, "nnn"},
      // Sources and destinations off the screen are skipped, walked so that none is read written.
      {"copy past the edges", [] { CopyCrtBlock(-5, -5, 90, 30, 3, 2); }, 15, 8, 10, "ohh"},
      {"copy from beyond the right edge", [] { CopyCrtBlock(75, 2, 200, 2, 1, 3); }, 3, 1, 7, "bbbbbbc"},
      {"copy from beyond the top", [] { CopyCrtBlock(1, -3, 3, 1, 1, 10); }, 13, 1, 3, "mmm"},
      {"copy from beyond the top, the row on it", [] { CopyCrtBlock(1, -3, 3, 1, 1, 10); }, 14, 1, 4, "123n"},
  };
  for (const auto& c : cases) {
    Letters();
    WriteCrtText(1, 1, "12345678");
    c.move();
    EXPECT_EQ(Row(c.row, c.from, c.to), c.expected) << c.name;
  }
  Letters();
  TTextWindow w;
  InitTextWindow(w, 1, 5, 80, 15, "", 0, false, 0);
  ScrollTextWindow(w, 0, -1);
  for (int y = 6; y <= 13; ++y) EXPECT_EQ(Row(y, 2, 79), std::string(78, static_cast<char>('a' + y))) << y;
  EXPECT_EQ(Row(14, 2, 79), std::string(78, 'n'));
  EXPECT_EQ(GetCrtAttr(2, 6), 7);
  EXPECT_EQ(Row(6, 1, 1), "f");  // the frame column stays

  // A row read from any column stays inside the cells.
  Letters();
  TShortString text;
  const struct {
    int x, y;
    std::string expected;
  } reads[] = {{1, 1, std::string(80, 'a')}, {79, 2, "bb"}, {-300, 3, std::string(80, 'c')}, {500, 40, "y"}};
  for (const auto& r : reads) {
    ReadCrtRow(r.x, r.y, text);
    EXPECT_EQ(text.Str(), r.expected) << r.x << "," << r.y;
  }
}

TEST_F(CrtConsole, BusySpinnerTurnsOncePerThreeTicks) {
  std::int32_t now = 100;
  SetCrtClock([&now] { return now; });
  const auto spinner = [] { return GetCrtChar(kCrtSpinnerColumn, kCrtSpinnerRow); };
  TickBusyIndicator();
  EXPECT_EQ(spinner(), ' ');  // off: nothing turns
  {
    BusySection outer;
    SetBusyIndicator(true);
    SetBusyIndicator(false);
    EXPECT_TRUE(IsBusyIndicatorOn());
    const struct {
      std::int32_t at;
      std::uint8_t shown;
    } ticks[] = {{101, 196}, {102, 196}, {104, 196}, {105, 92}, {109, 179}, {113, 47}, {117, 196}};
    for (const auto& t : ticks) {
      now = t.at;
      TickBusyIndicator();
      EXPECT_EQ(spinner(), t.shown) << t.at;
    }
  }
  EXPECT_FALSE(IsBusyIndicatorOn());
  EXPECT_EQ(spinner(), ' ');
}

TEST_F(CrtConsole, InitCaptionAndVisibility) {
  const struct {
    std::int16_t monitors;
    bool visible;
  } cases[] = {{1, false}, {2, true}};
  for (const auto& c : cases) {
    ShowCrtWindow(false);
    Sys().monitors = c.monitors;
    ASSERT_TRUE(InitCrt(true, 0));
    EXPECT_EQ(CrtWindowState().visible, c.visible) << c.monitors;
  }
  // The banner right-aligned; a status text from the left over it.
  const std::string& caption = CrtWindowState().caption;
  ASSERT_EQ(caption.size(), 80U);
  EXPECT_EQ(caption.substr(0, 7), std::string(7, ' '));
  EXPECT_NE(caption.find("KAVREL "), std::string::npos);
  EXPECT_EQ(caption.back(), 'e');
  SetCrtCaption("Stav");
  EXPECT_EQ(CrtWindowState().caption.substr(0, 6), "Stav  ");
  EXPECT_EQ(CrtWindowState().caption.back(), 'e');
  EXPECT_EQ(Row(12), std::string(80, ' '));
  EXPECT_EQ(GetCrtAttr(40, 12), 0x1F);
  EXPECT_EQ(Sys().crtSpinnerPhase, 1);
  EXPECT_EQ(Crt().CursorShape(), kCrtNoCursor);
}

// The foundation's ports on the console: the journal's scroll, the clear, the save around a start.
TEST_F(CrtConsole, PortsServeTheJournalAndTheOutsidePrograms) {
  InstallConsolePorts();
  Letters();
  TTextConsolePort& text = TextConsolePort();
  text.ScrollCrtRegion(2, 23);
  EXPECT_EQ(Row(1, 1, 1), "a");
  EXPECT_EQ(Row(2, 1, 1), "c");
  EXPECT_EQ(Row(22, 1, 1), "w");
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_EQ(Row(24, 1, 1), "x");
  text.WriteCrtText(1, 23, "x~y~");
  EXPECT_EQ(text.GetCrtChar(2, 23), ' ');
  EXPECT_EQ(text.GetCrtChar(3, 23), 'y');
  EXPECT_EQ(text.GetCrtChar(0, 99), 'y');
  SetCrtColorScheme(5);
  text.ResetCrtScreen(kCrtClearScreen);
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(GetCrtAttr(80, 25), 0x1F);
  EXPECT_EQ(Sys().crtAttr, 0x1F);

  Sys().monitors = 1;
  HideCrtWindow();
  TShellPort& shell = ShellPort();
  SetCrtColorScheme(2);
  shell.ShowCrtWindow(false);
  shell.PushCrtScreen();
  shell.SaveCrtState();
  SetCrtColorScheme(5);
  WriteCrtChar(4, 4, 'Q');
  shell.HideCrtWindow();
  shell.RestoreCrtState();
  EXPECT_TRUE(CrtWindowState().visible);
  EXPECT_EQ(Sys().crtAttr, 0x1E);
  shell.PopCrtScreen();
  EXPECT_EQ(GetCrtChar(4, 4), ' ');
  shell.HideCrtWindow();
  EXPECT_FALSE(CrtWindowState().visible);
  RemoveConsolePorts();
}

// The line editor: a field of columns 2..11 of row 1 in a window, keys from a script.
TEST_F(CrtConsole, LineEditor) {
  constexpr std::int16_t kRight = 333, kLeft = 331, kInsert = 338, kDelete = 339, kEnd = 335, kHome = 327;
  const struct {
    const char* name;
    const char* text;
    const char* allowed;
    int maxLength;
    bool insert;
    std::deque<std::int16_t> keys;
    const char* result;
    std::int16_t ended;
  } cases[] = {
      {"nothing may be typed", "abc", "", 10, false, {'x', 13}, "abc", 'x'},
      {"first key replaces the text", "abc", "xyz", 10, false, {'x', 13}, "x", 13},
      {"after right and left only the first", "abc", "xyz", 10, false, {kRight, kLeft, 'x', 13}, "xbc", 13},
      {"insert at the maximum drops the last", "abc", "xyz", 3, true, {'x', 13}, "xab", 13},
      {"insert on the last place drops what it held", "ab", "xyz", 3, true, {kEnd, 'x', 'y', 13}, "aby", 13},
      {"insert toggled by its key", "abc", "xyz", 10, false, {kInsert, 'x', 27}, "xabc", 27},
      {"backspace at 1 changes nothing", "abc", "xyz", 10, false, {8, 13}, "abc", 13},
      {"backspace removes the one before", "abc", "xyz", 10, false, {kEnd, 8, 9}, "ab", 9},
      {"delete past the end changes nothing", "abc", "xyz", 10, false, {kEnd, kDelete, 13}, "abc", 13},
      {"delete at the cursor", "abc", "xyz", 10, false, {kRight, kDelete, kHome, kDelete, 13}, "c", 13},
      {"characters not allowed are ignored", "abc", "xyz", 10, false, {kEnd, 'q', 'z', 13}, "abcz", 13},
      {"F1 ends, Shift+F1 is ignored", "abc", "xyz", 10, false, {340, 315}, "abc", 315},
      {"down ends", "abc", "xyz", 10, false, {336}, "abc", 336},
  };
  for (const auto& c : cases) {
    Keys keys;
    keys.script = c.keys;
    Sys().crtInsertMode = c.insert ? 1 : 0;
    TTextWindow w;
    InitTextWindow(w, 0, 0, 20, 3, "", 0, false, 0);
    TShortString text(c.text);
    const TShortString allowed(c.allowed);
    TLineEdit e;
    InitLineEdit(e, w, 2, 12, 1, text, allowed, 1, 1, c.maxLength);
    EXPECT_EQ(TextWindowEditLine(e), c.ended) << c.name;
    EXPECT_EQ(text.Str(), c.result) << c.name;
    EXPECT_EQ(Row(1, 2, 11), (std::string(c.result) + std::string(10, ' ')).substr(0, 10)) << c.name;
    EXPECT_EQ(GetCrtAttr(2, 1), 0x1F) << c.name;  // shown without the highlight at the end
    EXPECT_EQ(Crt().CursorShape(), kCrtNoCursor) << c.name;
  }
}

// A text longer than its field scrolls with the cursor and shows from its first visible character.
TEST_F(CrtConsole, LineEditorScrollsALongText) {
  Keys keys;
  keys.script = {335, 8, 'z', 13};
  TTextWindow w;
  InitTextWindow(w, 0, 0, 20, 3, "", 0, false, 0);
  TShortString text("abcdefghijklmno");
  const TShortString allowed("z");
  TLineEdit e;
  InitLineEdit(e, w, 2, 7, 1, text, allowed, 1, 1, 20);
  EXPECT_EQ(TextWindowEditLine(e), 13);
  EXPECT_EQ(text.Str(), "abcdefghijklmnz");
  // End put the cursor on the end column: the field shows the last four characters and the cursor.
  EXPECT_EQ(e.firstVisible, 12);
  EXPECT_EQ(Row(1, 2, 6), "lmnz ");
}

}  // namespace
}  // namespace kv
