/*
 * Lets the user place the plot frame by pointing. Entering the mode works out the frame's half
 * sizes, redraws it at the plot origin and asks for a point while an echo of the frame follows the
 * cursor; a given point becomes the new origin, the back key keeps the old one, and other answers
 * ask again. Drawn frames and the echo take their sides and sheet lines from one routine, so their
 * geometry agrees. The sizes are copied into a shared echo record because the echo drawer receives
 * only the cursor, and the mode and its drawer have to be registered before use.
 */
#include "output/plot/plot_frame_mode.h"

#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "display/pipeline/redraw.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/matrices.h"
#include "output/plot/plot_stream.h"
#include "output/plot/raster_flags.h"
#include "output/print/print_settings.h"

namespace kv {
namespace {

constexpr std::int16_t kFrameKeyLabel = Msg(4268);
constexpr std::int16_t kFramePrompt = Msg(165);
constexpr int kFrameMenuNumber = 153;
constexpr int kFrameSwitchKeyAt = 1014;  // byte: the drawing's switch that offers key 1
constexpr int kFrameHeldSwitchAt = 1398;  // byte: set while the frame is being placed
// Also the colour that makes DrawPlotFrame choose the dashed line type; with other colours it uses
// type 1.
constexpr std::int16_t kFrameShowColour = 8;
constexpr std::int16_t kFrameEraseColour = 1;
constexpr std::int16_t kDashedLineType = 3;

struct TPlotFrameState {
  std::int16_t step;
  float outerHalfWidth, outerHalfLength;
  float innerHalfWidth, innerHalfLength;
  TVec3 centre;
  std::uint8_t savedHeld;
  TPointRequest point;
};
// Breaks the build if a member that needs a destructor is added, so the state can be dropped
// without running one.
static_assert(std::is_trivially_destructible_v<TPlotFrameState>);

// A raster plot's frame stays upright even when the layout is rotated.
bool FrameTurned() { return DrawingSettings().LayoutRotated() && !IsRasterPlot(); }

// A point of the rectangle's frame, turned about the centre by minus the layout rotation.
TVec3 FramePoint(const TVec3& centre, double dx, double dy) {
  double x = dx, y = dy;
  if (FrameTurned()) {
    // With a layout rotation of a quarter turn, the offset (2, 1) becomes (1, -2). Both results
    // are computed from dx and dy, not from a value already turned.
    const double a = -DrawingSettings().LayoutRotation();
    x = dx * std::cos(a) - dy * std::sin(a);
    y = dx * std::sin(a) + dy * std::cos(a);
  }
  return TVec3{static_cast<float>(centre.x + x), static_cast<float>(centre.y + y), centre.z};
}

// The sides and, with the grid, the sheet lines of the rectangle, each handed to `line`.
template <class Line>
void ForEachFrameLine(const TVec3& c, float hw, float hl, bool withGrid, std::int32_t columns, std::int32_t rows,
                      Line line) {
  const auto at = [&](double dx, double dy) { return FramePoint(c, dx, dy); };
  line(at(-hw, -hl), at(hw, -hl));
  line(at(hw, -hl), at(hw, hl));
  line(at(hw, hl), at(-hw, hl));
  line(at(-hw, hl), at(-hw, -hl));
  if (!withGrid) return;
  // Starts at 1 because the sides are already drawn. Three columns with hw 6 give lines at -2 and
  // 2; a single column gives none.
  for (std::int32_t i = 1; i < columns; ++i) {
    const double x = -hw + 2.0 * hw * i / columns;
    line(at(x, -hl), at(x, hl));
  }
  for (std::int32_t i = 1; i < rows; ++i) {
    const double y = -hl + 2.0 * hl * i / rows;
    line(at(-hw, y), at(hw, y));
  }
}

// Zero and negative counts become one sheet, which means no grid lines.
std::int32_t FrameSheets(std::int16_t n) { return n < 1 ? 1 : n; }

// The extents of a paper at the plot scale, or as a raster plot spreads it.
void FrameExtents(float width, float length, float& outWidth, float& outLength) {
  if (IsRasterPlot()) {
    const double resolution = GetRasterResolution();
    // A zero correction or aspect counts as 1, which keeps the frame from collapsing and the
    // length from being divided by zero. The aspect affects the length only.
    const double scale = Dev().scaleCorrect != 0 ? Dev().scaleCorrect : 1.0;
    const double aspect = Dev().aspect != 0 ? Dev().aspect : 1.0;
    outWidth = static_cast<float>(resolution * width / 32 * scale);
    outLength = static_cast<float>(resolution * length / 32 * scale / aspect);
    return;
  }
  // Paper sizes are in 32nds of an inch: 352 is 11 inches, and a plot factor of 2 makes it 22
  // drawing units.
  const double s = ZoomTable().PlotFactor(DrawingSettings().PlotScaleIndex());
  outWidth = static_cast<float>(width / 32 * s);
  outLength = static_cast<float>(length / 32 * s);
}

// Besides the sizes in `s` this sets the shared PrintableIsPaper flag, so it has to run before
// FrameHasInner is asked.
void ComputeFrameSizes(TPlotFrameState& s) {
  const TDrawingSettings& d = DrawingSettings();
  float pw = 0, pl = 0;
  GetPaperDimensions(PlotPaperInUse(), pw, pl, 1, d.UserPaperLength(), d.UserPaperWidth());
  const TPrintState& print = PrintState();
  // A printable area smaller than the paper gets its own frame. Equal means within a millimetre
  // either way: a user paper's size reaches the frame in whole millimetres, and two frames that
  // close would lie on each other, and the echo, drawn by xor, would wipe out their common sides.
  constexpr float kSameSize = 32 / 25.4f;
  // The tolerance is about 1.26, so sizes 1 unit apart count as equal and sizes 2 apart do not.
  // PaperLength is paired with the paper's width, both here and for the inner extents below.
  TPlotFrameEcho& echo = PlotFrameEcho();
  echo.PrintableIsPaper =
      std::fabs(print.PaperLength - pw) > kSameSize || std::fabs(print.PaperWidth - pl) > kSameSize ? 0 : 1;
  float w = 0, l = 0;
  FrameExtents(pw, pl, w, l);
  s.outerHalfWidth = w / 2;
  s.outerHalfLength = l / 2;
  s.innerHalfWidth = s.innerHalfLength = 0;
  if (!OldPlotStyle()) {
    FrameExtents(print.PaperLength, print.PaperWidth, w, l);
    s.innerHalfWidth = w / 2;
    s.innerHalfLength = l / 2;
  }
}

bool FrameHasInner() { return !OldPlotStyle() && !PlotFrameEcho().PrintableIsPaper; }

// The outer frame, and the inner one when the printable area is smaller; the grid lies in the
// inner frame when there is one.
void DrawFrameAt(const TPlotFrameState& s, std::int16_t mode, std::int16_t colour) {
  const bool inner = FrameHasInner();
  DrawPlotFrame(s.centre, s.outerHalfWidth, s.outerHalfLength, mode, colour, !inner);
  if (inner) DrawPlotFrame(s.centre, s.innerHalfWidth, s.innerHalfLength, mode, colour, true);
}

// The old plot style shows its frame in the erase colour, and therefore without dashes; there the
// mode argument alone tells showing from erasing.
void ShowFrame(const TPlotFrameState& s) { DrawFrameAt(s, 1, OldPlotStyle() ? kFrameEraseColour : kFrameShowColour); }
void EraseFrame(const TPlotFrameState& s) { DrawFrameAt(s, 0, kFrameEraseColour); }

// Used on each way out of the mode. It puts back the saved byte instead of clearing it, so a
// switch that was set before the mode stays set.
void RestoreFrameHeld(const TPlotFrameState& s) {
  DrawingSettings().SetByte(kFrameHeldSwitchAt, s.savedHeld);
  Sys().echoKind = 0;
}

std::int16_t AskFramePoint(TPlotFrameState& s) {
  s.step = 1;
  ClearKeyMenu();
  if (DrawingSettings().Byte(kFrameSwitchKeyAt) != 0) SetKeyLabel(1, kFrameKeyLabel, true);
  ShowExitKey();
  SetMenuNumber(kFrameMenuNumber);
  ShowPromptMessage(kFramePrompt);
  ShowFrame(s);
  TPlotFrameEcho& echo = PlotFrameEcho();
  echo.outerHalfWidth = s.outerHalfWidth;
  echo.outerHalfLength = s.outerHalfLength;
  echo.innerHalfWidth = s.innerHalfWidth;
  echo.innerHalfLength = s.innerHalfLength;
  echo.columns = FrameSheets(DrawingSettings().SheetColumns());
  echo.rows = FrameSheets(DrawingSettings().SheetRows());
  // Set once the echo record is filled, since this selects the drawer that reads it.
  Sys().echoKind = kEchoPlotFrame;
  // Clears the previous answer, so an old key or point is not taken for the new one.
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t PlotFrameEnter(TPlotFrameState& s) {
  TDrawingSettings& d = DrawingSettings();
  // Saved before it is overwritten on the next line, for RestoreFrameHeld to put back.
  s.savedHeld = d.Byte(kFrameHeldSwitchAt);
  d.SetByte(kFrameHeldSwitchAt, 1);
  s.centre = TVec3{d.PlotOriginX(), d.PlotOriginY(), 0};
  ComputeFrameSizes(s);
  // Needs the centre and sizes set just above. AskFramePoint then draws the frame again in its
  // show colour.
  EraseFrame(s);
  return AskFramePoint(s);
}

std::int16_t PlotFrameStep(TPlotFrameState& s) {
  // Turns the echo off before the answer is handled; asking again turns it back on.
  Sys().echoKind = 0;
  if (s.point.kind == kPointGiven) {
    TDrawingSettings& d = DrawingSettings();
    d.SetPlotOriginX(s.point.point[0]);
    d.SetPlotOriginY(s.point.point[1]);
    // Must come before the centre changes, because the old frame is erased at the position still
    // held in `s`.
    EraseFrame(s);
    s.centre = TVec3{s.point.point[0], s.point.point[1], 0};
    ShowFrame(s);
    RestoreFrameHeld(s);
    return kModeLeave;
  }
  if (s.point.key == kBackKey) {
    // The centre is unchanged, so this redraws the frame where it was and leaves the plot origin
    // alone.
    EraseFrame(s);
    ShowFrame(s);
    RestoreFrameHeld(s);
    return kModeLeave;
  }
  return AskFramePoint(s);
}

// Unlike the back key, cancelling leaves the frame erased. The plot origin is not changed.
void PlotFrameCancel(TPlotFrameState& s) {
  RestoreFrameHeld(s);
  EraseFrame(s);
}

}  // namespace

// One record shared by the mode, the echo drawer and DrawPlotFrames, and built on first use.
TPlotFrameEcho& PlotFrameEcho() {
  static TPlotFrameEcho echo;
  return echo;
}

void DrawPlotFrame(const TVec3& centre, float halfWidth, float halfLength, std::int16_t mode, std::int16_t colour,
                   bool withGrid) {
  const TDrawingSettings& d = DrawingSettings();
  ForEachFrameLine(centre, halfWidth, halfLength, withGrid, FrameSheets(d.SheetColumns()), FrameSheets(d.SheetRows()),
                   [&](const TVec3& a, const TVec3& b) {
                     // Each side or sheet line is a temporary record filled just for this drawing
                     // call.
                     TEntityRecord line;
                     line.type = TEntityType::line;
                     line.pt1 = a;
                     line.pt2 = b;
                     line.color = colour;
                     line.linetype = colour == kFrameShowColour ? kDashedLineType : 1;
                     line.factor = static_cast<float>(16 * EchoPixelSize());
                     DrawEntity(line, mode, false);
                   });
}

// Draws or erases the frame outside the mode, using a local state of which only the centre and
// sizes matter. The call still refreshes the shared PrintableIsPaper flag.
void DrawPlotFrames(std::int16_t mode) {
  TPlotFrameState frames{};
  frames.centre = TVec3{DrawingSettings().PlotOriginX(), DrawingSettings().PlotOriginY(), 0};
  ComputeFrameSizes(frames);
  if (mode != 0) ShowFrame(frames); else EraseFrame(frames);
}

void DrawPlotFrameEcho(const TVec3& cursor) {
  const TPlotFrameEcho& e = PlotFrameEcho();
  // The marker is drawn only for a single sheet, when there are no grid lines.
  if (e.columns < 2 && e.rows < 2) DrawReferenceMarker(cursor.x, cursor.y);
  const bool inner = !OldPlotStyle() && !e.PrintableIsPaper;
  // The outer frame takes the grid when there is no inner frame or the printable area has a zero
  // side.
  const bool gridOuter = OldPlotStyle() || PrintState().PaperLength == 0 || PrintState().PaperWidth == 0 ||
                         e.PrintableIsPaper;
  const std::int16_t colour = CurrentStyleColour();
  const auto stroke = [colour](const TVec3& a, const TVec3& b) { DrawEchoStroke(colour, a, b); };
  ForEachFrameLine(cursor, e.outerHalfWidth, e.outerHalfLength, gridOuter, e.columns, e.rows, stroke);
  if (inner) ForEachFrameLine(cursor, e.innerHalfWidth, e.innerHalfLength, true, e.columns, e.rows, stroke);
}

void RegisterPlotFrameMode() {
  RegisterMode(kPlotFrameModeNumber, DefineMode<TPlotFrameState, void>(PlotFrameEnter, PlotFrameStep, PlotFrameCancel));
  RegisterEchoDrawer(kEchoPlotFrame, DrawPlotFrameEcho);
}

}  // namespace kv
