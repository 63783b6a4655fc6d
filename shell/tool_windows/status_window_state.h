#pragma once
// The status window's state TState: how full the drawing's store is, the current building-component
// item with its assignment switch, and the current layer, scale, line type and selection set, each
// on a button that opens the matching command. Beside it the status routines that commands call
// after changing one of these values: they format the value and hand it to the state, and do
// nothing while no state exists.
//
// The state reaches its widgets only through TStatusView, so that it runs headless; the Qt window
// (shell/tool_windows/status_window_qt.h) is one implementation. Texts are OEM (CP852).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ports/shell.h"
#include "shell/tool_windows/tool_bar_state.h"

namespace kv {

class TEventGate;
struct TLayerRecord;

struct TStatusColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const TStatusColour&, const TStatusColour&) = default;
};

// The gauge's bar: navy below 90 per cent, purple up to 94, red from 95.
TStatusColour StatusGaugeColour(int percent);

// The window's children in their order, which indexes the layout tables.
enum TStatusChild : int {
  kStatusBevGauge = 0,
  kStatusGaugeUsed = 1,
  kStatusKVBAttrib = 2,
  kStatusImgLayer = 3,
  kStatusSBLayer = 4,
  kStatusImgMeasure = 5,
  kStatusSBMeasure = 6,
  kStatusImgLine = 7,
  kStatusSBLine = 8,
  kStatusImgSet = 9,
  kStatusSBSet = 10,
  kStatusChildCount = 11,
};

// The four value buttons.
enum class TStatusButton : int { layer = 0, scale = 1, lineType = 2, set = 3 };
// The program key code a click on the button posts: 9002 layer, 9004 scale, 9005 line type, 9003 set.
std::int16_t StatusClickCode(TStatusButton button);

// What the layouts are built from: the row height r and column width w of the vertical strip, the
// strip height s of the horizontal one, and the widths of 6, 8 and 16 letters M in the main
// window's font.
struct TStatusMetrics {
  int rowHeight = 0;
  int columnWidth = 0;
  int stripHeight = 24;
  int width6 = 0;
  int width8 = 0;
  int width16 = 0;
};
TLayoutTable BuildStatusVerticalLayout(const TStatusMetrics& m);
TLayoutTable BuildStatusHorizontalLayout(const TStatusMetrics& m);

// The window as the state drives it.
class TStatusView : public TToolWindowView {
 public:
  virtual void ShowButtonText(TStatusButton button, std::string_view oem) = 0;
  // The layer swatch flood-filled with the colour from its pixel (10, 5).
  virtual void FillLayerSwatch(TStatusColour colour) = 0;
  // The gauge's progress and bar colour, repainted at once.
  virtual void ShowGauge(int percent, TStatusColour bar) = 0;
  virtual void ShowGaugeBackground(TStatusColour colour) = 0;
  virtual void ShowAttribCaption(std::string_view oem) = 0;
  virtual void ShowAttribDown(bool down) = 0;
  virtual void ShowAttribHint(std::string_view oem) = 0;
};

class TState final : public TCustomToolBarState {
 public:
  // While it lives, the state is the one the status routines feed.
  explicit TState(const TStatusMetrics& metrics);
  ~TState() override;

  void SetToolWindow(TToolWindowView* window) override {
    view_ = dynamic_cast<TStatusView*>(window);
    TCustomToolBarState::SetToolWindow(window);
  }
  const TStatusMetrics& Metrics() const { return metrics_; }
  const TLayoutTable& VerticalTable() const { return vertical_; }
  const TLayoutTable& HorizontalTable() const { return horizontal_; }

  // Each shows a changed text; the very first one always shows, as the buttons start with their
  // captions ("Fólie", "Měřítko", ...) rather than with the stored values.
  void SetLayerText(std::string_view oem);
  void SetScaleText(std::string_view oem);
  void SetLineTypeText(std::string_view oem);
  // Empty shows "Žádný set".
  void SetSetText(std::string_view oem);
  void SetLayerColour(TStatusColour colour);
  void SetGaugePercent(int percent);
  void SetGaugeBackground(TStatusColour colour);
  // Empty takes the default name.
  void SetAttribName(std::string_view oem);
  void SetAttribState(bool on);
  // The default attribute name and the attribute button's hint from the message file, then the
  // layout in force.
  void Refresh() override;

  // The button's key code into the gate.
  static void Click(TStatusButton button, TEventGate& gate);
  // The view state's assignment switch flipped with its info message, and shown.
  void ClickAttrib();

  const std::string& LayerText() const { return layerText_; }
  const std::string& ScaleText() const { return scaleText_; }
  const std::string& LineTypeText() const { return lineTypeText_; }
  const std::string& SetText() const { return setText_; }
  TStatusColour LayerColour() const { return layerColour_; }
  int GaugePercent() const { return gaugePercent_; }
  bool AttribSwitch() const { return attribSwitch_; }
  const std::string& AttribName() const { return attribName_; }
  const std::string& DefaultAttribName() const { return defaultAttribName_; }
  // What the attribute button's hint says for the switch and name now.
  std::string AttribHint() const;

 protected:
  void ArrangeVertical() override { ArrangeFromTable(vertical_); }
  void ArrangeHorizontal() override { ArrangeFromTable(horizontal_); }
  TClientSize GetVerticalSize() const override { return {vertical_.client.width, vertical_.client.height}; }
  TClientSize GetHorizontalSize() const override { return {horizontal_.client.width, horizontal_.client.height}; }

 private:
  void SetText(TStatusButton button, std::string& stored, bool& shown, std::string_view oem);

  TStatusMetrics metrics_;
  TLayoutTable vertical_;
  TLayoutTable horizontal_;
  TStatusView* view_ = nullptr;
  std::string layerText_;
  std::string scaleText_;
  std::string lineTypeText_;
  std::string setText_;
  bool layerShown_ = false, scaleShown_ = false, lineTypeShown_ = false, setShown_ = false;
  TStatusColour layerColour_{255, 255, 255};
  int gaugePercent_ = 0;
  bool attribSwitch_ = false;
  std::string defaultAttribName_;
  std::string attribName_;
};

// The state the status routines feed, nullptr while there is none.
TState* StatusWindowState();

// ---- Status routines ---------------------------------------------------------------------------

// The first 8 characters of text without leading and trailing blanks.
std::string TrimLabel8(std::string_view text);
// About 8 characters for a scale factor (its absolute value): "1:" and the divisor below 1, the
// factor and ":1" from 1 up, a unit letter for each thousand and further digits while there is room.
std::string FormatScaleText(double factor);

void ShowLayerStatus(const TLayerRecord& layer);
// A layer given by its 8-character name and colour number.
void ShowLayerStatus(std::string_view name, int colour);
void UpdateLayerStatus();
void ShowLineTypeStatus();
void ShowSelectionSetStatus();
// Index 1 or more: that zoom step's label; else the current scale as FormatScaleText gives it.
void ShowScaleStatus(int index);
void UpdateScaleStatus();

// The status-bar part of the status port, served by the state while it exists: fields and gauge go
// to it, everything else to the port below.
class TStatusBarPort final : public TStatusPort {
 public:
  explicit TStatusBarPort(TStatusPort* below) : below_(below) {}
  TStatusPort* Below() const { return below_; }

  bool HasStatusBar() override;
  void SetStatusBarField(TStatusBarField field, std::string_view text) override;
  void SetGaugePercent(int percent) override;
  void SetGaugeBackground(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  bool HasInfoLine() override { return Next().HasInfoLine(); }
  void SetInfoText(std::string_view text) override { Next().SetInfoText(text); }
  void SetInfoIcon(int kind) override { Next().SetInfoIcon(kind); }
  void ShowInputLine(std::string_view text) override { Next().ShowInputLine(text); }
  bool HasInputLine() override { return Next().HasInputLine(); }
  void SetInputLineText(std::string_view text) override { Next().SetInputLineText(text); }
  std::string InputLineText() override { return Next().InputLineText(); }
  void ShowMenuName(std::string_view name) override { Next().ShowMenuName(name); }
  void ShowHourglass() override { Next().ShowHourglass(); }
  void RestoreCursor() override { Next().RestoreCursor(); }
  void FillProgressBand(int window, int x1, int y, int x2, int colour) override {
    Next().FillProgressBand(window, x1, y, x2, colour);
  }

 private:
  TStatusPort& Next() { return below_ ? *below_ : DefaultPort<TStatusPort>(); }
  TStatusPort* below_;
};

// The status window's side of the layer, selection-set ports (kept in the context).
void InstallStatusWindowPorts();

}  // namespace kv
