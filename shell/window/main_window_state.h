#pragma once
// The main window without its widgets: the options it keeps in the INI file, its placement, the
// device configuration it puts in order before the graphics driver is loaded, the font size of
// its tool windows, its warning box, and what it asks before a file command.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace platform {
class TIniFile;
}

// ---- Options -----------------------------------------------------------------------------------

inline constexpr std::string_view kMainWindowSection = "MainWindow";

// The "MainWindow" values that the options dialog edits. The hint hide pause is read but never
// written: a value the user put in the file by hand stays as it is.
struct TMainWindowOptions {
  int hintPause = 500;  // ms
  bool showHint = true;
  int hintHidePause = 2500;  // ms
  bool showRefPoint = false;
  bool virtualIntersections = false;
  bool showSnapType = false;
  int snapMarkSize = 5;
};
TMainWindowOptions LoadMainWindowOptions(const platform::TIniFile& ini);
void SaveMainWindowOptions(platform::TIniFile& ini, const TMainWindowOptions& options);

// ---- Placement ---------------------------------------------------------------------------------

struct TScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TScreenRect&) const = default;
};

struct TWindowPlacement {
  TScreenRect rect;
  bool maximized = false;
};
// Left and top default to 0, the size to the screen's.
TWindowPlacement LoadWindowPlacement(const platform::TIniFile& ini, std::string_view section, const TScreenRect& screen);
// "Maximized" always; the rectangle only while the window is not maximised, so that a maximised
// window comes back to the size it had before.
void SaveWindowPlacement(platform::TIniFile& ini, std::string_view section, const TWindowPlacement& placement);
// A window that shows on none of the screens (a monitor taken away since) moves onto the primary
// one, at most as large as it.
TScreenRect PlaceOnScreens(const TScreenRect& window, const std::vector<TScreenRect>& screens,
                           const TScreenRect& primary);

// ---- Device configuration ----------------------------------------------------------------------

inline constexpr std::string_view kStandardGraphicsDriver = "VEZUR32";
inline constexpr std::string_view kStandardDisplayListDriver = "VUVEZU32";
inline constexpr int kNoGraphicsDriverText = 2023;

// The device configuration as the main window needs it: a "[ROOT]" line first, no "[KAVREL]"
// line, and DEVICE1 and DEVICE2 present (the standard drivers when missing). The file is written
// only when that changed something, as a whole through a temporary file renamed over it: the
// user's file is never rewritten at every start, nor left half written. `file` is a system name.
// False when the file could not be read or written (it is then as it was).
bool NormaliseDeviceConfig(const std::string& file);
// The text the file (in its lines) would have after normalising; the same text when nothing is
// to change.
std::string NormalisedDeviceConfig(std::string_view text);

// ---- Font --------------------------------------------------------------------------------------

inline constexpr int kMinFontSize = 5;
inline constexpr int kMaxFontSize = 13;
// "GDI", "Groesse": the point size of the tool windows' font, kept within 5 to 13; `formSize`
// when the file has none.
int ReadFontSize(const platform::TIniFile& ini, int formSize);

// ---- Warnings and file commands ----------------------------------------------------------------

inline constexpr int kWarningCaptionText = 2000;
inline constexpr int kWallModeRefusedWarning = 20;
// The string-table text of a warning code.
int MainWarningText(int code);
// A box with the warning icon, captioned "Aplikační chyba".
void ShowMainWarning(int code);

// A macro program runs, or the zoom command's menu is up: file commands and the close question
// refuse meanwhile.
bool IsModuleActive();

// What the main window does with a drawing once the current one is closed.
enum class TPendingFileAction : std::uint8_t {
  openFromStartDialog = 0,
  newFromStartDialog = 1,
  openRemembered = 2,
  rememberedSavedAs = 3,
};
struct TPendingFile {
  TPendingFileAction action = TPendingFileAction::openFromStartDialog;
  std::string name;
};
TPendingFile& PendingFile();

}  // namespace kv
