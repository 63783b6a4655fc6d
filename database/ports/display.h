#pragma once
// What the drawing database asks of the display: its ports, each naming its implementer.
#include <cstdint>
#include <functional>
#include <string_view>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/core/port.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// What picking asks of the display list: its state, and the entities recorded inside a pick
// window, so that only the entities near a point are read.
// The state in which the display list answers picks.
inline constexpr std::int16_t kDisplayListActive = 2;

class TDisplayListPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TDisplayListPort() = default;
  // The display-list state word that the display keeps current.
  virtual std::int16_t DisplayListState() = 0;
  // The device point of a world point; false when it lies outside the device range.
  virtual bool WorldToDevice(float x, float y, float& deviceX, float& deviceY) = 0;
  virtual void DisplayListStop() = 0;
  virtual void DisplayListSelectWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) = 0;
  // The next entity inside the pick window; a negative block number ends the list.
  virtual void DisplayListPick(TEntityAddress& address) = 0;
};

// The default has no display list (state 0).
template <>
TDisplayListPort& DefaultPort<TDisplayListPort>();
inline TDisplayListPort& DisplayListPort() { return Port<TDisplayListPort>(); }
// nullptr restores the default.
inline void InstallDisplayListPort(TDisplayListPort* port) { InstallPort(port); }

// What the zoom table asks of the display: the size of the drawing window, and the view window
// recomputed after the zoom table of a loaded drawing changed.
class TDrawingWindowPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TDrawingWindowPort() = default;
  // In pixels, as the view window spans them: the drawing window's viewport width (its last pixel
  // less its first) and its height divided by the pixel aspect, so that an origin and a zoom factor
  // put the window's centre where the view window has it.
  virtual void DrawingWindowSize(int& width, int& height) = 0;
  virtual void UpdateViewWindow() = 0;
};

// The default has a window of 0 x 0 pixels and does nothing.
template <>
TDrawingWindowPort& DefaultPort<TDrawingWindowPort>();
inline TDrawingWindowPort& DrawingWindowPort() { return Port<TDrawingWindowPort>(); }
// nullptr restores the default.
inline void InstallDrawingWindowPort(TDrawingWindowPort* port) { InstallPort(port); }

// What the undo journal and the journalled edits ask of the display: a batch of drawing opened
// and closed around a run of changes, one entity erased or drawn in the current view, and the
// info-line reports of a file error and of one entity.
inline constexpr int kDrawErase = 0;
inline constexpr int kDrawDraw = 1;
inline constexpr int kDrawMarker = 3;  // a point entity shown as a marker of the moment

class TEditDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TEditDisplayPort() = default;
  virtual void BeginDeviceDraw() = 0;
  virtual void EndDeviceDraw() = 0;
  // mode kDrawErase, kDrawDraw or kDrawMarker.
  virtual void DrawEntity(const TEntityRecord& record, int mode) = 0;
  // The text of a file error (a Windows error code) for the file (an OEM name) on the info line.
  virtual void FormatFileErrorText(std::int32_t code, std::string_view fileName) = 0;
  // The text of the code with the entity type's name on the info line.
  virtual void ReportEntityError(std::int16_t code, TEntityType type) = 0;
};

// The default draws and shows nothing, until the display installs its own.
template <>
TEditDisplayPort& DefaultPort<TEditDisplayPort>();
inline TEditDisplayPort& EditDisplayPort() { return Port<TEditDisplayPort>(); }
// nullptr restores the default.
inline void InstallEditDisplayPort(TEditDisplayPort* port) { InstallPort(port); }

// What the layer list and the layer choice ask of the display: a layer's entities drawn or
// erased, the drawing window painted anew, one entity's highlight, and the redraw switch that
// says whether a layer switched on is drawn at once.
struct TEntityRecord;

class TLayerDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TLayerDisplayPort() = default;
  // Every entity of the layer through the screen's display pipeline; mode 0 erases, 1 draws. The
  // break code of the walk (TBreakPort).
  virtual int DrawLayerEntities(TEntityAddress layer, int mode) = 0;
  // flag 0 a partial, 1 a full repaint.
  virtual void RepaintDrawing(int flag) = 0;
  virtual void DrawEntityHighlight(const TEntityRecord& record, bool on) = 0;
  virtual bool RedrawSwitch() = 0;
};

// The default draws nothing and has the redraw switch on.
template <>
TLayerDisplayPort& DefaultPort<TLayerDisplayPort>();
inline TLayerDisplayPort& LayerDisplayPort() { return Port<TLayerDisplayPort>(); }
// nullptr restores the default.
inline void InstallLayerDisplayPort(TLayerDisplayPort* port) { InstallPort(port); }

// What the style information of the info line (database/style_info.h) asks of later subsystems:
// the name of a colour (the palette of the display) and whether choosing a line type sets the
// style's line-type factor from the type (a drawing setting of the line-type commands). The
// default names a colour by its number and leaves the factor alone, until those subsystems install
// their own.
class TStyleInfoPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TStyleInfoPort() = default;
  // text := the name of colour n; with trim, without its trailing blanks.
  virtual void GetColourNameText(std::int16_t colour, bool trim, TShortString& text) = 0;
  virtual bool FactorFollowsType() = 0;
};

template <>
TStyleInfoPort& DefaultPort<TStyleInfoPort>();
inline TStyleInfoPort& StyleInfoPort() { return Port<TStyleInfoPort>(); }
// nullptr restores the default.
inline void InstallStyleInfoPort(TStyleInfoPort* port) { InstallPort(port); }

// What extents, picking and the window tests ask of the display's vectorisers: the points and the
// segments an entity is drawn with, in a display context of the kind asked for, and drawing one
// entity on the screen.
//
// Until the display installs its vectorisers the default (basic_vectoriser.h) draws lines,
// circles, arcs, points, texts, polygons, polylines and symbol inserts with their members in the
// plan; every other type gives nothing.
// Every point is handed with the transform of the symbol inserts it lies in (the identity outside
// them); the receiver transforms it.
using TProbePointSink = std::function<void(const TVec3& point, const TMat4& matrix)>;
using TSegmentSink = std::function<void(const TVec3& from, const TVec3& to, const TMat4& matrix)>;

class TVectoriserPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TVectoriserPort() = default;
  virtual void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) = 0;
  // Every point the entity is drawn with.
  virtual void ProbeEntity(const TDisplayContext& context, const TEntityRecord& record,
                           const TProbePointSink& point) = 0;
  // Every segment the entity is drawn with.
  virtual void VectoriseEntity(const TDisplayContext& context, const TEntityRecord& record,
                               const TSegmentSink& segment) = 0;
  virtual void DrawEntityInContext(const TDisplayContext& context, const TEntityRecord& record) = 0;
  // Drawn (kDrawDraw) or erased (kDrawErase) without the view's projection (the plan matrix).
  virtual void DrawEntityUntransformed(const TEntityRecord& record, int mode) = 0;
};

template <>
TVectoriserPort& DefaultPort<TVectoriserPort>();
inline TVectoriserPort& VectoriserPort() { return Port<TVectoriserPort>(); }
// nullptr restores the default.
inline void InstallVectoriserPort(TVectoriserPort* port) { InstallPort(port); }

// What the views ask of the display: its view matrices, the camera values it keeps with the view
// state (the perspective switch and the two points a view carries, the perspective camera and the
// plan reference point), the scale shown in the status bar and a repaint. The pan origin, zoom
// factor and zoom step are the zoom table's (zoom_table.h); the view window is recomputed through
// TDrawingWindowPort.
struct TViewMatrices {
  TMat4 parallel{};
  TMat4 perspective{};
  TMat4 effective{};  // the one in use
  TMat4 inverse{};    // of the effective one
};

struct TViewCamera {
  bool perspective = false;
  TVec3 point1{}, point2{};  // the two points of the view state that a view keeps
  TVec3 perspectiveFirst{}, perspectiveSecond{};
  float perspectiveValue = 0;  // the Single of the perspective camera
  TVec3 planReference{};
};

class TViewDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TViewDisplayPort() = default;
  virtual void GetViewMatrices(TViewMatrices& matrices) = 0;
  virtual void SetViewMatrices(const TViewMatrices& matrices) = 0;
  virtual void GetViewCamera(TViewCamera& camera) = 0;
  virtual void SetViewCamera(const TViewCamera& camera) = 0;
  virtual void UpdateScaleStatus() = 0;
  virtual void RefreshDisplay() = 0;
};

// The default keeps the matrices (identity at first) and the camera as they are set, per context,
// and shows and repaints nothing.
template <>
TViewDisplayPort& DefaultPort<TViewDisplayPort>();
inline TViewDisplayPort& ViewDisplayPort() { return Port<TViewDisplayPort>(); }
// nullptr restores the default.
inline void InstallViewDisplayPort(TViewDisplayPort* port) { InstallPort(port); }

// What a new layer asks of the current view: the height its grid origin starts at.
class TViewPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TViewPort() = default;
  virtual float GridOriginZ() = 0;
};

// The default answers 0.
template <>
TViewPort& DefaultPort<TViewPort>();
inline TViewPort& ViewPort() { return Port<TViewPort>(); }
// nullptr restores the default.
inline void InstallViewPort(TViewPort* port) { InstallPort(port); }

}  // namespace kv
