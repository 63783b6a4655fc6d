#pragma once
// The cursor of the drawing window and the dispatch of the echo that follows it. While a mode
// waits for input the screen-element layer shows, moves and hides the cursor through the engine's
// TScreenCursorPort (EngineCursor); the cursor draws the picture of its shape at the snapped
// pointer (crosshair marker, reference square or snap marker, text cursor, the device's own arrow
// or cross-hair) and the echo of the running command's echo kind. Every picture is drawn in
// exclusive-or, so hiding draws it once more; what was shown is remembered, and hiding draws that
// again, so a change of the snap or of the echo kind in between leaves no ghost on the screen.
//
// Echo kinds of later subsystems register their drawers here (RegisterEchoDrawer); an unregistered
// kind draws only the line from the base point, when that is on. Kind 117 is the echo object of a
// command-object mode.
//
// Main thread only. The state lives in the context, from StartCursor (called by StartEventLayer).
#include <cstdint>

#include "engine/input/event_queue.h"
#include "engine/ports/display.h"
#include "foundation/core/rectangles.h"
#include "geometry/vectors.h"

namespace kv {

struct TEventRegion;

// Cursor shapes.
inline constexpr std::int16_t kCursorArrow = 0;        // the device's arrow, no echo
inline constexpr std::int16_t kCursorCrosshair = 1;    // reference, crosshair marker and echo
inline constexpr std::int16_t kCursorText = 2;         // the text cursor and the echo
inline constexpr std::int16_t kCursorReference = 3;    // reference and echo
inline constexpr std::int16_t kCursorDeviceCross = 4;  // the device's cross-hair
inline constexpr std::int16_t kCursorEchoOnly = 5;
inline constexpr std::int16_t kCursorAlwaysCrosshair = 6;
// 7 to 10: the window system's sizing cursors (platform/desktop/window_cursor.h); no echo.
inline constexpr std::int16_t kCursorFirstSizing = 7;
inline constexpr std::int16_t kCursorLastSizing = 10;

// Echo kinds the cursor draws itself.
inline constexpr std::int16_t kEchoRubberRectangle = 0;
inline constexpr std::int16_t kEchoDragBox = 3;
inline constexpr std::int16_t kEchoAxisParts = 9;
inline constexpr std::int16_t kEchoPlotFrame = 12;
inline constexpr std::int16_t kEchoCoordinates = 34;
inline constexpr std::int16_t kEchoArrow = 51;
inline constexpr std::int16_t kEchoObject = 117;

struct TCursorState {
  std::uint8_t buttonHeld = 0;  // item regions read it when the pointer enters them
  TIntRect clip{};              // the screen area the cursor lives in
  std::int32_t colour = 15;
  std::uint8_t shape = kCursorCrosshair;
  std::uint8_t follows = 0;  // drawn by the device or the window system; only the position is tracked
  std::uint8_t visible = 0;  // the picture is on the screen
  // What the picture on the screen was drawn with.
  std::uint8_t shownShape = 0;
  std::int16_t shownX = 0, shownY = 0;
  TVec3 shownPoint{};
  std::int16_t shownEchoKind = 0;
  std::uint8_t windowShape = 0;  // the window system's cursor as last set: 0 or 7 to 10
};
TCursorState& CursorState();

// A fresh state (clip rectangle from screen area 0, colour 15, shape 1, nothing shown) and the
// engine's cursor as TScreenCursorPort, unless a stand-in is installed already; the stop gives the
// port back when it is still the engine's.
void StartCursor();
void StopCursor();
TScreenCursorPort& EngineCursor();

// x, y in window pixels (y upward). The raw and snapped points follow the pointer.
void ShowCursor(std::int16_t shape, int x, int y);
void HideCursor(std::int16_t shape, int x, int y);
// Through the wait state's pointer, its cursor-on flag and the visible flag.
void ShowCrosshair();
void HideCrosshair();
void MoveCrosshair(int x, int y);
void SetCursorShape(std::int16_t shape);
// The current shape at the wait state's pointer, the visible flag neither tested nor changed: for
// windows that draw over the drawing (the pixel zoom) and bracket their drawing with them.
void ShowCursorAtPointer();
void HideCursorAtPointer();
std::int16_t ChooseCursorShape(int x, int y);
// False when the point is to be refused (a digitizer in tablet mode off the drawing area);
// otherwise the point is clamped into the whole screen.
bool ClipCursorPoint(int& x, int& y);

// The echo of the current echo kind at the point; `showing` is what kind 117's object is told.
void DrawRubberBand(const TVec3& point, bool showing);
// The crosshair marker at the world point, and the reference square (or the snap marker).
void DrawReferenceMarker(float x, float y);
// A diagonal cross of two pixels' arms in colour 1 (XOR): a mark of a typed reference point.
void DrawSnapMarkerCross(float x, float y);
void DrawReferencePoint();

// Appended to the queue that the input wait empties when it goes idle.
void DeferEvent(const TEventRecord& event);

bool CursorButtonHeld();
void SetCursorButtonHeld(bool held);
// The wait state's pointer and hints flag, and the region tree's root list (nullptr, 0 and false
// before the layer starts).
void CursorPointer(int& x, int& y);
bool CursorHints();
TEventRegion* CursorRegionRoot();

// An echo drawer of a later subsystem, called with the echo point while its kind is set.
using TEchoDrawer = void (*)(const TVec3& point);
inline constexpr int kEchoDrawerKinds = 256;
// False for a kind outside 1..255 or one the engine draws itself; nullptr takes a drawer away.
bool RegisterEchoDrawer(int kind, TEchoDrawer drawer);

// A command object that draws its own feedback at the cursor.
class TEchoObject {
 public:
  virtual ~TEchoObject() = default;
  // showing: true when the echo is drawn at the point, false when it is taken away.
  virtual void DrawEcho(const TVec3& point, bool showing) = 0;
};
// Makes the object the echo object and sets echo kind 117.
void SetEchoObject(TEchoObject* object);
// The object is going: it is no echo object any more (kind 117 then draws nothing).
void ReleaseEchoObject(TEchoObject* object);

}  // namespace kv
