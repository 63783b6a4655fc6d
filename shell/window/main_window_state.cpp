/*
 * Reads and writes the main window's settings through INI objects that the caller supplies, and
 * turns the raw values into ones the window can use. Small helpers convert between INI text and
 * numbers or flags, and the load and save functions are built on them, so unreadable numbers end
 * as defaults, not errors. Window rectangles are loaded as stored, and fitting them to the
 * monitors is a separate step. The device configuration is repaired as text first and as INI keys
 * second, and goes to disk only if it differs. The remaining functions pick warning texts and
 * answer questions about the running session.
 */
#include "shell/window/main_window_state.h"

#include <algorithm>
#include <charconv>

#include "foundation/core/context.h"
#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"
#include "foundation/core/system_variables.h"
#include "shell/startup/engine_startup.h"

namespace kv {

namespace {

// The zoom command's function-key menu: while it is up, no file may change under it.
constexpr std::int16_t kZoomMenuNumber = 511;

// The whole text must be a number: "12" gives 12, while "12px", " 12", "+12", an empty text or a
// value too large for int gives the fallback.
int IniInt(const platform::TIniFile& ini, std::string_view section, std::string_view key, int fallback) {
  const std::string text = ini.ReadString(section, key, "");
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// As the INI files of the program always held them: "0" is false, any other text true.
bool IniBool(const platform::TIniFile& ini, std::string_view section, std::string_view key, bool fallback) {
  // An empty value counts like a missing key and gives the fallback. The test is on the exact
  // text, so "00" and "false" both read as true.
  const std::string text = ini.ReadString(section, key, "");
  return text.empty() ? fallback : text != "0";
}

void WriteIniInt(platform::TIniFile& ini, std::string_view section, std::string_view key, int value) {
  ini.WriteString(section, key, std::to_string(value));
}

void WriteIniBool(platform::TIniFile& ini, std::string_view section, std::string_view key, bool value) {
  ini.WriteString(section, key, value ? "1" : "0");
}

// Only the end of the line is trimmed: "[ROOT] \r\n" matches "[ROOT]", but an indented or
// lower-case header does not.
bool SameLine(std::string_view line, std::string_view wanted) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return line == wanted;
}

}  // namespace

TMainWindowOptions LoadMainWindowOptions(const platform::TIniFile& ini) {
  // A default-constructed object supplies the fallbacks, so the member initialisers in the header
  // are the one place to change a default.
  const TMainWindowOptions d;
  const std::string_view s = kMainWindowSection;
  TMainWindowOptions o;
  o.hintPause = IniInt(ini, s, "HintPause", d.hintPause);
  o.showHint = IniBool(ini, s, "ShowHint", d.showHint);
  o.hintHidePause = IniInt(ini, s, "HintHidePause", d.hintHidePause);
  o.showRefPoint = IniBool(ini, s, "ShowRefPoint", d.showRefPoint);
  o.virtualIntersections = IniBool(ini, s, "VirtuelleSchnittPunkte", d.virtualIntersections);
  o.showSnapType = IniBool(ini, s, "FangTypAnzeigen", d.showSnapType);
  o.snapMarkSize = IniInt(ini, s, "FangMarkSize", d.snapMarkSize);
  return o;
}

void SaveMainWindowOptions(platform::TIniFile& ini, const TMainWindowOptions& o) {
  const std::string_view s = kMainWindowSection;
  WriteIniInt(ini, s, "HintPause", o.hintPause);
  WriteIniBool(ini, s, "ShowHint", o.showHint);
  WriteIniBool(ini, s, "ShowRefPoint", o.showRefPoint);
  WriteIniBool(ini, s, "VirtuelleSchnittPunkte", o.virtualIntersections);
  WriteIniBool(ini, s, "FangTypAnzeigen", o.showSnapType);
  WriteIniInt(ini, s, "FangMarkSize", o.snapMarkSize);
}

// Sizes and positions are not checked here; PlaceOnScreens deals with an empty or off-screen
// rectangle.
TWindowPlacement LoadWindowPlacement(const platform::TIniFile& ini, std::string_view section,
                                     const TScreenRect& screen) {
  TWindowPlacement p;
  p.rect.left = IniInt(ini, section, "Left", 0);
  p.rect.top = IniInt(ini, section, "Top", 0);
  p.rect.width = IniInt(ini, section, "Width", screen.width);
  p.rect.height = IniInt(ini, section, "Height", screen.height);
  p.maximized = IniBool(ini, section, "Maximized", false);
  return p;
}

void SaveWindowPlacement(platform::TIniFile& ini, std::string_view section, const TWindowPlacement& p) {
  WriteIniBool(ini, section, "Maximized", p.maximized);
  if (p.maximized) return;
  WriteIniInt(ini, section, "Left", p.rect.left);
  WriteIniInt(ini, section, "Top", p.rect.top);
  WriteIniInt(ini, section, "Width", p.rect.width);
  WriteIniInt(ini, section, "Height", p.rect.height);
}

TScreenRect PlaceOnScreens(const TScreenRect& window, const std::vector<TScreenRect>& screens,
                           const TScreenRect& primary) {
  // The comparisons are strict, so touching edges do not count: a window with left 1920 is not on
  // a screen that spans 0 to 1920. One shared pixel is enough.
  const auto overlaps = [&window](const TScreenRect& s) {
    return window.left < s.left + s.width && s.left < window.left + window.width && window.top < s.top + s.height &&
           s.top < window.top + window.height;
  };
  if (window.width > 0 && window.height > 0 && std::any_of(screens.begin(), screens.end(), overlaps)) return window;
  TScreenRect placed = window;
  // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when the upper
  // bound is below the lower.
  placed.width = std::clamp(window.width, 1, std::max(primary.width, 1));
  placed.height = std::clamp(window.height, 1, std::max(primary.height, 1));
  // Centres the window: 800 wide on a primary screen at 0 and 1920 wide gives left (1920 - 800) /
  // 2 = 560.
  placed.left = primary.left + (primary.width - placed.width) / 2;
  placed.top = primary.top + (primary.height - placed.height) / 2;
  return placed;
}

std::string NormalisedDeviceConfig(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // Each piece includes its newline, so joining the pieces again gives back the same bytes. A
    // last line without a newline runs to the end of the text.
    const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, stop - at));
    at = stop;
  }
  // Lines keep their own ends; the one added takes the file's.
  const std::string_view eol = text.find("\r\n") != std::string_view::npos || text.empty() ? "\r\n" : "\n";
  std::string out;
  if (std::none_of(lines.begin(), lines.end(), [](std::string_view l) { return SameLine(l, "[ROOT]"); })) {
    out.append("[ROOT]").append(eol);
  }
  bool kavrelRemoved = false;
  for (std::string_view line : lines) {
    // Only the header line goes, and the keys below it stay. "[KAVREL]" followed by "DEVICE1=X"
    // thus becomes "[ROOT]" followed by "DEVICE1=X" when the file had no "[ROOT]" line.
    if (!kavrelRemoved && SameLine(line, "[KAVREL]")) {
      kavrelRemoved = true;
      continue;
    }
    out.append(line);
  }
  // Parsing waits until the headers are in order, because the key checks below must see the keys
  // in their final section.
  platform::TIniFile ini = platform::TIniFile::FromBytes(out);
  if (!ini.KeyExists("ROOT", "DEVICE1")) ini.WriteString("ROOT", "DEVICE1", kStandardGraphicsDriver);
  if (!ini.KeyExists("ROOT", "DEVICE2")) ini.WriteString("ROOT", "DEVICE2", kStandardDisplayListDriver);
  return ini.Bytes();
}

bool NormaliseDeviceConfig(const std::string& file) {
  std::string text;
  if (!platform::ReadWholeFile(file, text)) return false;
  const std::string normalised = NormalisedDeviceConfig(text);
  // Equal text is a success without a write.
  return normalised == text || platform::WriteWholeFile(file, normalised);
}

int ReadFontSize(const platform::TIniFile& ini, int formSize) {
  // The limits apply to the fallback as well: a formSize of 20 with no stored value gives 13.
  return std::clamp(IniInt(ini, "GDI", "Groesse", formSize), kMinFontSize, kMaxFontSize);
}

// The text numbers do not follow the order of the codes (1 gives 2003, 3 gives 2002), so they
// cannot be computed by an offset. Codes without a case, such as 5, get the general text 2001.
int MainWarningText(int code) {
  switch (code) {
    case 1: return 2003;
    case 2: return 2004;
    case 3: return 2002;
    case 4: return 2005;
    case 6: return 2006;
    case 7: return 2009;
    case 10: return 2007;
    case kWallModeRefusedWarning: return 2008;
    default: return 2001;
  }
}

void ShowMainWarning(int code) {
  MessageBoxPort().ShowMessageBox(platform::ResourceString(MainWarningText(code)),
                                  platform::ResourceString(kWarningCaptionText),
                                  platform::kMbOk | platform::kMbIconWarning);
}

bool IsModuleActive() { return Sys().vm.loaded != 0 || GetMenuNumber() == kZoomMenuNumber; }

// Callers read and set the pending file through this reference. It lives in the context, and
// nothing here resets it after use.
TPendingFile& PendingFile() { return Ctx().State<TPendingFile>(); }

}  // namespace kv
