/*
 * Draws and removes the engine's cursor together with the echo that stretches from the base point
 * to the pointer. A pointer position is first turned into raw and snapped points; ShowCursor then
 * records what it is about to draw and paints it, and HideCursor paints that record again, because
 * exclusive-or drawing vanishes when repeated. Showing and hiding must therefore alternate, which
 * ShowCrosshair and HideCrosshair ensure with the visible flag. The state lives in the context's
 * TCursorHolder, the system variables and the event layer, so the port object itself holds none.
 */
#include "engine/feedback/cursor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/feedback/cursor_snap.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/input/event_layer.h"
#include "engine/feedback/object_snap.h"
#include "engine/ports/display.h"
#include "engine/ports/seams.h"
#include "engine/ports/shell.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "platform/desktop/window_cursor.h"

namespace kv {
namespace {

constexpr int kWholeScreenArea = 0;
constexpr int kDrawingArea = 2;
constexpr int kSideArea = 3;
// The reference square's half-size in pixels.
constexpr double kReferenceSquarePixels = 3;

// Kept per context. The drawers are indexed by echo kind, and slot 0 stays empty because
// RegisterEchoDrawer refuses kind 0; the echo object is a borrowed pointer that is never deleted
// here.
struct TCursorHolder {
  TCursorState state;
  std::array<TEchoDrawer, kEchoDrawerKinds> drawers{};
  TEchoObject* echoObject = nullptr;
};
TCursorHolder& CursorHolder() { return Ctx().State<TCursorHolder>(); }

std::int16_t CursorColour() { return static_cast<std::int16_t>(CursorHolder().state.colour); }

bool IsSizingShape(int shape) { return shape >= kCursorFirstSizing && shape <= kCursorLastSizing; }

TVec3 CursorBasePoint() {
  const TSystemVariables& sys = Sys();
  return MakeVec(sys.basePoint[0], sys.basePoint[1], sys.basePoint[2]);
}

// Inside the rectangle, its last pixel included.
bool InsideCursorRect(const TIntRect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// Every shape outside the sizing range maps to 0, so changing from cross-hair to text cursor
// leaves the window's own cursor alone. An unchanged value returns before the platform call.
void SetCursorWindowShape(int shape) {
  TCursorState& s = CursorHolder().state;
  const int wanted = IsSizingShape(shape) ? shape : 0;
  if (s.windowShape == wanted) return;
  s.windowShape = static_cast<std::uint8_t>(wanted);
  platform::WindowCursor().SetWindowCursorShape(platform::WindowCursorShapeOf(wanted));
}

// The raw and snapped points from a pointer position.
void TrackCursorPoint(int x, int y) {
  ScreenLayoutPort().PointerToWorld(x, y, Sys().rawPoint);
  SnapCursorPoint();
}

// A rectangle without width or height is drawn as one stroke: as a polygon its two long sides
// would coincide and, in exclusive-or, cancel each other.
void DrawCursorRectangle(std::int16_t colour, const TVec3& p, const TVec3& q) {
  if (p.x == q.x || p.y == q.y) {
    DrawEchoStroke(colour, p, q);
    return;
  }
  const TVec3 corners[4] = {p, MakeVec(q.x, p.y, p.z), q, MakeVec(p.x, q.y, p.z)};
  DrawEchoPolygon(colour, corners, 4, true);
}

// The echo of a kind at the point.
void DrawEchoOfKind(int kind, const TVec3& point, bool showing) {
  TSystemVariables& sys = Sys();
  const std::int16_t colour = CursorColour();
  const TVec3 base = CursorBasePoint();
  // This line comes on top of whatever the kind draws, and appears even for kind 0.
  if (sys.lineFromBase) DrawEchoStroke(colour, base, point);
  switch (kind) {
    case kEchoRubberRectangle:
      if (sys.basePointSet) DrawCursorRectangle(colour, base, point);
      return;
    case kEchoDragBox: {
      if (!sys.basePointSet) return;
      // The dragged region hangs from the pointer: its top left corner follows it.
      const double pixel = EchoPixelSize();
      // The size counts both edge pixels, hence the minus 1: 101 by 51 pixels at 0.5 units per
      // pixel puts the far corner 50 units to the right and 25 down. A size of 1 gives no extent.
      const TVec3 far = MakeVec(static_cast<float>(point.x + (sys.rubberDragSize[0] - 1) * pixel),
                                static_cast<float>(point.y - (sys.rubberDragSize[1] - 1) * pixel), point.z);
      DrawCursorRectangle(colour, point, far);
      return;
    }
    case kEchoAxisParts:
      // Both arrows start at the base point, one along each axis; an axis on which the pointer has
      // not moved gets none, which avoids an arrow of zero length.
      if (point.x != base.x) DrawEchoArrow(colour, base, MakeVec(point.x, base.y, base.z));
      if (point.y != base.y) DrawEchoArrow(colour, base, MakeVec(base.x, point.y, base.z));
      return;
    case kEchoArrow: DrawEchoArrow(colour, base, point); return;
    case kEchoDirection:
      DrawRubberBandCode(kind, point);
      DrawReferenceMarker(point.x, point.y);
      return;
    case kEchoObject:
      if (TEchoObject* object = CursorHolder().echoObject) object->DrawEcho(point, showing);
      return;
    default: break;
  }
  if (IsRubberBandCode(kind)) {
    DrawRubberBandCode(kind, point);
  } else if (kind > 0 && kind < kEchoDrawerKinds) {
    // An unregistered kind has an empty drawer and draws nothing; the bound above keeps the index
    // inside the array.
    if (TEchoDrawer drawer = CursorHolder().drawers[kind]) drawer(point);
  }
}

void DrawTextCursorAt(const TVec3& point) {
  const TDrawingSettings& settings = DrawingSettings();
  const TTextStyleSettings style = TextStyleSettings(settings, 0);
  EchoDrawPort().DrawTextCursor(Sys().textCursorFont, kXorMode, point.x, point.y, style.height, settings.TextAngle(),
                                style.slant, style.aspect);
}

void ShowDeviceCross(int x, int y) {
  const TCursorSettings& prefs = CursorPreferences();
  const double arm = prefs.fullScreenCrosshair ? kFullScreenCrosshairPixels : prefs.crosshairPixels;
  // The full width is twice the arm, so an arm of 100 gives 200. The clamp comes before the
  // narrowing: an arm of 20000 would give 40000, which a 16-bit value cannot hold, and becomes
  // 32767.
  const auto size = static_cast<std::int16_t>(std::clamp(2 * arm, 0.0, 32767.0));
  // A driver that draws the pixel zoom carries it with its cross-hair: it gets the zoom's window
  // and scale; otherwise scale 0, and the system draws the zoom itself.
  TIntRect zoom{0, 0, 0, 0};
  std::int16_t scale = 0;
  TPixelZoomPort& pixelZoom = PixelZoomPort();
  if (pixelZoom.PixelZoomOn() && pixelZoom.PixelZoomDrawnByDriver() && ScreenLayoutPort().PixelZoomArea(zoom)) {
    scale = pixelZoom.PixelZoomScale();
  } else {
    // The port call in the condition may have written to the rectangle before it failed, so the
    // rectangle is emptied again to go with scale 0.
    zoom = {0, 0, 0, 0};
  }
  EchoDrawPort().ShowCrossCursor(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), size, size,
                                 CursorColour(), zoom, scale);
}

// The picture of the shape, shown or taken away: the exclusive-or parts are the same both ways.
void DrawCursorPicture(int shape, int x, int y, const TVec3& point, int echoKind, bool showing) {
  // Decides whether the echo follows the shape. The arrow returns early and has none, the device
  // cross leaves it to a system variable, and an unknown shape draws nothing at all.
  bool echo = true;
  switch (shape) {
    case kCursorArrow:
      if (showing) {
        EchoDrawPort().ShowArrowCursor(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), CursorColour());
      } else {
        EchoDrawPort().RemoveArrowCursor();
      }
      return;
    case kCursorCrosshair:
    case kCursorAlwaysCrosshair:
      DrawReferencePoint();
      // The direction echo draws this same marker itself, and a second exclusive-or pass would
      // wipe it out, so the plain cross-hair leaves it to the echo.
      if (shape == kCursorAlwaysCrosshair || echoKind != kEchoDirection) DrawReferenceMarker(point.x, point.y);
      break;
    case kCursorText: DrawTextCursorAt(point); break;
    case kCursorReference: DrawReferencePoint(); break;
    case kCursorDeviceCross:
      if (showing) {
        ShowDeviceCross(x, y);
      } else {
        EchoDrawPort().RemoveCrossCursor();
      }
      echo = Sys().crossCursorEcho != 0;
      break;
    case kCursorEchoOnly: break;
    default: echo = false; break;
  }
  if (echo) DrawEchoOfKind(echoKind, point, showing);
}

// The sign of the stored kind is dropped, so 5 and -5 select the same echo.
int CurrentEchoKind() { return std::abs(int{Sys().echoKind}); }

class TEngineCursor final : public TScreenCursorPort {
 public:
  void ShowCursor() override { ShowCrosshair(); }
  void HideCursor() override { HideCrosshair(); }
  void MoveCursor(int x, int y) override { MoveCrosshair(x, y); }
  std::int16_t CursorShapeAt(int x, int y) override { return ChooseCursorShape(x, y); }
  void SetCursorShape(std::int16_t shape, bool follows) override {
    TCursorState& s = CursorState();
    // With an unchanged shape only the follow flag is stored, and the picture on the screen is not
    // redrawn.
    if (shape == s.shape) {
      s.follows = follows ? 1 : 0;
      return;
    }
    // The old picture must go before the new shape is stored: HideCursor draws nothing for a
    // sizing shape, so a change to one would otherwise leave the old picture behind.
    HideCrosshair();
    s.shape = static_cast<std::uint8_t>(shape);
    s.follows = follows ? 1 : 0;
    ShowCrosshair();
  }
  // Only stores the size; the drag box takes it up the next time it is drawn.
  void SetRectangleEcho(int sizeX, int sizeY) override {
    Sys().rubberDragSize[0] = sizeX;
    Sys().rubberDragSize[1] = sizeY;
  }
};

TEngineCursor engineCursor;

}  // namespace

TCursorState& CursorState() { return CursorHolder().state; }
TScreenCursorPort& EngineCursor() { return engineCursor; }

void StartCursor() {
  TCursorState& s = CursorHolder().state;
  s = TCursorState{};
  s.clip = ScreenLayoutPort().ScreenAreaRect(kWholeScreenArea);
  // Installs the engine's cursor only while the port is still on its default, so a port installed
  // earlier stays. StopCursor is the counterpart and likewise removes nothing but the engine's
  // own.
  if (PortOnDefault<TScreenCursorPort>()) InstallScreenCursorPort(&engineCursor);
}

void StopCursor() {
  if (&ScreenCursorPort() == &engineCursor) InstallScreenCursorPort(nullptr);
}

// Tracking comes first because the snapped point is read from the system variables further down. A
// sizing shape stops before the record is written, as the window's cursor stands in for a drawn
// picture.
void ShowCursor(std::int16_t shape, int x, int y) {
  TrackCursorPoint(x, y);
  SetCursorWindowShape(shape);
  if (IsSizingShape(shape)) return;
  TSystemVariables& sys = Sys();
  TCursorState& s = CursorHolder().state;
  s.shownShape = static_cast<std::uint8_t>(shape);
  s.shownX = static_cast<std::int16_t>(x);
  s.shownY = static_cast<std::int16_t>(y);
  s.shownPoint = MakeVec(sys.echoPoint[0], sys.echoPoint[1], sys.echoPoint[2]);
  s.shownEchoKind = static_cast<std::int16_t>(CurrentEchoKind());
  EchoDrawPort().BeginDraw();
  DrawCursorPicture(shape, x, y, s.shownPoint, s.shownEchoKind, true);
  EchoDrawPort().EndDraw();
}

// The arguments update the tracked points and rule out sizing shapes, but do not say what is
// erased. If the picture was drawn at (10, 10) and the pointer is now at (12, 10), it is still
// repainted at (10, 10), where it cancels itself.
void HideCursor(std::int16_t shape, int x, int y) {
  TrackCursorPoint(x, y);
  if (IsSizingShape(shape)) return;
  const TCursorState& s = CursorHolder().state;
  // What was shown goes, wherever the snap and whatever the echo kind are now.
  EchoDrawPort().BeginDraw();
  DrawCursorPicture(s.shownShape, s.shownX, s.shownY, s.shownPoint, s.shownEchoKind, false);
  EchoDrawPort().EndDraw();
}

void ShowCrosshair() {
  TEventLayer* layer = EventLayer();
  TCursorState& s = CursorHolder().state;
  // A second show without a hide between would erase the picture, so a visible cursor is left
  // alone. The flag is set only after drawing; a point refused by the clipping leaves it clear.
  if (layer == nullptr || !layer->wait.cursorOn || s.visible) return;
  int x = layer->wait.pointerX, y = layer->wait.pointerY;
  if (!ClipCursorPoint(x, y)) return;
  ShowCursor(s.shape, x, y);
  s.visible = 1;
}

void HideCrosshair() {
  TEventLayer* layer = EventLayer();
  TCursorState& s = CursorHolder().state;
  if (layer == nullptr || !layer->wait.cursorOn || !s.visible) return;
  int x = layer->wait.pointerX, y = layer->wait.pointerY;
  if (!ClipCursorPoint(x, y)) return;
  HideCursor(s.shape, x, y);
  s.visible = 0;
}

void MoveCrosshair(int x, int y) {
  const bool follows = CursorHolder().state.follows != 0;
  // Hiding has to precede the storing of the new position, because HideCrosshair clips and tracks
  // the old one from the event layer. A following cursor is not redrawn: only its raw and snapped
  // points move.
  if (!follows) HideCrosshair();
  if (TEventLayer* layer = EventLayer()) {
    layer->wait.pointerX = static_cast<std::int16_t>(x);
    layer->wait.pointerY = static_cast<std::int16_t>(y);
  }
  if (follows) {
    TrackCursorPoint(x, y);
  } else {
    ShowCrosshair();
  }
}

// Goes to the engine's cursor directly, even when another cursor port is installed, and keeps the
// present follow setting.
void SetCursorShape(std::int16_t shape) { EngineCursor().SetCursorShape(shape, CursorHolder().state.follows != 0); }

// Unlike ShowCrosshair this neither tests nor sets the visible flag and does not clip, so the
// caller must pair it with HideCursorAtPointer.
void ShowCursorAtPointer() {
  int x = 0, y = 0;
  CursorPointer(x, y);
  ShowCursor(CursorHolder().state.shape, x, y);
}

void HideCursorAtPointer() {
  int x = 0, y = 0;
  CursorPointer(x, y);
  HideCursor(CursorHolder().state.shape, x, y);
}

// The first match wins: tablet mode, then the screen parts that take an arrow, then the echo kind.
// The text cursor is reached only when no echo is active.
std::int16_t ChooseCursorShape(int x, int y) {
  const TSystemVariables& sys = Sys();
  if (sys.tabletMode) return kCursorCrosshair;
  if (sys.fourPaneLayout && ScreenDrawPort().PaneLayoutItemAt(x, y, 0) != 0) return kCursorArrow;
  TIntRect rect{};
  if (BirdsEyeWindowPort().BirdsEyeArea(rect) && InsideCursorRect(rect, x, y)) return kCursorArrow;
  if (sys.sideAreaSwitch && InsideCursorRect(ScreenLayoutPort().ScreenAreaRect(kSideArea), x, y)) return kCursorArrow;
  switch (CurrentEchoKind()) {
    case kEchoPlotFrame:
    case kEchoCoordinates:
    case kEchoDirection: return kCursorReference;
    case 0: break;
    default: return kCursorCrosshair;
  }
  if (sys.textCursor) return kCursorText;
  return !sys.basePointSet || sys.slopeLock ? kCursorCrosshair : kCursorReference;
}

bool ClipCursorPoint(int& x, int& y) {
  if (Sys().tabletMode && DigitizerStatePort().DigitizerActive()) {
    // With an active digitizer the point is left as it is, and one outside the drawing area is
    // refused. Otherwise it is pulled onto the screen and accepted: on a screen from 0 with width
    // 800, x = 805 becomes 799.
    return InsideCursorRect(ScreenLayoutPort().ScreenAreaRect(kDrawingArea), x, y);
  }
  const TIntRect screen = ScreenLayoutPort().ScreenAreaRect(kWholeScreenArea);
  // An empty screen rectangle would give the clamp an upper bound below its lower one, which
  // std::clamp does not allow, so that axis is skipped.
  if (screen.width > 0) x = std::clamp(x, screen.x, screen.x + screen.width - 1);
  if (screen.height > 0) y = std::clamp(y, screen.y, screen.y + screen.height - 1);
  return true;
}

void DrawRubberBand(const TVec3& point, bool showing) { DrawEchoOfKind(CurrentEchoKind(), point, showing); }

void DrawSnapMarkerCross(float x, float y) {
  constexpr std::int16_t kMarkColour = 1;
  const auto half = static_cast<float>(2 * EchoPixelSize());
  DrawEchoStroke(kMarkColour, MakeVec(x - half, y - half, 0), MakeVec(x + half, y + half, 0));
  DrawEchoStroke(kMarkColour, MakeVec(x - half, y + half, 0), MakeVec(x + half, y - half, 0));
}

void DrawReferenceMarker(float x, float y) {
  const TSystemVariables& sys = Sys();
  const std::int16_t colour = CursorColour();
  const double vx = sys.crosshairVector[0], vy = sys.crosshairVector[1];
  // Places points in the cross-hair's own axes, whose arm length is that of the vector. With the
  // vector (0, 10), one arm along is (x, y + 10) and one arm across is (x - 10, y).
  const auto at = [&](double along, double across) {
    return MakeVec(static_cast<float>(x + vx * along - vy * across), static_cast<float>(y + vy * along + vx * across), 0);
  };
  DrawEchoStroke(colour, at(-1, 0), at(1, 0));
  DrawEchoStroke(colour, at(0, -1), at(0, 1));
  // The drawing's box size in pixels; 0 draws no box.
  if (const int boxPixels = DrawingSettings().MarkerBox(); boxPixels > 0) {
    const float half = static_cast<float>(boxPixels * EchoPixelSize());
    const TVec3 square[4] = {MakeVec(x - half, y - half, 0), MakeVec(x + half, y - half, 0),
                             MakeVec(x + half, y + half, 0), MakeVec(x - half, y + half, 0)};
    DrawEchoPolygon(colour, square, 4, true);
  }
  if (sys.fixedOrtho) {
    // The arrow head points along the fixed direction, between 1.25 and 1.75 arms out.
    DrawEchoStroke(colour, at(1.75, 0), at(1.25, 0.25));
    DrawEchoStroke(colour, at(1.75, 0), at(1.25, -0.25));
  }
}

void DrawReferencePoint() {
  const TSystemVariables& sys = Sys();
  const TVec3 reference = MakeVec(sys.referencePoint[0], sys.referencePoint[1], sys.referencePoint[2]);
  const double pixel = EchoPixelSize();
  TSnapOptionsPort& options = SnapOptionsPort();
  if (const TSnapPoint* marker = GetSnapMarker(); marker != nullptr && options.ShowSnapMarker()) {
    // The tolerance is one pixel, but at most one drawing unit: 0.1 at 0.1 units per pixel, 1 at
    // 5. A snap marker this close to the reference point is drawn in place of the square.
    const double near = std::min(1.0, pixel);
    if (std::fabs(double(marker->point.x) - reference.x) <= near &&
        std::fabs(double(marker->point.y) - reference.y) <= near) {
      DrawSnapMarker(*marker);
      return;
    }
  }
  if (!options.ShowReferencePoint() || ScreenStatusPort().BirdsEyeShown()) return;
  const float half = static_cast<float>(kReferenceSquarePixels * pixel);
  const TVec3 square[4] = {MakeVec(reference.x - half, reference.y - half, 0),
                           MakeVec(reference.x + half, reference.y - half, 0),
                           MakeVec(reference.x + half, reference.y + half, 0),
                           MakeVec(reference.x - half, reference.y + half, 0)};
  DrawEchoPolygon(CursorColour(), square, 4, true);
}

void DeferEvent(const TEventRecord& event) {
  // Without an event layer or a deferred queue the event is dropped silently.
  if (TEventLayer* layer = EventLayer(); layer != nullptr && layer->deferred) EnqueueEvent(*layer->deferred, event);
}

bool CursorButtonHeld() { return CursorHolder().state.buttonHeld != 0; }
void SetCursorButtonHeld(bool held) { CursorHolder().state.buttonHeld = held ? 1 : 0; }

void CursorPointer(int& x, int& y) {
  const TEventLayer* layer = EventLayer();
  x = layer != nullptr ? layer->wait.pointerX : 0;
  y = layer != nullptr ? layer->wait.pointerY : 0;
}

bool CursorHints() {
  const TEventLayer* layer = EventLayer();
  return layer != nullptr && layer->wait.hints != 0;
}

TEventRegion* CursorRegionRoot() {
  TEventLayer* layer = EventLayer();
  return layer != nullptr ? layer->tracker.roots : nullptr;
}

bool RegisterEchoDrawer(int kind, TEchoDrawer drawer) {
  // DrawEchoOfKind handles the refused kinds before it looks at the drawers, so one registered for
  // them would never run. A later registration for the same kind replaces the earlier one.
  if (kind <= 0 || kind >= kEchoDrawerKinds || IsRubberBandCode(kind)) return false;
  switch (kind) {
    case kEchoDragBox:
    case kEchoAxisParts:
    case kEchoArrow:
    case kEchoObject: return false;
    default: break;
  }
  CursorHolder().drawers[kind] = drawer;
  return true;
}

// The object must outlive its use as echo or be given up with ReleaseEchoObject before it is
// destroyed, since drawing calls through this pointer.
void SetEchoObject(TEchoObject* object) {
  CursorHolder().echoObject = object;
  Sys().echoKind = kEchoObject;
}

void ReleaseEchoObject(TEchoObject* object) {
  // The comparison keeps a late release by an earlier object from removing its successor. The echo
  // kind stays as it is, and the null test in DrawEchoOfKind then skips the object.
  if (CursorHolder().echoObject == object) CursorHolder().echoObject = nullptr;
}

}  // namespace kv
