// The defaults of the foundation's ports (silent, but for message boxes) and their installation.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/core/trace.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/database.h"
#include "foundation/ports/display.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// The info line and the key wait of the prompt lines, which reach the main window through its own
// ports once it exists.
class TPromptLinesEngine final : public TEnginePort {
 public:
  void ShowInfoMessage(std::int16_t message) override { kv::ShowInfoMessage(message); }
  void ShowMessageAndWaitKey(bool flag) override { (void)kv::ShowMessageAndWaitKey(flag); }
};

class TNoDisplay final : public TDisplayPort {
 public:
  void DevicePutBits(int, int, int, const std::uint8_t*, int) override {}
  void DeviceGetBits(int, int, int, std::uint8_t* buffer, int count) override {
    if (count > 0) std::memset(buffer, 0, static_cast<std::size_t>(count));
  }
};

class TNoConsole final : public TShellPort {
 public:
  void ShowCrtWindow(bool) override {}
  void HideCrtWindow() override {}
  void PushCrtScreen() override {}
  void PopCrtScreen() override {}
  void SaveCrtState() override {}
  void RestoreCrtState() override {}
};

// The path table itself, and the home directory it rests on.
class TDefaultPaths final : public TPathPort {
 public:
  std::string PathSlot(int slot) override {
    std::string folder = GetPath(slot);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
    return folder;
  }
  std::string HomeFolder() override { return HomeDirectory(); }
};

// Before the window exists a box has nowhere to go but standard error.
class TStandardErrorBoxes final : public TMessageBoxPort {
 public:
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned) override {
    const std::string line = platform::AnsiToUtf8(caption) + ": " + platform::AnsiToUtf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
    return kIdOk;
  }
};

// No main window: no status outputs.
class TNoStatus final : public TStatusPort {
 public:
  bool HasStatusBar() override { return false; }
  void SetStatusBarField(TStatusBarField, std::string_view) override {}
  void SetGaugePercent(int) override {}
  void SetGaugeBackground(std::uint8_t, std::uint8_t, std::uint8_t) override {}
  bool HasInfoLine() override { return false; }
  void SetInfoText(std::string_view) override {}
  void SetInfoIcon(int) override {}
  void ShowInputLine(std::string_view) override {}
  bool HasInputLine() override { return false; }
  void SetInputLineText(std::string_view) override {}
  std::string InputLineText() override { return {}; }
  void ShowMenuName(std::string_view) override {}
  void ShowHourglass() override {}
  void RestoreCursor() override {}
  void FillProgressBand(int, int, int, int, int) override {}
};

TPromptLinesEngine promptLinesEngine;
TNoDisplay noDisplay;
TNoConsole noConsole;
TDefaultPaths defaultPaths;
TStandardErrorBoxes standardErrorBoxes;
TNoStatus noStatus;

// No event gate: nothing was typed, and no key will come.
class TNoBreak final : public TBreakPort {
 public:
  int CheckBreak() override { return kBreakNone; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
};

TNoBreak noBreak;

}  // namespace

std::string TPathPort::HomeFolder() {
  std::string folder;
  std::string oem;
  if (!platform::CurrentFolder(folder) || !SystemNameToOem(folder, oem)) return {};
  if (oem.empty() || oem.back() != '/') oem += '/';
  return oem;
}

template <>
TEnginePort& DefaultPort<TEnginePort>() {
  return promptLinesEngine;
}
template <>
TDisplayPort& DefaultPort<TDisplayPort>() {
  return noDisplay;
}
template <>
TShellPort& DefaultPort<TShellPort>() {
  return noConsole;
}
template <>
TPathPort& DefaultPort<TPathPort>() {
  return defaultPaths;
}
TMessageBoxPort& MessageBoxPort() {
  // Whatever was traced before the box is on disk while it waits: the box may be the last thing
  // the program shows before it is ended.
  FlushTrace();
  return Port<TMessageBoxPort>();
}
template <>
TMessageBoxPort& DefaultPort<TMessageBoxPort>() {
  return standardErrorBoxes;
}
template <>
TStatusPort& DefaultPort<TStatusPort>() {
  return noStatus;
}

// No main window, so no input line whose edit box could take the text.
namespace {

class TNoInputLine final : public TInputLinePort {
 public:
  bool InputLineExists() override { return false; }
  void ShowEditBox(bool) override {}
  void SetEditText(std::string_view) override {}
  void SetEditCaret(int) override {}
  void SetEditMaxLength(int) override {}
};

TNoInputLine noInputLine;

}  // namespace

template <>
TInputLinePort& DefaultPort<TInputLinePort>() {
  return noInputLine;
}

template <>
TBreakPort& DefaultPort<TBreakPort>() {
  return noBreak;
}

// No tool window yet: the function-key menu is not repainted.
namespace {

class TNoKeyMenuWindow final : public TKeyMenuWindowPort {
 public:
  void RepaintKeyMenu() override {}
};

TNoKeyMenuWindow noKeyMenuWindow;

}  // namespace

template <>
TKeyMenuWindowPort& DefaultPort<TKeyMenuWindowPort>() {
  return noKeyMenuWindow;
}

// No text console window, and no drawing for the work journal: nothing to write, no short name,
// every counter 0.
namespace {

class TNoTextConsole final : public TTextConsolePort {
 public:
  void ResetCrtScreen(int) override {}
  void WriteCrtText(int, int, std::string_view) override {}
  void ScrollCrtRegion(int, int) override {}
  // Until the console exists its screen is blank.
  std::uint8_t GetCrtChar(int, int) override { return ' '; }
};

class TNoJournalDrawing final : public TJournalDrawingPort {
 public:
  std::string DrawingShortName() override { return {}; }
  std::int32_t EditingMinutes() override { return 0; }
  std::int32_t TimeCounter(TDrawingTimeCounter) override { return 0; }
  void AddToTimeCounter(TDrawingTimeCounter, std::int32_t) override {}
};

TNoTextConsole noTextConsole;
TNoJournalDrawing noJournalDrawing;

}  // namespace

template <>
TTextConsolePort& DefaultPort<TTextConsolePort>() {
  return noTextConsole;
}
template <>
TJournalDrawingPort& DefaultPort<TJournalDrawingPort>() {
  return noJournalDrawing;
}

void ListFoundationPorts(TPortList& list) {
  ListPort<TBreakPort>(list, "TBreakPort", "foundation");
  ListPort<TDisplayPort>(list, "TDisplayPort", "foundation");
  ListPort<TEnginePort>(list, "TEnginePort", "foundation");
  ListPort<TInputLinePort>(list, "TInputLinePort", "foundation");
  ListPort<TJournalDrawingPort>(list, "TJournalDrawingPort", "foundation");
  ListPort<TKeyMenuWindowPort>(list, "TKeyMenuWindowPort", "foundation");
  ListPort<TMessageBoxPort>(list, "TMessageBoxPort", "foundation");
  ListPort<TPathPort>(list, "TPathPort", "foundation");
  ListPort<TShellPort>(list, "TShellPort", "foundation");
  ListPort<TStatusPort>(list, "TStatusPort", "foundation");
  ListPort<TTextConsolePort>(list, "TTextConsolePort", "foundation");
}

}  // namespace kv
