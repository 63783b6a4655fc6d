#include "display/display_services.h"
#include "display/faces/face_registration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "database/access/basic_vectoriser.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/ports/display.h"
#include "database/ports/symbols.h"
#include "display/devices/display_list_driver.h"
#include "display/devices/dpl_dll.h"
#include "display/devices/gdt_device.h"
#include "display/generators/basic_generators.h"
#include "display/generators/curve_generators.h"
#include "display/generators/solid_generators.h"
#include "display/generators/text_generators.h"
#include "display/generators/wall_dimension_generator.h"
#include "display/generators/wall_dimension_layout.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "display/ports/automation.h"
#include "display/ports/shell.h"
#include "display/probe/probe_generators.h"
#include "display/views/panes.h"
#include "display/views/pixel_zoom.h"
#include "display/views/view_modes.h"
#include "display/views/zoom_pan.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/display.h"
#include "engine/ports/global_commands.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/display.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

class TDevicePixels final : public TDisplayPort {
 public:
  void DevicePutBits(int x1, int y, int x2, const std::uint8_t* buffer, int count) override {
    if (!buffer || count <= 0) return;
    // The device takes the row without changing it; the procedure's signature is the driver's.
    std::span<std::uint8_t> row(const_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(count));
    kv::DevicePutBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x2),
                      static_cast<std::int16_t>(y), row);
  }
  void DeviceGetBits(int x1, int y, int x2, std::uint8_t* buffer, int count) override {
    if (!buffer || count <= 0) return;
    kv::DeviceGetBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x2),
                      static_cast<std::int16_t>(y), std::span<std::uint8_t>(buffer, static_cast<std::size_t>(count)));
  }
};

class TDrawingWindow final : public TDrawingWindowPort {
 public:
  // The extent the view window spans (SelectScreenArea's viewport of area 1): from the first
  // pixel to the last, one less than the pixels, and the height divided by the pixel aspect. Zooms
  // that centre or fit with the pixel counts put the far edge one pixel beyond the window.
  void DrawingWindowSize(int& width, int& height) override {
    const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
    width = area.right - area.left;
    height = static_cast<int>(std::trunc((area.bottom - area.top) / PixelAspect()));
  }
  void UpdateViewWindow() override { kv::UpdateViewWindow(); }
};

// The symbol library's own operation keeps what stands for it until that library is built.
class TSymbolServices final : public TSymbolServicesPort {
 public:
  TShortString RelativeSymbolPath(std::string_view path) override {
    return DefaultPort<TSymbolServicesPort>().RelativeSymbolPath(path);
  }
  void SelectScreenArea(int area) override { kv::SelectScreenArea(static_cast<std::int16_t>(area)); }
};

// Whether choosing a line type sets the factor is the drawing's line-type setting.
class TStyleInfo final : public TStyleInfoPort {
 public:
  void GetColourNameText(std::int16_t colour, bool trim, TShortString& text) override {
    kv::GetColourNameText(colour, trim, text);
  }
  bool FactorFollowsType() override { return kv::FactorFollowsType(); }
};

// Extents, picking and the window tests walk entities through the display's own generators; the
// segments reach their sink through the context's target record.
void SinkSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t, const TDrawAttributes&,
                 const TMat4& matrix) {
  (*static_cast<const TSegmentSink*>(ctx.targetData))(from, to, matrix);
}

void SinkProbePoint(TDisplayContext& ctx, const TVec3& point, const TMat4& matrix, std::int16_t) {
  (*static_cast<const TProbePointSink*>(ctx.targetData))(point, matrix);
}

void NoMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

// A type whose generator is not built yet keeps what the basic vectoriser gives it (texts as their
// frames, polygons as their edges), so that it can still be seen, found and fenced.
void BasicStandIn(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback,
                  TSegmentCallback segment, const TMat4& matrix) {
  TDrawAttributes attributes;
  GetDrawAttributes(ctx, entity, attributes);
  BasicVectoriseEntity(entity, [&](const TVec3& from, const TVec3& to, const TMat4& inner) {
    TMat4 walk;
    MulMatrix(inner, matrix, walk);
    segment(ctx, from, to, mode, attributes, walk);
  });
}

class TDisplayVectoriser final : public TVectoriserPort {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    switch (kind) {
      case TDisplayContextKind::screen: InitScreenDisplayContext(context); break;
      case TDisplayContextKind::pick: InitPickDisplayContext(context); break;
      case TDisplayContextKind::bounds: InitBoundsDisplayContext(context); break;
      case TDisplayContextKind::selectTest: InitSelectTestDisplayContext(context); break;
      case TDisplayContextKind::echo: InitEchoDisplayContext(context); break;
      case TDisplayContextKind::plot: InitPlotDisplayContext(context); break;
      case TDisplayContextKind::plain: kv::InitDisplayContext(context); break;
    }
  }
  void ProbeEntity(const TDisplayContext& context, const TEntityRecord& record, const TProbePointSink& point) override {
    TDisplayContext walk = context;
    walk.targetData = const_cast<TProbePointSink*>(&point);
    TMat4 identity;
    SetIdentity(identity);
    kv::ProbeEntity(walk, record, 1, SinkProbePoint, identity);
  }
  void VectoriseEntity(const TDisplayContext& context, const TEntityRecord& record,
                       const TSegmentSink& segment) override {
    TDisplayContext walk = context;
    walk.targetData = const_cast<TSegmentSink*>(&segment);
    TMat4 identity;
    SetIdentity(identity);
    kv::VectoriseEntity(walk, record, 1, NoMarker, SinkSegment, identity, false);
  }
  void DrawEntityInContext(const TDisplayContext& context, const TEntityRecord& record) override {
    TDisplayContext walk = context;
    kv::DrawEntityInContext(walk, record, 1, true);
  }
  void DrawEntityUntransformed(const TEntityRecord& record, int mode) override {
    kv::DrawEntityUntransformed(record, static_cast<std::int16_t>(mode));
  }
};

class TDisplayList final : public TDisplayListPort {
 public:
  // Picks find entities through the list only while its space is the mapping they are put in.
  std::int16_t DisplayListState() override {
    const std::int16_t mode = Sys().displayListMode;
    return mode == 2 && (!ListMappingActive() || DisplayListStale()) ? std::int16_t{1} : mode;
  }
  bool WorldToDevice(float x, float y, float& deviceX, float& deviceY) override {
    double dx = 0, dy = 0;
    kv::WorldToDevice(x, y, dx, dy);
    std::int16_t sx = 0, sy = 0;
    if (!ClampToDeviceShort(dx, sx) || !ClampToDeviceShort(dy, sy) || sx != std::round(dx) || sy != std::round(dy)) {
      return false;
    }
    deviceX = static_cast<float>(dx);
    deviceY = static_cast<float>(dy);
    return true;
  }
  void DisplayListStop() override { kv::DisplayListStop(); }
  void DisplayListSelectWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) override {
    DisplayListSetPickBox(TPoint16{x1, y1}, TPoint16{x2, y2});
  }
  void DisplayListPick(TEntityAddress& address) override {
    std::int32_t id = -1;
    kv::DisplayListPick(id);
    address = PickIdAddress(id);
  }
};

// The highlight of one entity waits for the probe and highlight services; the redraw switch is
// the layer commands' setting.
class TLayerDisplay final : public TLayerDisplayPort {
 public:
  int DrawLayerEntities(TEntityAddress layer, int mode) override {
    TDisplayContext ctx;
    InitScreenDisplayContext(ctx);
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, layer);
    return DrawEntitySet(ctx, filter, false, layer, static_cast<std::int16_t>(mode), true, true);
  }
  void RepaintDrawing(int flag) override { kv::RepaintDrawing(static_cast<std::int16_t>(flag)); }
  void DrawEntityHighlight(const TEntityRecord& record, bool on) override {
    TEntityRecord marked = record;
    kv::DrawEntityHighlight(on, marked, true, true);
  }
  bool RedrawSwitch() override { return ViewState().LayerRedraw(); }
};

class TEditDisplay final : public TEditDisplayPort {
 public:
  void BeginDeviceDraw() override {
    if (TGdtDevice* device = CurrentGraphicsDevice()) device->BeginDraw();
  }
  void EndDeviceDraw() override {
    if (TGdtDevice* device = CurrentGraphicsDevice()) device->EndDraw();
  }
  void DrawEntity(const TEntityRecord& record, int mode) override {
    kv::DrawEntity(record, static_cast<std::int16_t>(mode), true);
  }
  void FormatFileErrorText(std::int32_t code, std::string_view fileName) override {
    ShowFileErrorText(code, fileName);
  }
  void ReportEntityError(std::int16_t code, TEntityType type) override { kv::ReportEntityError(code, type); }
};

// The view matrices and the camera stay with the views' own keeping until the view commands are
// built; a refresh redraws the drawing window.
class TViewDisplay final : public TViewDisplayPort {
 public:
  void GetViewMatrices(TViewMatrices& matrices) override { Default().GetViewMatrices(matrices); }
  void SetViewMatrices(const TViewMatrices& matrices) override { Default().SetViewMatrices(matrices); }
  void GetViewCamera(TViewCamera& camera) override { Default().GetViewCamera(camera); }
  void SetViewCamera(const TViewCamera& camera) override { Default().SetViewCamera(camera); }
  void UpdateScaleStatus() override { DisplayShellPort().UpdateScaleStatus(); }
  void RefreshDisplay() override { RefreshScreen(kRefreshRedraw | kRefreshScreenRequest); }

 private:
  static TViewDisplayPort& Default() { return DefaultPort<TViewDisplayPort>(); }
};

// The cursor's view of the drawing window; the grid display takes a projected view's grid origin
// through the view itself, so the hand-over needs no keeping here.
class TCursorViewDisplay final : public TCursorViewPort {
 public:
  TCursorView CursorView() override {
    const TViewWindow& w = ViewWindow();
    return TCursorView{w.xmin, w.ymin, w.xmax, w.ymax, w.xmaxBesidePanel, w.pixelSizeX};
  }
  // The grid pass of the repaint takes the layer's origin through the view's plane matrix itself.
  void SetProjectedGridOrigin(const TVec3&) override {}
};

// The screen buttons' bars and texts on the graphics device, and the four-pane layout's items.
class TScreenDraw final : public TScreenDrawPort {
 public:
  void FillScreenBar(int x1, int y1, int x2, int y2, int colour) override {
    DeviceFillRect(Short(x1), Short(y1), Short(x2), Short(y2), Short(colour));
  }
  void DrawScreenText(int x, int y, std::string_view text, int colour, int background) override {
    DeviceText(Short(x), Short(y), text, Short(colour), Short(background), 1, 0);
  }
  int ScreenCharWidth() override { return Sys().charWidth > 0 ? Sys().charWidth : 8; }
  // Both the normal and the middle-button test take the pane layout's hit test.
  std::int16_t PaneLayoutItemAt(int x, int y, int) override { return PaneHitTest(PaneLayout(), x, y); }

 private:
  static std::int16_t Short(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }
};

// A client learns of a view moved with the cursor keys or PgUp/PgDn as of a display mode "changed"
// to the current one.
void NotifyViewMoved() {
  if (!DisplayEventsPort().ClientsConnected()) return;
  const std::int16_t kind = ViewState().ViewKind();
  DisplayEventsPort().DisplayModeChanged(kind, kind);
}

// The global commands' pan, zoom, history and pane commands on the current view.
class TGlobalView final : public TGlobalViewPort {
 public:
  void PaneCommand(std::int16_t command) override { kv::PaneCommand(PaneLayout(), command); }
  bool PanLeavesDisplayList(std::int16_t key) override { return kv::PanLeavesDisplayList(key); }
  bool ZoomLeavesDisplayList(std::int16_t step) override { return kv::ZoomLeavesDisplayList(step); }
  void PanViewRedraw(std::int16_t key) override {
    kv::PanViewRedraw(key);
    NotifyViewMoved();
  }
  void ZoomStepRedraw(std::int16_t step) override {
    kv::ZoomStepRedraw(step);
    NotifyViewMoved();
  }
  void PanToHomePoint(float x, float y) override {
    ZoomPanValues().homeX = x;
    ZoomPanValues().homeY = y;
    kv::PanViewRedraw(kPanHomeKey);
  }
  void RestorePreviousView() override { kv::RestorePreviousView(); }
  // The repaint's own pass, so a grid toggled or moved by a command lies on the very nodes a repaint
  // draws, and an erase removes exactly what was drawn.
  void DrawGridPass(std::int16_t mode, std::int16_t kind) override { kv::DrawGridPass(mode, kind); }
};

// The screen areas and the pointer as the event layer sees them: window pixels, y upward. The
// pointer is taken into the world by the view (pan origin and zoom) over the drawing window, which
// holds whether the display list records or not.
class TScreenLayout final : public TScreenLayoutPort {
 public:
  TIntRect ScreenAreaRect(int area) override {
    if (area < 0 || area > 3) return {0, 0, 0, 0};
    const TRect16& r = Sys().screenAreas[area];
    return {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
  }
  bool PixelZoomArea(TIntRect& rect) override { return PixelZoomWindowArea(rect); }
  void PointerToWorld(int x, int y, float world[3]) override {
    const TRect16& drawing = Sys().screenAreas[kAreaDrawingWindow];
    ScreenToWorld(world[0], world[1], static_cast<float>(x - drawing.left),
                  static_cast<float>((y - drawing.top) / PixelAspect()));
    world[2] = 0;
  }
  std::int16_t SelectScreenArea(std::int16_t area) override {
    const std::int16_t before = Sys().activeArea;
    kv::SelectScreenArea(area);
    return before;
  }
  void RefreshScreen(std::uint16_t refreshFlags) override { kv::RefreshScreen(refreshFlags); }
};

class TEchoDraw final : public TEchoDrawPort {
 public:
  void BeginDraw() override {
    if (TGdtDevice* device = CurrentGraphicsDevice()) device->BeginDraw();
  }
  void EndDraw() override {
    if (TGdtDevice* device = CurrentGraphicsDevice()) device->EndDraw();
  }
  void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2) override {
    kv::DrawWorldLine(colour, mode, x1, y1, x2, y2);
  }
  void DrawEchoLine(const TVec3& from, const TVec3& to, std::int16_t mode) override {
    kv::DrawEchoLine(from, to, mode);
  }
  void DrawEchoMarker(const TVec3& point, std::int16_t mode, bool plan) override {
    kv::DrawEchoMarker(point, mode, plan);
  }
  bool TransformPointForView(const TDisplayContext& context, TVec3& point, bool keepZ) override {
    TMat4 identity;
    SetIdentity(identity);
    return kv::TransformPointForView(context, point, identity, keepZ);
  }
  bool TransformSegmentForView(const TDisplayContext& context, TVec3& from, TVec3& to, bool keepZ) override {
    TMat4 identity;
    SetIdentity(identity);
    return ClipSegmentForView(context, from, to, keepZ, identity);
  }
  void DrawEntityInMode(const TDisplayContext& context, const TEntityRecord& record, std::int16_t mode,
                        bool pickIds) override {
    TDisplayContext walk = context;
    BeginDraw();
    DrawEntityAsGiven(walk, record, mode, pickIds);
    EndDraw();
  }
  void DrawTextCursor(std::int16_t font, std::int16_t mode, float x, float y, float height, float angle, float slant,
                      float aspect) override {
    kv::DrawTextCursor(font, mode, x, y, height, angle, slant, aspect);
  }
  void ShowArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour) override {
    DeviceArrowCursor(x, y, colour);
  }
  void RemoveArrowCursor() override { DeviceRemoveArrowCursor(); }
  void ShowCrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t colour,
                       const TIntRect& zoom, std::int16_t zoomScale) override {
    const auto word = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    DeviceCrossCursor(x, y, width, height, colour, word(zoom.x), word(zoom.y), word(zoom.x + zoom.width - 1),
                      word(zoom.y + zoom.height - 1), zoomScale);
  }
  void RemoveCrossCursor() override { DeviceRemoveCrossCursor(); }
};

class TDisplayMode final : public TDisplayModePort {
 public:
  void SetDisplayMode(std::int16_t kind) override { kv::SetDisplayMode(kind); }
};

class TReplayBreak final : public TReplayBreakPort {
 public:
  void CursorKeyDuringReplay() override { NoteCursorKeyDuringReplay(); }
};

}  // namespace

void RegisterDisplayGenerators() {
  RegisterBasicGenerators();
  RegisterCurveGenerators();
  RegisterTextGenerators();
  RegisterSolidGenerators();
  RegisterProbeGenerators();
  RegisterWallGenerators();
  RegisterWallDimensionGenerator();
  RegisterFaceGenerators();
  for (int type = 1; type <= kMaxEntityType; ++type) {
    const auto t = static_cast<TEntityType>(type);
    if (t != TEntityType::symbol && t != TEntityType::xref && !HasDrawGenerator(t)) {
      RegisterDrawGenerator(t, BasicStandIn);
    }
  }
}

void AssignDisplayListBreakHandler() {
  CurrentDisplayListDriver().SetOnBrkprss([](IDisplayListDevice& device) {
    device.SetOnBreak(static_cast<std::int16_t>(BreakPort().CheckBreak()));
  });
}

void ListDisplayListDevice(TPortList& list) {
  list.push_back({"IDisplayListDevice", "display", "drivers", !DisplayListDriverLoaded()});
}

void InstallDisplayServices() {
  static TDevicePixels pixels;
  static TDrawingWindow drawingWindow;
  static TSymbolServices symbolServices;
  static TStyleInfo styleInfo;
  InstallPort<TDisplayPort>(&pixels);
  InstallPort<TDrawingWindowPort>(&drawingWindow);
  InstallPort<TSymbolServicesPort>(&symbolServices);
  InstallPort<TStyleInfoPort>(&styleInfo);
  InstallPort<TWallDimLayoutPort>(&WallDimLayoutService());
  static TDisplayVectoriser vectoriser;
  static TDisplayList displayList;
  static TLayerDisplay layerDisplay;
  static TEditDisplay editDisplay;
  static TViewDisplay viewDisplay;
  static TReplayBreak replayBreak;
  InstallPort<TVectoriserPort>(&vectoriser);
  InstallPort<TDisplayListPort>(&displayList);
  InstallPort<TLayerDisplayPort>(&layerDisplay);
  InstallPort<TEditDisplayPort>(&editDisplay);
  InstallPort<TViewDisplayPort>(&viewDisplay);
  InstallPort<TReplayBreakPort>(&replayBreak);
  static TCursorViewDisplay cursorView;
  static TScreenDraw screenDraw;
  InstallPort<TCursorViewPort>(&cursorView);
  InstallPort<TScreenDrawPort>(&screenDraw);
  static TScreenLayout screenLayout;
  InstallPort<TScreenLayoutPort>(&screenLayout);
  static TEchoDraw echoDraw;
  InstallPort<TEchoDrawPort>(&echoDraw);
  static TDisplayMode displayMode;
  InstallPort<TDisplayModePort>(&displayMode);
  static TGlobalView globalView;
  InstallPort<TGlobalViewPort>(&globalView);
  InstallPaneServices();
  InstallPixelZoomServices();
  RegisterDisplayGenerators();
  AssignDisplayListBreakHandler();
  RegisterViewModes();
}

}  // namespace kv
