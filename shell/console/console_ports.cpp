#include "shell/console/console_ports.h"

#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "shell/console/crt_screen.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace {

// The console's cursor home, which ResetCrtScreen's kind 3 asks for.
constexpr int kCrtCursorHome = 3;

class TConsoleText final : public TTextConsolePort {
 public:
  void ResetCrtScreen(int kind) override {
    if (kind == kCrtCursorHome) {
      CrtGotoXY(1, 1);
      return;
    }
    if (kind != kCrtClearScreen && kind != kCrtJournalScreen) return;
    SetCrtColorScheme(kCrtSchemeNormal);
    ClearCrtScreen();
    CrtGotoXY(1, 1);
    // The journal echoes its records here when a second screen is configured: it shows.
    if (kind == kCrtJournalScreen && Sys().monitors != 1) ShowCrtWindow(false);
  }
  void WriteCrtText(int column, int row, std::string_view text) override { kv::WriteCrtText(column, row, text); }
  // The rows below the top one move up by one, and the bottom row is blank in the current colours.
  void ScrollCrtRegion(int top, int bottom) override {
    MoveCrtRect(1, top + 1, kCrtColumns, bottom, 0, -1);
    FillCrtRect(1, bottom, kCrtColumns, bottom, ' ');
  }
  std::uint8_t GetCrtChar(int column, int row) override { return kv::GetCrtChar(column, row); }
};

// What SaveCrtState keeps for RestoreCrtState.
struct TSavedCrtState {
  TCrtColorInfo colors;
  std::int16_t cursorX = 0;
  std::int16_t cursorY = 0;
  std::uint8_t cursorShape = 0;
  bool visible = false;
};

class TConsoleShell final : public TShellPort {
 public:
  // Without the banner, and raised when asked.
  void ShowCrtWindow(bool bringToFront) override {
    if (bringToFront) {
      RaiseCrtWindow();
    } else {
      kv::ShowCrtWindow(false);
    }
  }
  void HideCrtWindow() override { kv::HideCrtWindow(); }
  void PushCrtScreen() override { kv::PushCrtScreen(); }
  void PopCrtScreen() override { kv::PopCrtScreen(); }
  void SaveCrtState() override {
    const TSystemVariables& s = Sys();
    saved_.push_back({{s.crtTextColor, s.crtBackColor, s.crtIntensity},
                      s.crtCursorX,
                      s.crtCursorY,
                      Crt().CursorShape(),
                      CrtWindowState().visible});
  }
  // Without a save nothing is restored.
  void RestoreCrtState() override {
    if (saved_.empty()) return;
    const TSavedCrtState state = saved_.back();
    saved_.pop_back();
    SetCrtTextColor(state.colors.textColor);
    SetCrtBackColor(state.colors.backColor);
    SetCrtIntensity(state.colors.intensity);
    CrtGotoXY(state.cursorX, state.cursorY);
    Crt().SetCursorShape(state.cursorShape);
    if (state.visible != CrtWindowState().visible) {
      if (state.visible) {
        kv::ShowCrtWindow(false);
      } else {
        kv::HideCrtWindow();
      }
    }
  }

 private:
  std::vector<TSavedCrtState> saved_;
};

struct TConsolePorts {
  TConsoleText text;
  TConsoleShell shell;
};

}  // namespace

void InstallConsolePorts() {
  TConsolePorts& ports = Ctx().State<TConsolePorts>();
  InstallTextConsolePort(&ports.text);
  InstallShellPort(&ports.shell);
}

void RemoveConsolePorts() {
  InstallTextConsolePort(nullptr);
  InstallShellPort(nullptr);
}

}  // namespace kv
