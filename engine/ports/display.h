#pragma once
// What the command engine asks of the display: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "foundation/core/rectangles.h"
#include "geometry/vectors.h"

namespace kv {

// What the gate asks of the redraw: a cursor key during CheckBreak interrupts a display-list replay
// that is under way. The display installs it; the default does nothing.
class TReplayBreakPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TReplayBreakPort() = default;
  virtual void CursorKeyDuringReplay() = 0;
};
template <>
TReplayBreakPort& DefaultPort<TReplayBreakPort>();
inline TReplayBreakPort& ReplayBreakPort() { return Port<TReplayBreakPort>(); }
inline void InstallReplayBreakPort(TReplayBreakPort* port) { InstallPort(port); }

// What the cursor snap asks of the view: the visible world window of the drawing, the world
// length of one pixel, and the grid display's origin in a projected view. The display installs
// it; the default window takes in the whole plane at one unit a pixel, and the grid display
// gets nothing.
struct TCursorView {
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  float xmaxBesidePanel = 0;  // the world x of the last pixel beside the side panel
  float pixelSize = 0;        // world length of one screen pixel
};

class TCursorViewPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TCursorViewPort() = default;
  virtual TCursorView CursorView() = 0;
  // A projected view (kinds 1, 5 to 8) shows the layer's grid about this origin, which the
  // display takes through the view's plane matrix.
  virtual void SetProjectedGridOrigin(const TVec3& origin) = 0;
};
template <>
TCursorViewPort& DefaultPort<TCursorViewPort>();
inline TCursorViewPort& CursorViewPort() { return Port<TCursorViewPort>(); }
inline void InstallCursorViewPort(TCursorViewPort* port) { InstallPort(port); }

// What the screen elements ask of the display: the bars and texts that draw the screen buttons, in
// screen pixels and palette colours, and the item hit test of the four-pane view layout (its items
// carry codes 6001 to 6016). The display installs it; the default draws nothing and finds no item.
class TScreenDrawPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TScreenDrawPort() = default;
  // The rectangle x1..x2, y1..y2, inclusive.
  virtual void FillScreenBar(int x1, int y1, int x2, int y2, int colour) = 0;
  virtual void DrawScreenText(int x, int y, std::string_view text, int colour, int background) = 0;
  // The width of one character of the screen font; the default answers 8.
  virtual int ScreenCharWidth() = 0;
  // Mode 0 the normal test, 2 the one for middle-button clicks; 0 for no item.
  virtual std::int16_t PaneLayoutItemAt(int x, int y, int mode) = 0;
};
template <>
TScreenDrawPort& DefaultPort<TScreenDrawPort>();
inline TScreenDrawPort& ScreenDrawPort() { return Port<TScreenDrawPort>(); }
inline void InstallScreenDrawPort(TScreenDrawPort* port) { InstallPort(port); }

// What the screen elements ask of the display's pixel-zoom window, which magnifies the pixels
// around the pointer over an image slot. The display installs it; by default no window exists.
class TPixelZoomPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TPixelZoomPort() = default;
  virtual bool PixelZoomExists() = 0;
  virtual bool PixelZoomShown() = 0;
  // Magnifies the pixels around the pointer into the shown window.
  virtual void MagnifyPixelZoom(int x, int y) = 0;
  // Moves the hidden window along with the pointer.
  virtual void FollowPixelZoom(int x, int y) = 0;
  // Opens the window over the rectangle (through the display list when it is on); a failure is
  // reported by the display.
  virtual void OpenPixelZoom(int x1, int y1, int x2, int y2) = 0;
  // Closes it and restores what it covered.
  virtual void ClosePixelZoom() = 0;
  // The zoom command's switch and magnification of the window; without a window it stays off at 1.
  virtual bool PixelZoomOn() = 0;
  virtual void SetPixelZoomOn(bool on) = 0;
  virtual std::int16_t PixelZoomScale() = 0;
  virtual void SetPixelZoomScale(std::int16_t scale) = 0;
  // The graphics driver draws the zoom itself, as part of its cross-hair cursor.
  virtual bool PixelZoomDrawnByDriver() = 0;
};
template <>
TPixelZoomPort& DefaultPort<TPixelZoomPort>();
inline TPixelZoomPort& PixelZoomPort() { return Port<TPixelZoomPort>(); }
inline void InstallPixelZoomPort(TPixelZoomPort* port) { InstallPort(port); }

// What the screen-element layer asks of the display's screen layout: the rectangles of screen areas
// 0 (the whole graphics screen), 1 (the drawing window), 2 (the drawing area) and 3 (the side area)
// and of the pixel-zoom window while it exists, in the pointer's frame (window pixels, y upward);
// the device-to-world mapping of a pointer position; the choice of the active screen area, which
// sets the device mapping's world window to that area's view; and the screen refresh after a
// resize. The display installs it; the default has empty areas, maps a pixel to the same world
// numbers, and selects and refreshes nothing.
class TScreenLayoutPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TScreenLayoutPort() = default;
  virtual TIntRect ScreenAreaRect(int area) = 0;
  // False while no pixel-zoom window exists.
  virtual bool PixelZoomArea(TIntRect& rect) = 0;
  virtual void PointerToWorld(int x, int y, float world[3]) = 0;
  // Answers the area that was active.
  virtual std::int16_t SelectScreenArea(std::int16_t area) = 0;
  virtual void RefreshScreen(std::uint16_t refreshFlags) = 0;
};
template <>
TScreenLayoutPort& DefaultPort<TScreenLayoutPort>();
inline TScreenLayoutPort& ScreenLayoutPort() { return Port<TScreenLayoutPort>(); }
inline void InstallScreenLayoutPort(TScreenLayoutPort* port) { InstallPort(port); }

// What the screen-element layer asks of the cursor: the crosshair shown, hidden and moved with the
// pointer, its shape for a pointer position, and the rectangle drag echo a pressed region starts.
// The engine's cursor (engine/feedback/cursor.h) serves it from the start of the layer, a seam kept so that
// the layer's tests can stand in; the default draws no cursor and chooses shape 0.
class TScreenCursorPort {
 public:
  static constexpr std::string_view kImplementer = "engine";  // a seam for tests
  virtual ~TScreenCursorPort() = default;
  virtual void ShowCursor() = 0;
  virtual void HideCursor() = 0;
  virtual void MoveCursor(int x, int y) = 0;
  virtual std::int16_t CursorShapeAt(int x, int y) = 0;
  // `follows`: the shape moves with the pointer as the crosshair does.
  virtual void SetCursorShape(std::int16_t shape, bool follows) = 0;
  virtual void SetRectangleEcho(int sizeX, int sizeY) = 0;
};
template <>
TScreenCursorPort& DefaultPort<TScreenCursorPort>();
inline TScreenCursorPort& ScreenCursorPort() { return Port<TScreenCursorPort>(); }
inline void InstallScreenCursorPort(TScreenCursorPort* port) { InstallPort(port); }

// What the cursor, the rubber-band echoes, the highlight, the edit frame and the snap marker ask of
// the display. Drawing goes to the graphics device between BeginDraw and EndDraw. Lines and markers
// take an output mode: -1 draws in exclusive-or, so the same picture drawn twice leaves the screen
// as it was. The display installs it; the default draws nothing and sees every point.
class TEchoDrawPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TEchoDrawPort() = default;
  virtual void BeginDraw() = 0;
  virtual void EndDraw() = 0;
  // A line in the coordinates of the view's plane (the cursor's and the snapped points' frame).
  virtual void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2) = 0;
  // A segment in drawing coordinates in the current style, through the view's projection and clip
  // (for a plan view the same as a world line).
  virtual void DrawEchoLine(const TVec3& from, const TVec3& to, std::int16_t mode) = 0;
  // A square marker a few pixels across; `plan`: without the view's projection.
  virtual void DrawEchoMarker(const TVec3& point, std::int16_t mode, bool plan) = 0;
  // The point taken through the context's view projection (the view's plane for a projected view);
  // false when it is not visible. keepZ keeps the depth in z.
  virtual bool TransformPointForView(const TDisplayContext& context, TVec3& point, bool keepZ) = 0;
  // The segment taken through the context's view projection and clipped to what the view shows;
  // false when nothing of it is visible.
  virtual bool TransformSegmentForView(const TDisplayContext& context, TVec3& from, TVec3& to, bool keepZ) = 0;
  // The entity drawn on the screen through the context with vectoriser mode 0 (erase) or 1 (draw),
  // in its highlighted look exactly while the context's highlight switch is set (whatever its
  // selection sets say); pick identifiers only with pickIds.
  virtual void DrawEntityInMode(const TDisplayContext& context, const TEntityRecord& record, std::int16_t mode,
                                bool pickIds) = 0;
  // The text cursor figure of one character cell at (x, y) in the vector font.
  virtual void DrawTextCursor(std::int16_t font, std::int16_t mode, float x, float y, float height, float angle,
                              float slant, float aspect) = 0;
  // The graphics device's own cursors at window pixels (y upward); the cross-hair cursor with the
  // pixel-zoom rectangle and scale (0: no zoom).
  virtual void ShowArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour) = 0;
  virtual void RemoveArrowCursor() = 0;
  virtual void ShowCrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                               std::int16_t colour, const TIntRect& zoomRect, std::int16_t zoomScale) = 0;
  virtual void RemoveCrossCursor() = 0;
};
template <>
TEchoDrawPort& DefaultPort<TEchoDrawPort>();
inline TEchoDrawPort& EchoDrawPort() { return Port<TEchoDrawPort>(); }
inline void InstallEchoDrawPort(TEchoDrawPort* port) { InstallPort(port); }

// What the point input asks of the redraw: the display mode (the view kind) in which a point is to
// be given, as SetDisplayMode of the display sets it (kind 4 returns from a 3D view to the one
// remembered). The display installs it; the default changes nothing.
class TDisplayModePort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TDisplayModePort() = default;
  virtual void SetDisplayMode(std::int16_t kind) = 0;
};
template <>
TDisplayModePort& DefaultPort<TDisplayModePort>();
inline TDisplayModePort& DisplayModePort() { return Port<TDisplayModePort>(); }
inline void InstallDisplayModePort(TDisplayModePort* port) { InstallPort(port); }

}  // namespace kv
