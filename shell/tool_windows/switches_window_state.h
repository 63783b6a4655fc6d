#pragma once
// The switches window's state TSwitchesState: nine on/off drawing aids as toggle buttons. Most of
// them are changed by commands of the core, which call UpdateSwitchesBar afterwards; the window
// mirrors them and turns its clicks into the same key codes the keyboard would post. Only the TRV
// switch is flipped here directly, under the same lock the menu's TRV items obey.
//
// The state reaches its widgets only through TSwitchesView and the rest of the main window through
// TSwitchesHost, so that it runs headless; the Qt window (switches_window_qt.h) is one
// implementation. Texts are OEM (CP852).
#include <array>
#include <cstdint>
#include <string_view>

#include "shell/tool_windows/tool_bar_state.h"

namespace kv {

class TEventGate;

// The window's children in their order, which indexes the layout tables.
enum TSwitchChild : int {
  kSwitchTrv = 0,
  kSwitchSnap = 1,
  kSwitchWall = 2,
  kSwitchObjectMode = 3,
  kSwitchGeoPara = 4,
  kSwitchLineSearch = 5,
  kSwitchHatch = 6,
  kSwitchFill = 7,
  kSwitchRecognition = 8,
  kSwitchChildCount = 9,
};

// The message whose number plus the state (0 off, 1 on) is the child's hint; 0 outside.
std::int16_t SwitchIdent(int child);

// The function-key menu in which key 13 leads to the walls or, with TRV on, to the architecture.
inline constexpr std::int16_t kTrvKeyMenu = 14;
inline constexpr int kTrvMenuKey = 13;
// The function-key menu whose key 1 shows the wall switch.
inline constexpr std::int16_t kWallKeyMenu = 34;

// What the layouts are built from: the row height r and column width w of the vertical strip, the
// strip height s of the horizontal one, and the widths of 3 and 4 letters M in the window's font.
struct TSwitchesMetrics {
  int rowHeight = 0;
  int columnWidth = 0;
  int stripHeight = 24;
  int width3 = 0;
  int width4 = 0;
};
TLayoutTable BuildSwitchesVerticalLayout(const TSwitchesMetrics& m);
// The recognition button has a place only while it is shown.
TLayoutTable BuildSwitchesHorizontalLayout(const TSwitchesMetrics& m, bool recognitionVisible);

class TSwitchesView : public TToolWindowView {
 public:
  virtual void ShowHint(int child, std::string_view oem) = 0;
  virtual void ShowDown(int child, bool down) = 0;
  virtual void ShowVisible(int child, bool visible) = 0;
};

// The main window's services a click needs: its message line and whether the input line's edit
// box shows.
class TSwitchesHost {
 public:
  virtual ~TSwitchesHost() = default;
  virtual void ShowInfo(std::int16_t message) = 0;
  virtual void ShowWarning(std::int16_t message) = 0;
  virtual void ShowError(std::int16_t message) = 0;
  virtual bool InputEditShown() = 0;
};

class TSwitchesState final : public TCustomToolBarState {
 public:
  // While it lives, the state is the one UpdateSwitchesBar feeds.
  TSwitchesState(const TSwitchesMetrics& metrics, TEventGate& gate, TSwitchesHost& host);
  ~TSwitchesState() override;

  void SetToolWindow(TToolWindowView* window) override {
    view_ = dynamic_cast<TSwitchesView*>(window);
    TCustomToolBarState::SetToolWindow(window);
  }
  const TLayoutTable& VerticalTable() const { return vertical_; }
  const TLayoutTable& HorizontalTable() const { return horizontal_; }

  // The hints and down states as stored, then the layout in force.
  void Refresh() override;

  // Each stores a changed flag and shows it: the button's down state and its hint.
  void SetTrvState(bool on) { SetSwitch(kSwitchTrv, on); }
  void SetSnapState(bool on) { SetSwitch(kSwitchSnap, on); }
  // Also key 1 of the function-key menu, while that menu shows the wall switch.
  void SetWallState(bool on);
  void SetObjectModeState(bool on) { SetSwitch(kSwitchObjectMode, on); }
  void SetLineSearchState(bool on) { SetSwitch(kSwitchLineSearch, on); }
  void SetHatchState(bool on) { SetSwitch(kSwitchHatch, on); }
  void SetFillState(bool on) { SetSwitch(kSwitchFill, on); }
  void SetGeoParaState(bool on) { SetSwitch(kSwitchGeoPara, on); }
  void SetRecognitionState(bool on) { SetSwitch(kSwitchRecognition, on); }
  // Shows or hides the recognition button; the horizontal strip grows or shrinks by its width.
  void SetRecognitionVisible(bool visible);
  bool State(int child) const { return child >= 0 && child < kSwitchChildCount && states_[static_cast<std::size_t>(child)]; }
  bool RecognitionVisible() const { return recognitionVisible_; }

  // A released button. The Qt window calls it after the button toggled itself; the state puts the
  // button back as it is to be.
  void Click(int child);

  // The switches as the drawing and the current layer hold them.
  void Update();

 protected:
  void ArrangeVertical() override { ArrangeFromTable(vertical_); }
  void ArrangeHorizontal() override { ArrangeFromTable(horizontal_); }
  TClientSize GetVerticalSize() const override { return {vertical_.client.width, vertical_.client.height}; }
  TClientSize GetHorizontalSize() const override { return {horizontal_.client.width, horizontal_.client.height}; }

 private:
  void SetSwitch(int child, bool on);
  void ShowSwitch(int child);
  void ToggleTrv();

  TSwitchesMetrics metrics_;
  TLayoutTable vertical_;
  TLayoutTable horizontal_;
  TEventGate& gate_;
  TSwitchesHost& host_;
  TSwitchesView* view_ = nullptr;
  std::array<bool, kSwitchChildCount> states_{};
  bool recognitionVisible_ = false;
};

// The state UpdateSwitchesBar feeds, nullptr while there is none.
TSwitchesState* SwitchesWindowState();

// After a command changed a drawing aid: the switches shown as the drawing holds them; nothing
// while the window has no state.
void UpdateSwitchesBar();

}  // namespace kv
