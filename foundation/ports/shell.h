#pragma once
// What the foundation asks of the main window and its tool windows (shell): its ports, each naming
// its implementer.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the foundation asks of the main window for its status outputs and its two text lines: the
// fields and the gauge of the status bar, the info line (whether it exists, its text and its icon),
// the command input line (showing a prompt, which resets it, or setting and reading its text as it
// stands), the menu-name label, the hourglass cursor and the band of the progress bar in the
// graphics window. One port, as the main window serves them all. The shell installs its
// implementation when the main window exists; until then (and in tests) a silent default without
// status bar, info line or input line, or a fake, stands in.
//
// Texts are OEM. Every operation does nothing while its window object does not exist.
enum class TStatusBarField : std::uint8_t { SBLayer = 0, SBMeasure = 1, SBLine = 2 };

// Icon kinds of the info line.
inline constexpr int kInfoIconInfo = 0;
inline constexpr int kInfoIconWarning = 1;
inline constexpr int kInfoIconError = 2;
inline constexpr int kInfoIconBusy = 3;  // the shell's own while a drawing is saved in the background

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
  // Whether the info line exists yet. Its text is written only while it does.
  virtual bool HasInfoLine() = 0;
  // The text of the info line; its icon stays as it is.
  virtual void SetInfoText(std::string_view text) = 0;
  // The icon shown beside the info line's text (kInfoIcon...).
  virtual void SetInfoIcon(int kind) = 0;
  // Resets the command input line's state, then shows the text in it.
  virtual void ShowInputLine(std::string_view text) = 0;
  virtual bool HasInputLine() = 0;
  // The input line's text; its state (edit box, caret) stays as it is.
  virtual void SetInputLineText(std::string_view text) = 0;
  virtual std::string InputLineText() = 0;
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

// What the line editor of the text and number inputs asks of the command input line's edit box:
// whether the input line exists, showing the box (which gives it the keyboard focus), its text,
// its caret (0 before the first character; one beyond the maximum length is clamped there) and
// its maximum length (the box grows with it, up to a width of 32 characters). The shell installs
// its implementation with the main window; until then the silent default has no input line, and
// the editor writes what it shows through TStatusPort::ShowInputLine instead. Texts are OEM.
class TInputLinePort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TInputLinePort() = default;
  virtual bool InputLineExists() = 0;
  virtual void ShowEditBox(bool shown) = 0;
  virtual void SetEditText(std::string_view text) = 0;
  virtual void SetEditCaret(int position) = 0;
  virtual void SetEditMaxLength(int length) = 0;
};

template <>
TInputLinePort& DefaultPort<TInputLinePort>();
inline TInputLinePort& InputLinePort() { return Port<TInputLinePort>(); }

// What the function-key menu (foundation/key_menu.h) asks of its window: to be repainted. The
// window reads the menu state (KeyMenuState), draws the keys marked dirty as the update switch
// allows, and then calls MarkKeyMenuPainted. The shell installs its implementation when the tool
// window exists; until then (and in tests) a silent default or a fake stands in.
class TKeyMenuWindowPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TKeyMenuWindowPort() = default;
  virtual void RepaintKeyMenu() = 0;
};

template <>
TKeyMenuWindowPort& DefaultPort<TKeyMenuWindowPort>();
inline TKeyMenuWindowPort& KeyMenuWindowPort() { return Port<TKeyMenuWindowPort>(); }
// nullptr restores the silent default.
inline void InstallKeyMenuWindowPort(TKeyMenuWindowPort* port) { InstallPort(port); }

// What the foundation asks of the user-interface frame: a modal message box without an owner
// window, as the Windows MessageBox shows it. The texts are ANSI (CP1250), as the string table
// gives them. Until the frame installs its own, the default writes the box to standard error
// and answers kIdOk, so that a failure shown before the window exists is not lost.
// The style bits of a box, with the Windows values.
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbIconError = 0x10;

// The button that closed the box.
inline constexpr int kIdOk = 1;

class TMessageBoxPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TMessageBoxPort() = default;
  virtual int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) = 0;
};

template <>
TMessageBoxPort& DefaultPort<TMessageBoxPort>();
// Writes what the trace holds first.
TMessageBoxPort& MessageBoxPort();
// nullptr restores the default.
inline void InstallMessageBoxPort(TMessageBoxPort* port) { InstallPort(port); }

// What the foundation asks of the application shell: the text console window, which is saved and
// hidden while an outside program runs.
class TShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TShellPort() = default;
  virtual void ShowCrtWindow(bool bringToFront) = 0;
  virtual void HideCrtWindow() = 0;
  virtual void PushCrtScreen() = 0;
  virtual void PopCrtScreen() = 0;
  virtual void SaveCrtState() = 0;
  virtual void RestoreCrtState() = 0;
};

template <>
TShellPort& DefaultPort<TShellPort>();
inline TShellPort& ShellPort() { return Port<TShellPort>(); }
inline void InstallShellPort(TShellPort* port) { InstallPort(port); }

// What the foundation asks of the text console window (80 columns by 25 lines, the second screen
// of a two-screen configuration): resetting it, writing a text at a cell, and scrolling lines up.
// The shell installs its implementation when the window exists; until then (and in tests) a silent
// default or a fake stands in. Texts are OEM.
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
  // The character of the cell at column 1..80, row 1..25 (a value outside lands on the nearest
  // edge cell).
  virtual std::uint8_t GetCrtChar(int column, int row) = 0;
};

template <>
TTextConsolePort& DefaultPort<TTextConsolePort>();
inline TTextConsolePort& TextConsolePort() { return Port<TTextConsolePort>(); }
// nullptr restores the silent default.
inline void InstallTextConsolePort(TTextConsolePort* port) { InstallPort(port); }

}  // namespace kv
