#pragma once
// Recording fakes of the foundation's ports for tests. Each installs itself for its lifetime.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "foundation/ports/database.h"
#include "foundation/ports/display.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class FakeEngine final : public testing::TPortFake<TEnginePort> {
 public:
  void ShowInfoMessage(std::int16_t message) override { calls.push_back("info " + std::to_string(message)); }
  void ShowMessageAndWaitKey(bool) override { calls.push_back("wait key"); }
  std::vector<std::string> calls;
};

// A device of one row per y, wide enough for the tests' x ranges.
class FakeDisplay final : public testing::TPortFake<TDisplayPort> {
 public:
  struct Put {
    int x1, y, x2;
    std::vector<std::uint8_t> bytes;
  };
  void DevicePutBits(int x1, int y, int x2, const std::uint8_t* buffer, int count) override {
    puts.push_back({x1, y, x2, std::vector<std::uint8_t>(buffer, buffer + count)});
  }
  void DeviceGetBits(int x1, int y, int x2, std::uint8_t* buffer, int count) override {
    gets.push_back({x1, y, x2, {}});
    for (int i = 0; i < count; ++i) buffer[i] = rows[y].size() > std::size_t(x1 + i) ? rows[y][x1 + i] : 0;
  }
  std::vector<Put> puts;
  std::vector<Put> gets;
  std::map<int, std::vector<std::uint8_t>> rows;
};

class FakeShell final : public testing::TPortFake<TShellPort> {
 public:
  void ShowCrtWindow(bool front) override { calls.push_back(front ? "show front" : "show"); }
  void HideCrtWindow() override { calls.push_back("hide"); }
  void PushCrtScreen() override { calls.push_back("push"); }
  void PopCrtScreen() override { calls.push_back("pop"); }
  void SaveCrtState() override { calls.push_back("save"); }
  void RestoreCrtState() override { calls.push_back("restore"); }
  std::vector<std::string> calls;
};

class FakePaths final : public testing::TPortFake<TPathPort> {
 public:
  std::string PathSlot(int slot) override { return slots.count(slot) ? slots[slot] : std::string(); }
  // The current folder while home is empty.
  std::string HomeFolder() override { return home.empty() ? TPathPort::HomeFolder() : home; }
  std::map<int, std::string> slots;
  std::string home;
};

// Records every box and answers with a set button.
class FakeMessageBoxes final : public testing::TPortFake<TMessageBoxPort> {
 public:
  struct Box {
    std::string text;
    std::string caption;
    unsigned style;
  };
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) override {
    boxes.push_back({std::string(text), std::string(caption), style});
    return answer;
  }
  std::vector<Box> boxes;
  int answer = kIdOk;
};

// The status outputs, the info line and the input line are one port of the main window. A fake of
// each part passes the others on to what it replaced, so FakeStatus, FakeInfoLine and FakeInputLine
// stack in any order; what none of them serves goes to the default (no such line).
class FakeStatusParts : public testing::TPortFake<TStatusPort> {
 public:
  bool HasStatusBar() override { return Below().HasStatusBar(); }
  void SetStatusBarField(TStatusBarField field, std::string_view text) override {
    Below().SetStatusBarField(field, text);
  }
  void SetGaugePercent(int percent) override { Below().SetGaugePercent(percent); }
  void SetGaugeBackground(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
    Below().SetGaugeBackground(r, g, b);
  }
  bool HasInfoLine() override { return Below().HasInfoLine(); }
  void SetInfoText(std::string_view text) override { Below().SetInfoText(text); }
  void SetInfoIcon(int kind) override { Below().SetInfoIcon(kind); }
  void ShowInputLine(std::string_view text) override { Below().ShowInputLine(text); }
  bool HasInputLine() override { return Below().HasInputLine(); }
  void SetInputLineText(std::string_view text) override { Below().SetInputLineText(text); }
  std::string InputLineText() override { return Below().InputLineText(); }
  void ShowMenuName(std::string_view name) override { Below().ShowMenuName(name); }
  void ShowHourglass() override { Below().ShowHourglass(); }
  void RestoreCursor() override { Below().RestoreCursor(); }
  void FillProgressBand(int window, int x1, int y, int x2, int colour) override {
    Below().FillProgressBand(window, x1, y, x2, colour);
  }
};

// Records every status output as one line ("SBLayer Hladina", "info Text", "fill 1 10 5 60 4").
class FakeStatus final : public FakeStatusParts {
 public:
  bool HasStatusBar() override { return statusBar; }
  void SetStatusBarField(TStatusBarField field, std::string_view text) override {
    static const char* const names[] = {"SBLayer", "SBMeasure", "SBLine"};
    calls.push_back(std::string(names[static_cast<int>(field)]) + " " + std::string(text));
  }
  void SetGaugePercent(int percent) override { calls.push_back("gauge " + std::to_string(percent)); }
  void SetGaugeBackground(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
    calls.push_back("gauge background " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
  }
  void SetInfoText(std::string_view text) override { calls.push_back("info " + std::string(text)); }
  void ShowInputLine(std::string_view text) override { calls.push_back("input " + std::string(text)); }
  void ShowMenuName(std::string_view name) override { calls.push_back("menu " + std::string(name)); }
  void ShowHourglass() override { calls.push_back("hourglass"); }
  void RestoreCursor() override { calls.push_back("restore cursor"); }
  void FillProgressBand(int window, int x1, int y, int x2, int colour) override {
    calls.push_back("fill " + std::to_string(window) + " " + std::to_string(x1) + " " + std::to_string(y) + " " +
                    std::to_string(x2) + " " + std::to_string(colour));
  }
  std::vector<std::string> calls;
  bool statusBar = true;
};

// An info line that exists (unless told otherwise) and records every icon set.
class FakeInfoLine final : public FakeStatusParts {
 public:
  bool HasInfoLine() override { return exists; }
  void SetInfoIcon(int kind) override { icons.push_back(kind); }
  std::vector<int> icons;
  bool exists = true;
};

// Answers CheckBreak from `breaks` and ReadKey from `keys`, in order (kBreakNone and 0 once each is
// used up); KeyPressed while a key is left. Counts the CheckBreak calls.
class FakeBreak final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override {
    ++checks;
    if (breaks.empty()) return kBreakNone;
    const int answer = breaks.front();
    breaks.pop_front();
    return answer;
  }
  bool KeyPressed() override { return !keys.empty(); }
  std::int16_t ReadKey() override {
    if (keys.empty()) return 0;
    const std::int16_t key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<int> breaks;
  std::deque<std::int16_t> keys;
  int checks = 0;
};

// Counts the repaints of the function-key menu window.
class FakeKeyMenuWindow final : public testing::TPortFake<TKeyMenuWindowPort> {
 public:
  void RepaintKeyMenu() override { ++repaints; }
  int repaints = 0;
};

// A command input line that exists (unless told otherwise) and holds the text last set.
class FakeInputLine final : public FakeStatusParts {
 public:
  bool HasInputLine() override { return exists; }
  void SetInputLineText(std::string_view value) override { text.assign(value); }
  std::string InputLineText() override { return text; }
  std::string text;
  bool exists = true;
};

// The input line's edit box, which exists unless told otherwise: what it was last given, and every
// call in order ("box 1", "text abc", "caret 3", "max 20").
class FakeInputLineEdit final : public testing::TPortFake<TInputLinePort> {
 public:
  bool InputLineExists() override { return exists; }
  void ShowEditBox(bool shown) override {
    boxShown = shown;
    calls.push_back(std::string("box ") + (shown ? "1" : "0"));
  }
  void SetEditText(std::string_view value) override {
    text.assign(value);
    calls.push_back("text " + text);
  }
  void SetEditCaret(int position) override {
    caret = position;
    calls.push_back("caret " + std::to_string(position));
  }
  void SetEditMaxLength(int length) override {
    maxLength = length;
    calls.push_back("max " + std::to_string(length));
  }
  bool exists = true;
  bool boxShown = false;
  std::string text;
  int caret = -1;
  int maxLength = -1;
  std::vector<std::string> calls;
};

// Records the text console's calls ("reset 12", "write 1 2 text", "scroll 2 24").
class FakeTextConsole final : public testing::TPortFake<TTextConsolePort> {
 public:
  void ResetCrtScreen(int kind) override { calls.push_back("reset " + std::to_string(kind)); }
  void WriteCrtText(int column, int row, std::string_view text) override {
    calls.push_back("write " + std::to_string(column) + " " + std::to_string(row) + " " + std::string(text));
  }
  void ScrollCrtRegion(int top, int bottom) override {
    calls.push_back("scroll " + std::to_string(top) + " " + std::to_string(bottom));
  }
  // The screen's cells, row by row from (1, 1); a blank screen unless a test writes into it.
  std::uint8_t GetCrtChar(int column, int row) override {
    column = column < 1 ? 1 : column > 80 ? 80 : column;
    row = row < 1 ? 1 : row > 25 ? 25 : row;
    return static_cast<std::uint8_t>(screen[static_cast<std::size_t>((row - 1) * 80 + column - 1)]);
  }
  std::vector<std::string> calls;
  std::string screen = std::string(80 * 25, ' ');
};

// The open drawing as the work journal sees it: a short name and counters to set, and the
// counters grown by what was added.
class FakeJournalDrawing final : public testing::TPortFake<TJournalDrawingPort> {
 public:
  std::string DrawingShortName() override { return shortName; }
  std::int32_t EditingMinutes() override { return editingMinutes; }
  std::int32_t TimeCounter(TDrawingTimeCounter counter) override { return counters[static_cast<int>(counter)]; }
  void AddToTimeCounter(TDrawingTimeCounter counter, std::int32_t seconds) override {
    counters[static_cast<int>(counter)] += seconds;
  }
  std::string shortName;
  std::int32_t editingMinutes = 0;
  std::int32_t counters[3] = {};  // HT, PT, UT
};

}  // namespace kv::testing
