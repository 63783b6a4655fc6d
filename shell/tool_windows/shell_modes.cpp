/*
 * Reads a point for its caller, clicked or typed as three values, and draws the axis marker that
 * serves as its echo. Entering saves the object-mode flag and the echo kind, then asks for the
 * point. StepCoordinateInput takes the answer to each request, tells from the step which one it
 * was, and asks again or finishes. Finishing and cancelling both go through CoordLeave, which puts
 * the saved settings back. RegisterShellModes ties these functions and the marker's drawer to
 * their numbers.
 */
#include "shell/tool_windows/shell_modes.h"

#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "display/pipeline/display_messages.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/ports/display.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/angles.h"
#include "geometry/matrices.h"
#include "shell/tool_windows/coord_window_state.h"

namespace kv {

namespace {

constexpr std::int16_t kCoordInsKey = 338;
constexpr std::int16_t kCoordSpaceKey = 32;
constexpr std::int16_t kCoordEnterKey = 13;
constexpr std::int16_t kCoordPointDisplayMode = 4;
constexpr std::int16_t kCoordModeAnnounce = Msg(5640);
// Messages from 5000 up go through the secondary routines with this base taken off: 5646 is asked
// for as 646.
constexpr int kCoordSecondaryBase = 5000;
// Shares of the viewport width: at 1000 pixels the axes are 70 pixels long and the letters 5 high.
// The letters start at 1.3 axis lengths, 91 pixels from the point.
constexpr double kCoordAxisShare = 0.07;
constexpr double kCoordLetterAt = 1.3;
constexpr double kCoordLetterShare = 0.005;

// What each coordinate-input mode asks: the three prompts and which values are angles.
struct TCoordInputKind {
  std::int16_t prompts[3];
  bool angle[3];
};
// Indexed by CoordinateInputMode(), so the order of the rows is the order in which Ins steps. Even
// rows count from the last point and odd rows from the relative origin.
constexpr TCoordInputKind kCoordInputKinds[kCoordInputModes] = {
    {{Msg(974), Msg(975), Msg(5646)}, {false, false, false}},
    {{Msg(976), Msg(977), Msg(5647)}, {false, false, false}},
    {{Msg(5648), Msg(5649), Msg(5650)}, {false, true, false}},
    {{Msg(5651), Msg(5652), Msg(5653)}, {false, true, false}},
    {{Msg(5654), Msg(5655), Msg(5656)}, {false, true, true}},
    {{Msg(5657), Msg(5658), Msg(5659)}, {false, true, true}},
};

// Step 0 asks for the point; steps 1 to 3 for the values of the current input kind.
struct TCoordInputState {
  std::int16_t step = 0;
  // What the caller had set for the object mode and the echo, for CoordLeave to restore.
  std::uint8_t objectMode = 0;
  std::int16_t echoKind = 0;
  // The last point as it stood when Space was pressed.
  float reference[3] = {};
  float values[3] = {};
  // The requests are answered after the asking function has returned, so their blocks and the
  // values they fill live in the state and not on the stack.
  TPointRequest point;
  TLengthRequest length;
  TAngleRequest angle;
};
// Keeps members that own memory, such as a std::string, out of the state.
static_assert(std::is_trivially_destructible_v<TCoordInputState>);

bool CoordRelativeToOrigin(int mode) { return mode % 2 == 1; }

// Also the way back from a typed value and from a change of kind, so it sets up the echo and the
// readout each time and does not rely on the entry having done so.
std::int16_t CoordAskPoint(TCoordInputState& s, const TPointRequest* io) {
  s.step = 0;
  CoordReadout().inputActive = true;
  ViewState().SetFlag(coord_at::kInputEcho, true);
  Sys().echoKind = kEchoAxisMarker;
  std::int16_t result = 0;
  RequestGetPointEx(kCoordPointDisplayMode, io ? io->options : 0, s.point, result);
  // The step takes the point back through the view only when it finds 0 here.
  s.point.worldPoint = 1;
  return result;
}

std::int16_t CoordAskValue(TCoordInputState& s, int index) {
  const TCoordInputKind& kind = kCoordInputKinds[CoordinateInputMode()];
  // Step 0 means the point, so value 0 is step 1; StepCoordinateInput subtracts the 1 again.
  s.step = static_cast<std::int16_t>(index + 1);
  s.values[index] = 0;
  const std::int16_t prompt = kind.prompts[index];
  if (prompt < kCoordSecondaryBase) {
    ShowPromptMessage(prompt);
  } else {
    ShowPromptSecondaryMessage(static_cast<std::int16_t>(prompt - kCoordSecondaryBase));
  }
  std::int16_t result = 0;
  if (kind.angle[index]) {
    RequestGetAngle(&s.values[index], 0, 0, s.angle, result);
  } else {
    RequestGetLength(&s.values[index], 0, 0, s.length, result);
  }
  return result;
}

void CoordLeave(TCoordInputState& s) {
  ViewState().SetFlag(coord_at::kInputEcho, false);
  DrawingSettings().SetObjectModeFlag(s.objectMode != 0);
  CoordReadout().inputActive = false;
  // The axis marker is this mode's echo: the caller's comes back with it.
  Sys().echoKind = s.echoKind;
}

// The caller's block may be null: the point is then dropped, but the settings are still restored
// and the mode still leaves.
std::int16_t CoordFinish(TCoordInputState& s, TPointRequest* io, std::uint8_t kind, const TVec3& point,
                         std::int16_t key) {
  if (io) {
    io->kind = kind;
    io->point[0] = point.x;
    io->point[1] = point.y;
    io->point[2] = point.z;
    io->key = key;
  }
  CoordLeave(s);
  return kModeLeave;
}

// The values make an offset that is added to a base. In mode 3 the values 100, 90 and 0 give the
// offset (0, 100, 0), and with the origin at (1000, 2000, 30) the point is (1000, 2100, 30).
TVec3 CoordTypedPoint(const TCoordInputState& s) {
  const int mode = CoordinateInputMode();
  TVec3 v = MakeVec(s.values[0], s.values[1], s.values[2]);
  if (mode == 2 || mode == 3) CylindricalToXYZ(s.values[0], s.values[1], s.values[2], v.x, v.y, v.z);
  if (mode == 4 || mode == 5) SphericalToXYZ(s.values[0], s.values[1], s.values[2], v.x, v.y, v.z);
  TVec3 base = MakeVec(s.reference[0], s.reference[1], s.reference[2]);
  if (CoordRelativeToOrigin(mode)) {
    const TDrawingSettings& settings = DrawingSettings();
    // The origin's three reals lie 4 apart from this offset on.
    base = MakeVec(settings.Real(coord_at::kRelativeOrigin), settings.Real(coord_at::kRelativeOrigin + 4),
                   settings.Real(coord_at::kRelativeOrigin + 8));
  }
  return MakeVec(base.x + v.x, base.y + v.y, base.z + v.z);
}

std::int16_t EnterCoordinateInput(TCoordInputState& s, TPointRequest* io) {
  s.objectMode = DrawingSettings().ObjectModeFlag() ? 1 : 0;
  DrawingSettings().SetObjectModeFlag(false);
  // Must come before CoordAskPoint, which overwrites the echo kind with the marker's.
  s.echoKind = Sys().echoKind;
  return CoordAskPoint(s, io);
}

std::int16_t StepCoordinateInput(TCoordInputState& s, TPointRequest* io) {
  if (s.step == 0) {
    const TPointRequest& answer = s.point;
    if (answer.kind == kPointGiven) {
      TVec3 p = MakeVec(answer.point[0], answer.point[1], answer.point[2]);
      if (answer.worldPoint == 0 && IsProjectedView(ViewState().ViewKind())) {
        TViewMatrices matrices;
        ViewDisplayPort().GetViewMatrices(matrices);
        TMat4 inverse{};
        // If the matrix has no inverse, the point is passed on as it was answered.
        if (InvertMatrix(matrices.effective, inverse)) p = TransformPoint(p, inverse);
      }
      return CoordFinish(s, io, kPointGiven, p, answer.key);
    }
    if (answer.key == kCoordInsKey) {
      // Wraps from the last kind to the first: 5 becomes 0.
      const int mode = (CoordinateInputMode() + 1) % kCoordInputModes;
      SetCoordinateInputMode(mode);
      // The announcements are numbered in the order of the kinds: mode 1 asks for 641, which is
      // message 5641.
      ShowInfoSecondaryMessage(static_cast<std::int16_t>(kCoordModeAnnounce - kCoordSecondaryBase + mode));
      return CoordAskPoint(s, io);
    }
    if (answer.key == kCoordSpaceKey) {
      for (int i = 0; i < 3; ++i) s.reference[i] = Sys().basePoint[i];
      return CoordAskValue(s, 0);
    }
    // The key goes back to the caller together with whatever point the request held.
    return CoordFinish(s, io, kPointKeyEnded, MakeVec(answer.point[0], answer.point[1], answer.point[2]),
                       answer.key);
  }
  const int index = s.step - 1;
  const bool angle = kCoordInputKinds[CoordinateInputMode()].angle[index];
  // A key that answers a value instead of Enter gives the point request back.
  if ((angle ? s.angle.endKey : s.length.endKey) != kCoordEnterKey) return CoordAskPoint(s, io);
  // Indexes 0 and 1 lead to the next value; after index 2 all three are there.
  if (index < 2) return CoordAskValue(s, index + 1);
  return CoordFinish(s, io, kPointGiven, CoordTypedPoint(s), 0);
}

// The caller's block is not written, so it keeps what it held before the cancel.
void CancelCoordinateInput(TCoordInputState& s, TPointRequest*) { CoordLeave(s); }

// Letters as strokes in a cell one unit wide and high.
struct TCoordStroke {
  float x1, y1, x2, y2;
};
constexpr TCoordStroke kCoordLetterX[] = {{0, 0, 1, 1}, {0, 1, 1, 0}};
constexpr TCoordStroke kCoordLetterY[] = {{0, 1, 0.5f, 0.5f}, {1, 1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0}};
constexpr TCoordStroke kCoordLetterZ[] = {{0, 1, 1, 1}, {1, 1, 0, 0}, {0, 0, 1, 0}};

template <std::size_t N>
void DrawCoordLetter(const TCoordStroke (&strokes)[N], const TVec3& at, double height) {
  // Letters lie flat in the x-y plane at the height of their anchor, 0.7 as wide as they are high:
  // 5 high makes 3.5 wide.
  const double width = 0.7 * height;
  for (const TCoordStroke& s : strokes) {
    const TVec3 a = MakeVec(static_cast<float>(at.x + s.x1 * width), static_cast<float>(at.y + s.y1 * height), at.z);
    const TVec3 b = MakeVec(static_cast<float>(at.x + s.x2 * width), static_cast<float>(at.y + s.y2 * height), at.z);
    EchoDrawPort().DrawEchoLine(a, b, kXorMode);
  }
}

}  // namespace

// The pixel size turns a share of the viewport into drawing units, so the marker keeps its length
// on the screen at any zoom.
double AxisMarkerLength() { return kCoordAxisShare * EchoPixelSize() * Sys().viewportWidth; }

// A second drawing erases the first only if it repeats the same strokes, so the point, the zoom,
// the viewport width and the letter setting must not change between the two.
void DrawAxisMarker(const TVec3& point) {
  const double length = AxisMarkerLength();
  const TVec3 axes[3] = {MakeVec(1, 0, 0), MakeVec(0, 1, 0), MakeVec(0, 0, 1)};
  const auto along = [&](const TVec3& axis, double k) {
    return MakeVec(static_cast<float>(point.x + axis.x * k), static_cast<float>(point.y + axis.y * k),
                   static_cast<float>(point.z + axis.z * k));
  };
  for (const TVec3& axis : axes) EchoDrawPort().DrawEchoLine(point, along(axis, length), kXorMode);
  if (!DrawingSettings().AxisLetter()) return;
  const double height = kCoordLetterShare * EchoPixelSize() * Sys().viewportWidth;
  DrawCoordLetter(kCoordLetterX, along(axes[0], kCoordLetterAt * length), height);
  DrawCoordLetter(kCoordLetterY, along(axes[1], kCoordLetterAt * length), height);
  DrawCoordLetter(kCoordLetterZ, along(axes[2], kCoordLetterAt * length), height);
}

void RegisterShellModes() {
  RegisterMode(kCoordinateInputMode, DefineMode<TCoordInputState, TPointRequest*>(
                                         EnterCoordinateInput, StepCoordinateInput, CancelCoordinateInput));
  RegisterEchoDrawer(kEchoAxisMarker, DrawAxisMarker);
}

}  // namespace kv
