#pragma once
// What the foundation asks of the text console window (80 columns by 25 lines, the second screen
// of a two-screen configuration): resetting it, writing a text at a cell, and scrolling lines up.
// The shell installs its implementation when the window exists; until then (and in tests) a silent
// default or a fake stands in. Texts are OEM.
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

// ResetCrtScreen kinds: 2 clears the text screen and selects colour scheme 0; 12 is the work
// journal's own (foundation/work_journal.h).
inline constexpr int kCrtClearScreen = 2;
inline constexpr int kCrtJournalScreen = 12;

class TTextConsolePort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TTextConsolePort() = default;
  virtual void ResetCrtScreen(int kind) = 0;
  // The text from column `column` of line `row` (both from 1); each message-delimiter character
  // switches highlighting and is not written.
  virtual void WriteCrtText(int column, int row, std::string_view text) = 0;
  // Lines top..bottom move up by one; line top is lost and line bottom becomes blank.
  virtual void ScrollCrtRegion(int top, int bottom) = 0;
};

template <>
TTextConsolePort& DefaultPort<TTextConsolePort>();
inline TTextConsolePort& TextConsolePort() { return Port<TTextConsolePort>(); }
// nullptr restores the silent default.
inline void InstallTextConsolePort(TTextConsolePort* port) { InstallPort(port); }

}  // namespace kv
