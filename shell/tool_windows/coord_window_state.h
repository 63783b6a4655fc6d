#pragma once
// The coordinate window's side of the cursor readout: where the cursor is relative to the
// reference point (X, Y, the direction W and the distance D), the coordinate system's name and the
// working base and height, filled on every cursor move; while a point is read through the
// coordinate input (mode 1043) the rows show that input's cartesian, cylindrical or spherical
// values instead. The state keeps the texts and places the twenty controls of the window in its
// two layouts; the window (shell/tool_windows/coord_window_qt.h) shows them.
//
// The readout routines below do nothing while no state is bound (BindCoordState), as the window
// may not exist. Texts are OEM.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/drawing/view_state.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"
#include "shell/tool_windows/tool_bar_state.h"

namespace kv {

inline constexpr std::int16_t kCoordinateInputMode = 1043;

// Child order of the window: bevels (coordinate-system row, then the six value rows), the six row
// names, the coordinate-system name, the six values.
inline constexpr int kCoordControlCount = 20;
inline constexpr int kCoordRows = 6;
inline constexpr int kCoordFirstBevel = 0;
inline constexpr int kCoordFirstName = 7;
inline constexpr int kCoordSysLabel = 13;
inline constexpr int kCoordFirstValue = 14;

// Rows of the values.
enum TCoordRow : int { kCoordRowX = 0, kCoordRowY, kCoordRowW, kCoordRowD, kCoordRowZBase, kCoordRowZHeight };

// Label sets: the three input kinds of mode 1043, and the cursor readout (any other number).
inline constexpr int kCoordLabelsCartesian = 0;
inline constexpr int kCoordLabelsCylindrical = 1;
inline constexpr int kCoordLabelsSpherical = 2;
inline constexpr int kCoordLabelsCursor = 3;

// The names of the first four rows and whether the distance row (name and value) shows.
struct TCoordLabelLook {
  std::array<std::string_view, 4> names;
  bool distanceShown = true;
};
TCoordLabelLook CoordLabelSet(int set);
// The constant names of the two height rows.
inline constexpr std::string_view kCoordZBaseName = "Z-B";
inline constexpr std::string_view kCoordZHeightName = "Z-V";

// The numbers the layouts are built from: row height r and column width w of the vertical strip,
// the strip height s of the horizontal one, the text widths of 2, 3 and 10 letters "M" and the
// text height of "M".
struct TCoordMetrics {
  int rowHeight = 0;
  int columnWidth = 0;
  int stripHeight = 24;
  int width2 = 0;
  int width3 = 0;
  int width10 = 0;
  int textHeight = 0;
};
struct TCoordLayouts {
  TLayoutTable vertical;
  TLayoutTable horizontal;
};
TCoordLayouts BuildCoordLayouts(const TCoordMetrics& metrics);

// What the state asks of its window beyond placing the children.
class TCoordView : public TToolWindowView {
 public:
  virtual void ShowValue(int row, std::string_view oem) = 0;
  virtual void ShowCoordSys(std::string_view oem) = 0;
  virtual void ShowRowName(int row, std::string_view oem) = 0;
  virtual void ShowDistanceRow(bool shown) = 0;
};

class TCoordState final : public TCustomToolBarState {
 public:
  explicit TCoordState(const TCoordMetrics& metrics);

  void SetToolWindow(TToolWindowView* window) override {
    view_ = dynamic_cast<TCoordView*>(window);
    TCustomToolBarState::SetToolWindow(window);
  }
  const TCoordLayouts& Layouts() const { return layouts_; }

  // A text that differs from the stored one is stored and shown.
  void SetValue(int row, std::string_view oem);
  void SetX(std::string_view oem) { SetValue(kCoordRowX, oem); }
  void SetY(std::string_view oem) { SetValue(kCoordRowY, oem); }
  void SetW(std::string_view oem) { SetValue(kCoordRowW, oem); }
  void SetD(std::string_view oem) { SetValue(kCoordRowD, oem); }
  void SetZBase(std::string_view oem) { SetValue(kCoordRowZBase, oem); }
  void SetZHeight(std::string_view oem) { SetValue(kCoordRowZHeight, oem); }
  void SetCoordSysText(std::string_view oem);
  // Turning the input display off brings the cursor labels back.
  void SetInputDisplay(bool on);
  // Only while the input display is on.
  void SetLabelSet(int set);

  const std::string& Value(int row) const;
  const std::string& CoordSysText() const { return coordSys_; }
  bool InputDisplay() const { return inputDisplay_; }
  int LabelSet() const { return labelSet_; }

  // Every text again into the window (once it exists).
  void ShowAll();

 protected:
  void ArrangeVertical() override { ArrangeFromTable(layouts_.vertical); }
  void ArrangeHorizontal() override { ArrangeFromTable(layouts_.horizontal); }
  TClientSize GetVerticalSize() const override {
    return {layouts_.vertical.client.width, layouts_.vertical.client.height};
  }
  TClientSize GetHorizontalSize() const override {
    return {layouts_.horizontal.client.width, layouts_.horizontal.client.height};
  }

 private:
  void ApplyLabelSet(int set);

  TCoordLayouts layouts_;
  TCoordView* view_ = nullptr;
  // As the window's labels start.
  std::array<std::string, kCoordRows> values_{"0.0", "0.0", "0.0", "0.0", "0.0", "0.0"};
  std::string coordSys_;
  bool inputDisplay_ = false;
  int labelSet_ = kCoordLabelsCursor;
};

// ---- The readout ---------------------------------------------------------------------------------

// The readout's own records: the coordinate-system names, the user-coordinate frame, the grid-cell
// tracking of the symbol preview, the status line the readout keeps, and the flag that mode 1043
// is reading a point.
inline constexpr int kCoordSystemNames = 4;
inline constexpr int kCoordSystemNameLength = 12;
inline constexpr int kCoordShownNameLength = 9;
inline constexpr int kCoordInputModes = 6;
struct TCoordReadout {
  TCoordState* state = nullptr;
  std::array<std::string, kCoordSystemNames> systemNames;  // up to 12 characters each
  TMat4 userMatrix{};
  bool gridCellTracking = false;
  int lastGridCell = -1;
  std::string statusLine;
  bool inputActive = false;
};
TCoordReadout& CoordReadout();
// The state the routines fill; nullptr unbinds.
void BindCoordState(TCoordState* state);

// Drawing settings and view state the readout reads by offset.
namespace coord_at {
inline constexpr int kRelativeOriginOn = 290;  // byte
inline constexpr int kRelativeOrigin = 292;    // 3 x f32
inline constexpr int kCoordinateTracking = 358;  // i16, above 0 the readout follows the cursor
inline constexpr int kSignFlag = 760;          // byte, negative values show "-"
inline constexpr int kHeightsDisplay = 779;    // byte, the working heights go to the info line
inline constexpr int kUserCoordinates = 944;   // byte, the user-coordinate frame applies
// The view state's: the coordinate-input mode (0..5) and the echo flag of mode 1043.
inline constexpr int kInputMode = view_at::kCoordinateInputMode;
inline constexpr int kInputEcho = view_at::kCoordinateInputEcho;
}  // namespace coord_at

// The coordinate-input mode of the view state; a stored value outside 0..5 reads as 0.
int CoordinateInputMode();
void SetCoordinateInputMode(int mode);
// The reference point of the readout: the relative origin while it is on, else the last point.
TVec3 CoordReferencePoint();
// Name k (the settings' system number limited to 0..3), its first 9 characters.
std::string CoordSystemName();
// The name of coordinate-input mode n (message 5660 + n), its first 9 characters.
std::string CoordInputModeName(int mode);

// The cursor's texts as the cursor display computes them.
struct TCursorReadout {
  std::string x, y, w, d;
};
TCursorReadout ComputeCursorReadout(const TVec3& cursor);

// On every cursor move: the grid cell while it is tracked, else the input or the cursor display.
void ShowCursorCoordinates();
// The rows of mode 1043's current input kind at the cursor.
void ShowInputCoordinates();
// The working base and height, and their info line.
void ShowCoordinateStatus();

// The ports the readout serves while its window exists: the working heights of the layers and
// files, and the readout on cursor moves. Install returns nothing; Uninstall puts the defaults back.
void InstallCoordPorts();
void UninstallCoordPorts();

}  // namespace kv
