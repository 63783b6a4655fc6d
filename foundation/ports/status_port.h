#pragma once
// What the foundation asks of the main window for its status outputs: the fields and the gauge
// of the status bar, the info line's text, the command input line, the menu-name label, the
// hourglass cursor and the band of the progress bar in the graphics window. The shell installs
// its implementation when the main window exists; until then (and in tests) a silent default or a
// fake stands in. Whether the info line exists, and its icon, are asked of
// foundation/info_line_port.h; its text is written here only while that port reports it.
//
// Texts are OEM. Every operation does nothing while its window object does not exist.
#include <cstdint>
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

enum class TStatusBarField : std::uint8_t { SBLayer = 0, SBMeasure = 1, SBLine = 2 };

class TStatusPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TStatusPort() = default;
  // Whether the status bar exists. Its fields are rewritten only when their text changes, and
  // that is remembered on this side, so a write that cannot land must not be counted.
  virtual bool HasStatusBar() = 0;
  virtual void SetStatusBarField(TStatusBarField field, std::string_view text) = 0;
  // The fill level of the status bar's gauge, 0..100.
  virtual void SetGaugePercent(int percent) = 0;
  // The background of the main window's gauge `GaugeUsed`.
  virtual void SetGaugeBackground(std::uint8_t red, std::uint8_t green, std::uint8_t blue) = 0;
  // The text of the info line; its icon stays as it is.
  virtual void SetInfoText(std::string_view text) = 0;
  // Resets the command input line's state, then shows the text in it.
  virtual void ShowInputLine(std::string_view text) = 0;
  // The menu name (at most 8 characters) in the label of the function-key menu window.
  virtual void ShowMenuName(std::string_view name) = 0;
  // Saves the screen cursor and shows the hourglass; RestoreCursor brings the saved one back.
  virtual void ShowHourglass() = 0;
  virtual void RestoreCursor() = 0;
  // Fills the progress band of graphics window `window` from x1 to x2 at y in palette colour
  // `colour` (a device fill); draws nothing while the graphics output is switched off.
  virtual void FillProgressBand(int window, int x1, int y, int x2, int colour) = 0;
};

template <>
TStatusPort& DefaultPort<TStatusPort>();
inline TStatusPort& StatusPort() { return Port<TStatusPort>(); }
// nullptr restores the silent default.
inline void InstallStatusPort(TStatusPort* port) { InstallPort(port); }

}  // namespace kv
