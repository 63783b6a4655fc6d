/*
 * Asks for one point while a dimension preview follows the cursor. An Enter function copies the
 * caller's geometry into the shared DimensionEchoData, then AskPoint sets an echo kind and
 * requests the point; the drawer registered for that kind draws the preview in XOR mode. The
 * matching Step passes the point or key to the caller's block and ends the mode. The text position
 * mode may also alter drawing settings for the preview, so Step and Cancel both put the saved
 * values back. The chain band starts from the system base point instead of the shared data.
 */
#include "annotation/dimensions/dimension_inputs.h"

#include <cmath>
#include <type_traits>

#include "annotation/dimensions/linear_dimensions.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/ports/display.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace dimension_inputs {

constexpr std::uint8_t kResultPoint = 0;
constexpr std::uint8_t kResultOther = 1;
constexpr std::uint8_t kResultKey = 2;

TDrawingSettings& Settings() { return DrawingSettings(); }

// In XOR mode a second call with the same ends removes the line, and two coincident lines cancel
// each other.
void Line(const TVec3& a, const TVec3& b) {
  EchoDrawPort().DrawWorldLine(CurrentEntityStyle().color, kXorMode, a.x, a.y, b.x, b.y);
}

// The angle is in radians and a negative distance goes the opposite way; z is kept.
TVec3 Along(const TVec3& p, double angle, double distance) {
  return MakeVec(static_cast<float>(p.x + distance * std::cos(angle)), static_cast<float>(p.y + distance * std::sin(angle)),
                 p.z);
}

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

void SetPoint(float (&to)[3], const TVec3& p) {
  to[0] = p.x;
  to[1] = p.y;
  to[2] = p.z;
}

// How the point input ended, as both modes hand it back.
template <class TBlock>
void Hand(const TPointRequest& input, TBlock& block) {
  // The point is written just for a given point and the key just for a key ending, so the caller
  // must look at resultKind before using either.
  if (input.kind == kPointKeyEnded) {
    block.resultKind = kResultKey;
    block.key = input.key;
  } else if (input.kind == kPointGiven) {
    block.resultKind = kResultPoint;
    SetPoint(block.point, PointOf(input.point));
  } else {
    block.resultKind = kResultOther;
  }
}

std::int16_t AskPoint(TPointRequest& input, std::int16_t echoKind) {
  Sys().echoKind = echoKind;
  std::int16_t result = kModeLeave;
  // Cleared so that an ending left from an earlier request cannot be taken for this one's.
  input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, input, result);
  return result;
}

// ---- Mode 315 -----------------------------------------------------------------------------------

struct TTextPositionInputState {
  std::int32_t state;
  TRubberBandPointRequest* caller;
  float width, angle;
  float savedSize, savedAspect;
  float savedBase[3], savedReference[3];
  TPointRequest input;
};
static_assert(std::is_trivially_destructible_v<TTextPositionInputState>);

// Puts back what Enter saved and sets state to 0, which tells TextPositionCancel that nothing is
// left to restore.
void TextPositionRestore(TTextPositionInputState& s) {
  TDrawingSettings& d = Settings();
  d.SetReal(settings_at::kDimTextSize, s.savedSize);
  d.SetReal(settings_at::kDimTextAspect, s.savedAspect);
  TSystemVariables& sys = Sys();
  for (int i = 0; i < 3; ++i) {
    sys.basePoint[i] = s.savedBase[i];
    sys.referencePoint[i] = s.savedReference[i];
  }
  sys.echoKind = 0;
  s.state = 0;
}

std::int16_t TextPositionEnter(TTextPositionInputState& s, TRubberBandPointRequest* io) {
  // Leaves before anything is saved or changed, so there is nothing to restore.
  if (io == nullptr) return kModeLeave;
  TDrawingSettings& d = Settings();
  s.caller = io;
  s.width = io->width;
  s.angle = io->angle;
  s.savedSize = d.Real(settings_at::kDimTextSize);
  s.savedAspect = d.Real(settings_at::kDimTextAspect);
  const TSystemVariables& sys = Sys();
  for (int i = 0; i < 3; ++i) {
    s.savedBase[i] = sys.basePoint[i];
    s.savedReference[i] = sys.referencePoint[i];
  }
  // Limits of unequal tolerances stand in two lines.
  if (d.Flag(settings_at::kDimLimits) && d.Real(settings_at::kDimTolPlus) != d.Real(settings_at::kDimTolMinus)) {
    // EchoTextBox takes its height from this setting: a size of 3 gives a box 6 high, while the
    // width stays the caller's. The originals must be saved before this, or the doubled values
    // would be restored.
    d.SetReal(settings_at::kDimTextSize, 2 * s.savedSize);
    d.SetReal(settings_at::kDimTextAspect, 2 * s.savedAspect);
  }
  s.state = 1;
  TDimensionEchoData& echo = DimensionEchoData();
  echo.width = s.width;
  echo.angle = s.angle;
  return AskPoint(s.input, kEchoTextBox);
}

std::int16_t TextPositionStep(TTextPositionInputState& s, TRubberBandPointRequest*) {
  if (s.caller != nullptr) Hand(s.input, *s.caller);
  TextPositionRestore(s);
  return kModeLeave;
}

void TextPositionCancel(TTextPositionInputState& s, TRubberBandPointRequest*) {
  // Without the test, a cancel after the mode has restored itself would write old saved values
  // over settings changed since.
  if (s.state != 0) TextPositionRestore(s);
}

// ---- Mode 316 -----------------------------------------------------------------------------------

struct TDimensionLineInputState {
  std::int32_t state;
  TRubberBandBoxRequest* caller;
  TVec3 p1, p2;
  TPointRequest input;
};
static_assert(std::is_trivially_destructible_v<TDimensionLineInputState>);

std::int16_t DimensionLineEnter(TDimensionLineInputState& s, TRubberBandBoxRequest* io) {
  if (io == nullptr) return kModeLeave;
  s.caller = io;
  s.p1 = PointOf(io->p1);
  s.p2 = PointOf(io->p2);
  s.state = 1;
  TDimensionEchoData& echo = DimensionEchoData();
  echo.p1 = s.p1;
  echo.p2 = s.p2;
  return AskPoint(s.input, kEchoLinearDimension);
}

std::int16_t DimensionLineStep(TDimensionLineInputState& s, TRubberBandBoxRequest*) {
  if (s.caller != nullptr) Hand(s.input, *s.caller);
  s.state = 0;
  Sys().echoKind = 0;
  return kModeLeave;
}

// This mode saves no settings on entry, so ending it just switches the echo off.
void DimensionLineCancel(TDimensionLineInputState& s, TRubberBandBoxRequest*) {
  s.state = 0;
  Sys().echoKind = 0;
}

}  // namespace dimension_inputs
}  // namespace


// Held in the context because an echo drawer is handed nothing but the cursor; the modes must fill
// it before they request the point.
TDimensionEchoData& DimensionEchoData() { return Ctx().State<TDimensionEchoData>(); }

void EchoTextBox(const TVec3& cursor) {
  const TDimensionEchoData& echo = DimensionEchoData();
  const double a = echo.angle;
  const double h = DrawingSettings().Real(settings_at::kDimTextSize);
  // The sides stand at a right angle to the text, less the slant: text at 0 with a slant of 15
  // degrees gives sides at 75. The size h is measured along the side.
  const double up = a - DrawingSettings().Real(settings_at::kDimTextSlant) + HalfPi;
  const TVec3 c2 = dimension_inputs::Along(cursor, a, echo.width);
  const TVec3 c3 = dimension_inputs::Along(c2, up, h);
  const TVec3 c4 = dimension_inputs::Along(cursor, up, h);
  dimension_inputs::Line(cursor, c2);
  dimension_inputs::Line(c2, c3);
  dimension_inputs::Line(c3, c4);
  dimension_inputs::Line(c4, cursor);
}

void EchoChainBand(const TVec3& cursor) {
  const TSystemVariables& sys = Sys();
  const TVec3 last = MakeVec(sys.basePoint[0], sys.basePoint[1], sys.basePoint[2]);
  const float tolerance = DrawingSettings().Real(settings_at::kDimChainTolerance);
  // With zero tolerance the two long sides would coincide and cancel in XOR mode, so a single line
  // is drawn.
  if (!(tolerance != 0)) {
    dimension_inputs::Line(last, cursor);
    return;
  }
  // Square to the line: from (0,0) to (10,0) with tolerance 2, the corners are (0,2), (10,2),
  // (10,-2) and (0,-2).
  const double d = std::atan2(double{cursor.y} - last.y, double{cursor.x} - last.x) + HalfPi;
  const TVec3 a = dimension_inputs::Along(last, d, tolerance), b = dimension_inputs::Along(cursor, d, tolerance);
  const TVec3 c = dimension_inputs::Along(cursor, d, -tolerance), e = dimension_inputs::Along(last, d, -tolerance);
  dimension_inputs::Line(a, b);
  dimension_inputs::Line(b, c);
  dimension_inputs::Line(c, e);
  dimension_inputs::Line(e, a);
}

void EchoLinearDimension(const TVec3& at) {
  const TDimensionEchoData& echo = DimensionEchoData();
  const TDrawingSettings& d = DrawingSettings();
  TVec3 cursor = at;
  if (d.Flag(settings_at::kDimBaselineAuto)) PlaceDimensionLineAtIncrement(echo.p1, echo.p2, cursor);
  const float direction = LinearDimensionDirection(d.Short(settings_at::kDimDirection), echo.p1, echo.p2);
  const TVec3 f1 = FootOnLine(echo.p1, cursor, direction), f2 = FootOnLine(echo.p2, cursor, direction);
  dimension_inputs::Line(f1, f2);
  // The direction from the second measured point to its foot serves both extension lines. For p1
  // (0,0), p2 (10,0) and a horizontal dimension line at y 5, a gap of 1 and a beyond of 2 draw
  // them from y 1 to y 7.
  const double e = std::atan2(double{f2.y} - echo.p2.y, double{f2.x} - echo.p2.x);
  const float gap = d.Real(settings_at::kDimExtOffset), beyond = d.Real(settings_at::kDimExtBeyond);
  dimension_inputs::Line(dimension_inputs::Along(echo.p1, e, gap), dimension_inputs::Along(f1, e, beyond));
  dimension_inputs::Line(dimension_inputs::Along(echo.p2, e, gap), dimension_inputs::Along(f2, e, beyond));
}

// The side on which the point lies is kept, but its distance is replaced by the increment.
// Directions 0 and 1 are horizontal and vertical, 2 runs from p1 to p2, and other values take the
// angle from the settings.
void PlaceDimensionLineAtIncrement(const TVec3& p1, const TVec3& p2, TVec3& point) {
  const TDrawingSettings& d = DrawingSettings();
  TVec3 through = p1;
  float direction = 0;
  switch (d.Short(settings_at::kDimDirection)) {
    case 0:
    case 1: {
      const bool vertical = d.Short(settings_at::kDimDirection) == 1;
      const auto along = [vertical](const TVec3& p) { return vertical ? p.x : p.y; };
      const double middle = (double{along(p1)} + along(p2)) / 2;
      const bool beyond = along(point) > middle + 1e-6;  // above, or right of, the middle
      if (along(p1) != along(p2)) {
        const bool firstIsHigher = along(p1) > along(p2);
        // The outer measured point on the cursor's side becomes the reference. For a horizontal
        // dimension with p1 (0,0), p2 (10,4) and the point at (5,7), the middle is 2, so p2 is
        // taken; the foot is (5,4) and an increment of 8 gives (5,12).
        through = beyond == firstIsHigher ? p1 : p2;
      }
      direction = vertical ? HalfPi : 0;
      break;
    }
    case 2: direction = static_cast<float>(std::atan2(double{p2.y} - p1.y, double{p2.x} - p1.x)); break;
    default: direction = d.Real(settings_at::kDimDirectionAngle); break;
  }
  const TVec3 foot = FootOnLine(point, through, direction);
  const double towards = std::atan2(double{point.y} - foot.y, double{point.x} - foot.x);
  point = dimension_inputs::Along(foot, towards, d.Real(settings_at::kDimBaselineIncrement));
}

void RegisterDimensionInputModes() {
  RegisterMode(kTextPositionInputMode, DefineMode<dimension_inputs::TTextPositionInputState, TRubberBandPointRequest*>(
                                           dimension_inputs::TextPositionEnter, dimension_inputs::TextPositionStep, dimension_inputs::TextPositionCancel));
  RegisterMode(kDimensionLinePositionInputMode, DefineMode<dimension_inputs::TDimensionLineInputState, TRubberBandBoxRequest*>(
                                                    dimension_inputs::DimensionLineEnter, dimension_inputs::DimensionLineStep, dimension_inputs::DimensionLineCancel));
  // These kinds tie the drawers to the values that the Enter functions give to AskPoint.
  RegisterEchoDrawer(kEchoTextBox, EchoTextBox);
  RegisterEchoDrawer(kEchoChainBand, EchoChainBand);
  RegisterEchoDrawer(kEchoLinearDimension, EchoLinearDimension);
}

}  // namespace kv
