/*
 * Turns the cursor position held in the system variables into row texts and keeps them, with the
 * current label set, for the attached view. A cursor move comes in through the screen-status port
 * to ShowCursorCoordinates, which names a symbol-grid cell, hands over to ShowInputCoordinates, or
 * computes the cursor texts itself. The last two write through the bound TCoordState, whose
 * setters drop unchanged texts before they reach the view. The readout record lives in the
 * context, so a state must be bound before rows can fill. The installed ports remember what they
 * displaced and put it back on removal.
 */
#include "shell/tool_windows/coord_window_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/access/screen_world.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/symbols/symbol_preview.h"
#include "engine/commands/global_commands.h"
#include "engine/ports/point_input.h"
#include "engine/ports/shell.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr std::int16_t kCoordHeightsMessage = Msg(1348);
constexpr std::int16_t kCoordModeNameMessage = Msg(5660);
// Columns of the readout's status line: the name, then X, Y, W and D.
constexpr int kCoordStatusColumn = 14;

// Value returns a reference, so a row out of range needs a string that outlives the call.
const std::string kCoordEmpty;

// A text shorter than n comes back whole.
std::string CoordCut(std::string_view text, std::size_t n) { return std::string(text.substr(0, n)); }

// A length with "-" in front of a negative value when the drawing's sign flag asks for it.
std::string CoordLength(float value, bool withSign) {
  TShortString text;
  AppendSignedLength(text, kShortStringMax, withSign, value);
  return text.Str();
}

std::string CoordAngle(float value) {
  TShortString text;
  AppendAngle(text, kShortStringMax, false, value);
  return text.Str();
}

// Three consecutive 4-byte reals: the relative origin at 292 is read from 292, 296 and 300.
TVec3 CoordSettingsPoint(int at) {
  const TDrawingSettings& settings = DrawingSettings();
  return MakeVec(settings.Real(at), settings.Real(at + 4), settings.Real(at + 8));
}

bool CoordSignFlag() { return DrawingSettings().Flag(coord_at::kSignFlag); }

// The line is replaced only when it differs, as the status it feeds compares too.
void CoordSetStatusLine(std::string line) {
  std::string& status = CoordReadout().statusLine;
  if (status != line) status = std::move(line);
}

// Pads to the next multiple of 14 before each value. A 9-character name gives (9 + 13) / 14 * 14 =
// 14, so X starts at column 14; a 5-character X ends at 19 and Y starts at 28. Rounding goes up,
// so resize never cuts text, and a long value pushes the following ones a whole column on.
std::string CoordStatusLine(std::string_view name, const TCursorReadout& r) {
  std::string line(name);
  for (const std::string* value : {&r.x, &r.y, &r.w, &r.d}) {
    line.resize(((line.size() + kCoordStatusColumn - 1) / kCoordStatusColumn) * kCoordStatusColumn, ' ');
    line += *value;
  }
  return line;
}

// The ports the readout serves. The layer shell's hint pause stays the main window's: the calls
// go on to the implementation this one replaced.
class TCoordLayerShell final : public TLayerShellPort {
 public:
  // The qualification is needed: unqualified, the name would find this method and call itself
  // without end.
  void ShowCoordinateStatus() override { kv::ShowCoordinateStatus(); }
  int HintPause() override { return Below().HintPause(); }
  void SetHintPause(int milliseconds) override { Below().SetHintPause(milliseconds); }
  // Set by InstallCoordPorts; while it is null, Below falls back to the default port.
  TLayerShellPort* below = nullptr;

 private:
  TLayerShellPort& Below() { return below ? *below : DefaultPort<TLayerShellPort>(); }
};

class TCoordScreenStatus final : public TScreenStatusPort {
 public:
  bool BirdsEyeShown() override { return Below().BirdsEyeShown(); }
  bool CoordinateDisplayOn() override { return DrawingSettings().Short(coord_at::kCoordinateTracking) > 0; }
  // The cursor position is not passed along; ShowCursorCoordinates takes it from the system
  // variables' echo point.
  void RefreshStatusPanels() override { ShowCursorCoordinates(); }
  TScreenStatusPort* below = nullptr;

 private:
  TScreenStatusPort& Below() { return below ? *below : DefaultPort<TScreenStatusPort>(); }
};

// The port slots point at these objects, so they are kept in the context and not in the window.
// The flag makes a repeated install harmless: without it a port would be recorded as its own
// predecessor, and HintPause would recurse.
struct TCoordPorts {
  TCoordLayerShell layerShell;
  TCoordScreenStatus screenStatus;
  bool installed = false;
};
TCoordPorts& CoordPorts() { return Ctx().State<TCoordPorts>(); }

}  // namespace

// ---- The state -----------------------------------------------------------------------------------

TCoordLabelLook CoordLabelSet(int set) {
  // The input sets still carry a fourth name, though their distance row is hidden, so
  // ApplyLabelSet can write four names whatever the set.
  switch (set) {
    case kCoordLabelsCartesian: return {{"X", "Y", "Z", "D"}, false};
    case kCoordLabelsCylindrical: return {{"D", "W", "Z", "D"}, false};
    case kCoordLabelsSpherical: return {{"D", "LW", "BW", "D"}, false};
    default: return {{"X", "Y", "W", "D"}, true};
  }
}

TCoordLayouts BuildCoordLayouts(const TCoordMetrics& m) {
  TCoordLayouts l;
  const int r = m.rowHeight, w = m.columnWidth, hM = m.textHeight;
  l.vertical.client = {0, 0, w, 7 * r};
  l.vertical.controls.resize(kCoordControlCount);
  // Top of the text in the first value row, centred in it and moved down by one pixel; the halves
  // are integer divisions. Row height 22 and text height 14 give 22 + 11 - 7 + 1 = 27, and every
  // further row adds 22.
  const int c = r + r / 2 - hM / 2 + 1;
  for (int k = 0; k <= kCoordRows; ++k) l.vertical.controls[kCoordFirstBevel + k] = {0, k * r, w, r};
  for (int k = 1; k <= kCoordRows; ++k) {
    l.vertical.controls[kCoordFirstName + k - 1] = {4, c + (k - 1) * r, m.width3, hM};
    // The value box stops 5 pixels short of the right edge: width 120 and width3 33 give 33 + 82 =
    // 115.
    l.vertical.controls[kCoordFirstValue + k - 1] = {m.width3, c + (k - 1) * r, w - m.width3 - 5, hM};
  }
  l.vertical.controls[kCoordSysLabel] = {4, 2, w - 8, hM};

  const int s = m.stripHeight, w10 = m.width10, w2 = m.width2;
  // A strip lower than the text shrinks the labels to leave a pixel or so above and below. Strip
  // 24 with text 14 keeps height 14 at top 12 - 7 = 5; strip 10 gives height 8 at top 5 - 4 = 1.
  const int d = s < hM ? s - 2 : hM;
  const int t = s / 2 - d / 2;
  l.horizontal.client = {0, 0, 7 * w10, s};
  l.horizontal.controls.resize(kCoordControlCount);
  for (int k = 0; k <= kCoordRows; ++k) l.horizontal.controls[kCoordFirstBevel + k] = {k * w10, 0, w10, s};
  for (int k = 1; k <= kCoordRows; ++k) {
    l.horizontal.controls[kCoordFirstName + k - 1] = {k * w10 + 6, t, w2, d};
    // The width is chosen so that the box ends 6 pixels before the column does: (w2 + 4) + (w10 -
    // w2 - 10) = w10 - 6.
    l.horizontal.controls[kCoordFirstValue + k - 1] = {k * w10 + w2 + 4, t, w10 - w2 - 10, d};
  }
  l.horizontal.controls[kCoordSysLabel] = {4, t, w10 - 8, d};
  return l;
}

TCoordState::TCoordState(const TCoordMetrics& metrics) : layouts_(BuildCoordLayouts(metrics)) {}

void TCoordState::SetValue(int row, std::string_view oem) {
  // This runs on every cursor move, so the comparison spares the view needless updates. A row out
  // of range is ignored. Without a view the text is still stored, and ShowAll can deliver it
  // later.
  if (row < 0 || row >= kCoordRows || values_[row] == oem) return;
  values_[row] = std::string(oem);
  if (view_) view_->ShowValue(row, oem);
}

void TCoordState::SetCoordSysText(std::string_view oem) {
  if (coordSys_ == oem) return;
  coordSys_ = std::string(oem);
  if (view_) view_->ShowCoordSys(oem);
}

void TCoordState::SetInputDisplay(bool on) {
  if (on == inputDisplay_) return;
  // Calls ApplyLabelSet directly, so the switch back does not depend on the check in SetLabelSet.
  // Turning the display on changes no labels yet; the caller has to choose a set afterwards.
  if (!on) ApplyLabelSet(kCoordLabelsCursor);
  inputDisplay_ = on;
}

void TCoordState::SetLabelSet(int set) {
  if (!inputDisplay_ || set == labelSet_) return;
  ApplyLabelSet(set);
}

void TCoordState::ApplyLabelSet(int set) {
  // Stored before the view is tested, so a set chosen without a window is shown by a later
  // ShowAll.
  labelSet_ = set;
  if (!view_) return;
  const TCoordLabelLook look = CoordLabelSet(set);
  // Only the first four names vary with the set; ShowAll writes those of the two height rows.
  for (int row = 0; row < 4; ++row) view_->ShowRowName(row, look.names[row]);
  view_->ShowDistanceRow(look.distanceShown);
}

const std::string& TCoordState::Value(int row) const {
  return row >= 0 && row < kCoordRows ? values_[row] : kCoordEmpty;
}

void TCoordState::ShowAll() {
  if (!view_) return;
  // SetLabelSet would return at once here, because the set is equal to the stored one.
  ApplyLabelSet(labelSet_);
  view_->ShowRowName(kCoordRowZBase, kCoordZBaseName);
  view_->ShowRowName(kCoordRowZHeight, kCoordZHeightName);
  for (int row = 0; row < kCoordRows; ++row) view_->ShowValue(row, values_[row]);
  view_->ShowCoordSys(coordSys_);
}

// ---- The readout ---------------------------------------------------------------------------------

TCoordReadout& CoordReadout() {
  struct THolder {
    // Starting from the identity, the user-coordinate flag leaves points unchanged until a frame
    // is stored.
    THolder() { SetIdentity(readout.userMatrix); }
    TCoordReadout readout;
  };
  return Ctx().State<THolder>().readout;
}

void BindCoordState(TCoordState* state) { CoordReadout().state = state; }

int CoordinateInputMode() {
  // Read from the file unchecked it would index the six-entry tables: outside 0..5 it is 0.
  const int mode = ViewState().Short(coord_at::kInputMode);
  return mode >= 0 && mode < kCoordInputModes ? mode : 0;
}

void SetCoordinateInputMode(int mode) {
  // The range is tested before the cast: 65539 is stored as 0, whereas casting first would have
  // turned it into 3.
  ViewState().SetShort(coord_at::kInputMode, static_cast<std::int16_t>(mode >= 0 && mode < kCoordInputModes ? mode : 0));
}

TVec3 CoordReferencePoint() {
  if (DrawingSettings().Flag(coord_at::kRelativeOriginOn)) return CoordSettingsPoint(coord_at::kRelativeOrigin);
  const TSystemVariables& sys = Sys();
  return MakeVec(sys.basePoint[0], sys.basePoint[1], sys.basePoint[2]);
}

std::string CoordSystemName() {
  // Limits the stored number to the table: 9 reads name 3 and -4 reads name 0.
  const int k = std::clamp<int>(DrawingSettings().CoordinateSystem(), 0, kCoordSystemNames - 1);
  return CoordCut(CoordCut(CoordReadout().systemNames[k], kCoordSystemNameLength), kCoordShownNameLength);
}

std::string CoordInputModeName(int mode) {
  if (mode < 0 || mode >= kCoordInputModes) mode = 0;
  return CoordCut(MessageText(kCoordModeNameMessage + mode), kCoordShownNameLength);
}

TCursorReadout ComputeCursorReadout(const TVec3& cursorPoint) {
  TVec3 reference = CoordReferencePoint();
  TVec3 cursor = cursorPoint;
  if (DrawingSettings().Flag(coord_at::kUserCoordinates)) {
    const TMat4& m = CoordReadout().userMatrix;
    // Both points go through the frame before they are subtracted, so its shift cancels out while
    // its scale and rotation stay. With a scale of 2, a cursor at 13 and a reference at 10 differ
    // by 6.
    reference = TransformPoint(reference, m);
    cursor = TransformPoint(cursor, m);
  }
  // Height plays no part: the direction and the distance are those of the plan, so differences of
  // 30 and 40 give 50.
  const float dx = cursor.x - reference.x, dy = cursor.y - reference.y;
  const bool sign = CoordSignFlag();
  TCursorReadout r;
  r.x = CoordLength(dx, sign);
  r.y = CoordLength(dy, sign);
  TShortString w;
  FormatAngle(w, false, true, AngleOfVector(dx, dy));
  r.w = w.Str();
  TShortString d;
  FormatCurrentLength(d, static_cast<float>(std::hypot(double(dx), double(dy))));
  r.d = d.Str();
  return r;
}

// Leaves the D row's text alone, since each label set used here hides that row; the next cursor
// display fills it again.
void ShowInputCoordinates() {
  TCoordState* state = CoordReadout().state;
  if (!state) return;
  const int mode = CoordinateInputMode();
  const std::string name = CoordInputModeName(mode);
  state->SetCoordSysText(name);
  const TSystemVariables& sys = Sys();
  // The height comes from the working base and not from the echo point's third coordinate.
  const TVec3 p = MakeVec(sys.echoPoint[0], sys.echoPoint[1], DrawingSettings().DefaultBase());
  const TVec3 reference = CoordReferencePoint();
  TVec3 v = MakeVec(p.x - reference.x, p.y - reference.y, p.z - reference.z);
  if (IsProjectedView(ViewState().ViewKind())) {
    // The difference of the images: a direction, which the view's shift does not move.
    TViewMatrices matrices;
    ViewDisplayPort().GetViewMatrices(matrices);
    const TVec3 a = TransformPoint(p, matrices.effective), b = TransformPoint(reference, matrices.effective);
    v = MakeVec(a.x - b.x, a.y - b.y, a.z - b.z);
  }
  const bool sign = CoordSignFlag();
  // Modes go in pairs to a kind: 0 and 1 cartesian, 2 and 3 cylindrical, 4 and 5 spherical.
  // CoordinateInputMode has already limited the number to 0..5, so the last branch sees only 4 and
  // 5. The label sets take effect only if the caller has turned the input display on.
  if (mode <= 1) {
    state->SetLabelSet(kCoordLabelsCartesian);
    state->SetX(CoordLength(v.x, sign));
    state->SetY(CoordLength(v.y, sign));
    state->SetW(CoordLength(v.z, sign));
  } else if (mode <= 3) {
    state->SetLabelSet(kCoordLabelsCylindrical);
    float r = 0, a = 0, z = 0;
    XYZToCylindrical(v.x, v.y, v.z, r, a, z);
    state->SetX(CoordLength(r, sign));
    state->SetY(CoordAngle(a));
    state->SetW(CoordLength(z, sign));
  } else {
    state->SetLabelSet(kCoordLabelsSpherical);
    float r = 0, azimuth = 0, elevation = 0;
    XYZToSpherical(v.x, v.y, v.z, r, azimuth, elevation);
    state->SetX(CoordLength(r, sign));
    state->SetY(CoordAngle(azimuth));
    state->SetW(CoordAngle(elevation));
  }
  // Unlike the cursor display, this puts the mode name alone in the status line, without the
  // values.
  CoordSetStatusLine(name);
}

void ShowCursorCoordinates() {
  if (!GlobalCommandValues().coordinateDisplay) return;
  TCoordReadout& readout = CoordReadout();
  const TSystemVariables& sys = Sys();
  const TVec3 cursor = MakeVec(sys.echoPoint[0], sys.echoPoint[1], sys.echoPoint[2]);
  // Over the symbol grid the status line names the cell's symbol, once a cell.
  std::string label;
  // A cell of 0 or more ends the move here whether or not it is a new one, so the window's rows
  // stay as they are over the grid.
  if (const int cell = SymbolGridPort().SymbolLabelAt(cursor, label); cell >= 0) {
    if (cell != readout.lastGridCell) {
      ShowStatusText(kStatusInfo, label);
      readout.lastGridCell = cell;
    }
    return;
  }
  if (readout.gridCellTracking) {
    const int cell = PointToGridCell(cursor);
    if (cell != readout.lastGridCell) {
      // The line has to stay a named local, because the view trimmed below points into it.
      const TShortString line = GetSymbolListLine(cell);
      std::string_view name = line.View();
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      ShowStatusText(kStatusInfo, name);
      readout.lastGridCell = cell;
    }
    return;
  }
  TCoordState* state = readout.state;
  // Tested after the grid branches, so cell names reach the status line even when no window is
  // bound.
  if (!state) return;
  if (readout.inputActive) {
    // Must come before ShowInputCoordinates, whose SetLabelSet calls are refused while the input
    // display is off.
    state->SetInputDisplay(true);
    ShowInputCoordinates();
    return;
  }
  // Restores the cursor labels before the values change; when the display is already off it does
  // nothing.
  state->SetInputDisplay(false);
  const TCursorReadout r = ComputeCursorReadout(cursor);
  state->SetX(r.x);
  state->SetY(r.y);
  state->SetW(r.w);
  state->SetD(r.d);
  const std::string name = CoordSystemName();
  state->SetCoordSysText(name);
  CoordSetStatusLine(CoordStatusLine(name, r));
}

void ShowCoordinateStatus() {
  const TDrawingSettings& settings = DrawingSettings();
  if (!settings.Flag(coord_at::kHeightsDisplay)) {
    // An empty text clears the info line; the height rows keep their last values.
    ShowInfoText("");
    return;
  }
  // Passes true instead of the drawing's sign flag, so a negative base or height shows its minus
  // whatever that flag says.
  const std::string base = CoordLength(settings.DefaultBase(), true);
  const std::string height = CoordLength(settings.DefaultHeight(), true);
  // Without a window the rows are skipped, but the line below is still shown.
  if (TCoordState* state = CoordReadout().state) {
    state->SetZBase(base);
    state->SetZHeight(height);
  }
  ShowStatusText(kStatusError, MessageText(kCoordHeightsMessage) + " " + base + " / " + height);
}

void InstallCoordPorts() {
  TCoordPorts& ports = CoordPorts();
  if (ports.installed) return;
  // The displaced port is kept so that calls this one does not serve can go on to it and
  // uninstalling can restore it.
  ports.layerShell.below = InstallPort<TLayerShellPort>(&ports.layerShell);
  ports.screenStatus.below = InstallPort<TScreenStatusPort>(&ports.screenStatus);
  ports.installed = true;
}

void UninstallCoordPorts() {
  TCoordPorts& ports = CoordPorts();
  if (!ports.installed) return;
  // Only while still in force: whoever replaced them since owns the slot now.
  if (&LayerShellPort() == &ports.layerShell) InstallPort<TLayerShellPort>(ports.layerShell.below);
  // Each slot is tested on its own, as one port may have been replaced since while the other is
  // still in force.
  if (&ScreenStatusPort() == &ports.screenStatus) InstallPort<TScreenStatusPort>(ports.screenStatus.below);
  ports.installed = false;
}

}  // namespace kv
