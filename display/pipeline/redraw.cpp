#include "display/pipeline/redraw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw_bands.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/segment_cache.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/walk_index.h"
#include "display/pipeline/world_primitives.h"
#include "display/ports/automation.h"
#include "display/ports/render.h"
#include "display/ports/shell.h"
#include "display/ports/solids.h"
#include "display/ports/symbols.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "geometry/grid_frame.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// View state.
constexpr int kRedrawRequestAt = 16;   // byte
constexpr int kRememberedKindAt = 324;  // i16, the kind a return from a 3D view goes back to
constexpr int kFillSwitchAt = 692;      // byte
// Drawing settings.
constexpr int kDotColourAt = 60;
constexpr int kCrossColourAt = 62;
constexpr int kCrossHalfPixelsAt = 64;
constexpr int kGridMinPixelsAt = 166;
constexpr int kCurrentLayerOrderAt = 1012;

constexpr int kHighlightSet = 10;
constexpr std::int16_t kLayerSkippedMessage = Msg(1171);
constexpr std::int16_t kRepaintStoppedMessage = Msg(68);
constexpr std::int16_t kGridTooDenseMessage = Msg(103);
constexpr std::int16_t kNavigatorMetresMessage = Msg(2275);
constexpr double kMetresPerUnit = 0.00079375;
constexpr double kDefaultNavigatorMetres = 500;
constexpr int kMaxFillDepth = 5;

enum TLayerOrder : std::int16_t { kCurrentFirst = 0, kCurrentLast = 1, kCurrentInPlace = 2 };

struct TRedrawState {
  std::int16_t fillState = 0;
  std::int16_t replayState = 0;
  bool thresholdLoaded = false;
  double navigatorThreshold = 0;
};

TRedrawState& Redraw() { return Ctx().State<TRedrawState>(); }

TMat4 Identity() {
  TMat4 m;
  SetIdentity(m);
  return m;
}

void BeginDeviceDraw() {
  if (TGdtDevice* device = CurrentGraphicsDevice()) device->BeginDraw();
}

void EndDeviceDraw() {
  if (TGdtDevice* device = CurrentGraphicsDevice()) device->EndDraw();
}

std::int16_t CurrentLayerOrder() { return DrawingSettings().Short(kCurrentLayerOrderAt); }

TEntityAddress CurrentLayerAddress() { return DrawingSettings().Address(settings_at::kCurrentLayer); }

std::int16_t PollBreak() { return static_cast<std::int16_t>(BreakPort().CheckBreak()); }

// A member of the drawing's hidden set (an import being placed) stays off the screen, the display
// list and the fills, whichever way it would be drawn.
bool MemberOfHiddenSet(const TEntityRecord& entity) {
  const std::int16_t set = HiddenSelectionSet();
  return set > 0 && set < 16 && IsInSelectionSet(set, entity);
}

void DrawOne(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, bool pickIds,
             const TMat4& start) {
  if (MemberOfHiddenSet(entity)) return;
  ctx.highlight = IsInSelectionSet(kHighlightSet, entity) ? 1 : 0;
  if (Sys().outputRedirect == kRedirectDwf) {
    if (const TVectorOutputConversion convert = VectorOutputConversion()) {
      TEntityRecord given = entity;
      if (convert(given)) {
        VectoriseEntity(ctx, given, mode, DrawViewMarker, DrawStyledSegment, start, pickIds);
        return;
      }
    }
  }
  VectoriseEntity(ctx, entity, mode, DrawViewMarker, DrawStyledSegment, start, pickIds);
}

std::int16_t WalkSet(TDisplayContext& ctx, TEntityFilter& filter, std::int16_t mode, bool pickIds,
                     TLayerWalkRecorder* recorder = nullptr) {
  TRecordStore& store = filter.store ? *filter.store : DrawingStore();
  TEntityRecord entity;
  const TMat4 start = ViewStartMatrix(ctx);
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntityFrom(entity, at, store);
       at = NextFilteredEntity(entity, filter)) {
    PrefetchRecord(store, entity.next);
    DrawOne(ctx, entity, mode, pickIds, start);
    if (recorder) recorder->Add(ctx, entity);
    if (PollUserBreak(ctx)) break;
  }
  return ctx.breakState;
}

// A 3D view's layer: drawn from its kept model-space segments when nothing but the view changed
// since they were kept, else walked and kept on the way.
std::int16_t WalkLayerThroughCache(TDisplayContext& ctx, TEntityFilter& filter, std::int16_t mode, bool pickIds) {
  const TMat4 start = ViewStartMatrix(ctx);
  if (const TLayerSegments* kept = FindLayerSegments(ctx, filter.layer, filter.scope, mode, pickIds)) {
    return ReplayLayerSegments(ctx, *kept, start, DrawOne);
  }
  TLayerSegmentRecorder recorder(ctx, filter.layer, filter.scope, mode, pickIds, start);
  TEntityRecord entity;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntityFrom(entity, at, DrawingStore());
       at = NextFilteredEntity(entity, filter)) {
    if (!MemberOfHiddenSet(entity)) {
      ctx.highlight = IsInSelectionSet(kHighlightSet, entity) ? 1 : 0;
      recorder.Draw(ctx, entity, DrawOne);
    }
    if (PollUserBreak(ctx)) break;
  }
  if (ctx.breakState == kBreakNone) recorder.Keep(ctx);
  return ctx.breakState;
}

// A whole layer's chain while the display list records, which keeps every entity under its pick
// id: through the walk index where one is kept (every entry, culling none, so that the list gets
// what the chain's walk gives it without following the chain from record to record), else walked
// in full and indexed on the way, as the screen's walk below. Kept apart from that walk, whose
// loop stays as tight as it was.
[[gnu::noinline]] std::int16_t WalkLayerRecorded(TDisplayContext& ctx, TEntityFilter& filter, std::int16_t mode,
                                                 bool pickIds) {
  if (SegmentCacheApplies(ctx, filter)) return WalkLayerThroughCache(ctx, filter, mode, pickIds);
  TCullBox window;
  if ((filter.store && filter.store != &DrawingStore()) || !IndexedWalkWindow(ctx, window)) {
    return WalkSet(ctx, filter, mode, pickIds);
  }
  if (const TLayerWalkIndex* index = FindLayerWalkIndex(filter.layer, filter.scope)) {
    const TMat4 start = ViewStartMatrix(ctx);
    TEntityRecord entity;
    const std::size_t count = index->entries.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i + 1 < count) PrefetchRecord(DrawingStore(), index->entries[i + 1].at);
      if (!ReadEntityFrom(entity, index->entries[i].at, DrawingStore())) break;
      DrawOne(ctx, entity, mode, pickIds, start);
      if (PollUserBreak(ctx)) break;
    }
    return ctx.breakState;
  }
  TLayerWalkRecorder recorder(filter.layer, filter.scope);
  WalkSet(ctx, filter, mode, pickIds, &recorder);
  if (ctx.breakState == kBreakNone) recorder.Keep();
  return ctx.breakState;
}

// A whole layer's chain: through the walk index where one is kept (the entities that can reach
// the window, read in chain order), else walked in full and indexed on the way.
std::int16_t WalkLayer(TDisplayContext& ctx, TEntityFilter& filter, std::int16_t mode, bool pickIds) {
  if (IsDisplayListActive()) return WalkLayerRecorded(ctx, filter, mode, pickIds);
  if (SegmentCacheApplies(ctx, filter)) return WalkLayerThroughCache(ctx, filter, mode, pickIds);
  TCullBox window;
  if ((filter.store && filter.store != &DrawingStore()) || !IndexedWalkWindow(ctx, window)) {
    return WalkSet(ctx, filter, mode, pickIds);
  }
  if (const TLayerWalkIndex* index = FindLayerWalkIndex(filter.layer, filter.scope)) {
    if (!index->entries.empty() && WalkIndexEntryOutside(ctx, index->whole, window)) return ctx.breakState;
    const TMat4 start = ViewStartMatrix(ctx);
    if (DrawIndexedLayerInBands(ctx, *index, window, mode, pickIds, start, DrawOne)) return ctx.breakState;
    TEntityRecord entity;
    for (const TWalkIndexEntry& entry : index->entries) {
      if (WalkIndexEntryOutside(ctx, entry, window)) continue;
      if (!ReadEntityFrom(entity, entry.at, DrawingStore())) break;
      DrawOne(ctx, entity, mode, pickIds, start);
      if (PollUserBreak(ctx)) break;
    }
    return ctx.breakState;
  }
  TLayerWalkRecorder recorder(filter.layer, filter.scope);
  WalkSet(ctx, filter, mode, pickIds, &recorder);
  if (ctx.breakState == kBreakNone) recorder.Keep();
  return ctx.breakState;
}

void ClearFirst() {
  UpdateViewWindow();
  ViewState().SetByte(kRedrawRequestAt, 0);
  ClearActiveScreenArea();
  if (IsDisplayListActive()) DisplayListClear(CurrentDisplayListId());
}

// With `whole` the filter is the layer's plain chain, which the walk index may stand for.
std::int16_t DrawLayerSet(TDisplayContext& ctx, TEntityFilter& filter, bool clearFirst, const TEntityAddress* layer,
                          std::int16_t mode, bool pickIds, bool checkBreak, bool whole = false) {
  const auto walk = [&] { return whole ? WalkLayer(ctx, filter, mode, pickIds) : WalkSet(ctx, filter, mode, pickIds); };
  if (clearFirst) ClearFirst();
  ctx.checkBreak = checkBreak ? 1 : 0;
  const bool listed = layer && IsDisplayListActive();
  const std::int32_t id = layer ? DisplayListLayerId(*layer) : 0;
  BeginDeviceDraw();
  if (mode == 0) {
    bool hidden = false;
    if (listed) {
      DisplayListSetColour(GetBackgroundColour());
      std::int32_t done = 0;
      DisplayListHideLayer(id, done);
      hidden = done != 0;
    }
    if (!hidden) walk();
  } else {
    std::int32_t shown = 0;
    if (listed) DisplayListShowLayer(id, shown);
    if (!shown) {
      if (listed) DisplayListStartLayer(id);
      walk();
      if (listed) DisplayListStopLayer();
    }
  }
  EndDeviceDraw();
  return ctx.breakState;
}

// The layer's chain as one display-list layer, pick ids on, the user's breaks polled.
std::int16_t DrawLayerChain(TDisplayContext& ctx, const TLayerRecord& layer, std::int16_t mode) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  return DrawLayerSet(ctx, filter, false, &layer.addr, mode, true, true, true);
}

// The layers in the order the repaint draws them, each passed to visit(layer, isCurrent) until it
// answers false.
template <class Visit>
void ForEachLayerInRepaintOrder(Visit visit) {
  const std::int16_t order = CurrentLayerOrder();
  const TEntityAddress current = CurrentLayerAddress();
  TLayerRecord layer;
  const bool haveCurrent = ReadLayer(current, layer);
  if (order == kCurrentFirst && haveCurrent && !visit(layer, true)) return;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = DrawingState().firstLayer;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    if (!ReadLayer(at, layer)) break;
    const bool isCurrent = SameAddress(at, current);
    if (!(isCurrent && order != kCurrentInPlace) && !visit(layer, isCurrent)) return;
    at = layer.next;
  }
  if (order == kCurrentLast && haveCurrent && ReadLayer(current, layer)) visit(layer, true);
}

// ---- Area fills ---------------------------------------------------------------------------------

bool HasFillColour(const TEntityRecord& entity) {
  if (IsNilAddress(entity.attrHead)) return false;
  TRecordStore& store = entity.store ? *entity.store : DrawingStore();
  TAttributeRecord attribute;
  return FindAttributeIn(store, entity.attrHead, "FILLCOLR", attribute);
}

void TakeFillResult(std::int16_t result) {
  Redraw().fillState = (result == 1 || result == 2) ? 0 : result;
}

void FillArea(const TEntityRecord& entity, const TMat4* matrix, std::int16_t mode) {
  if (entity.type == TEntityType::polygon && !IsNilAddress(entity.firstHole)) {
    std::vector<TEntityRecord> faces;
    if (!PolygonSplitPort().SplitPolygonHoles(entity, faces)) return;
    for (TEntityRecord& face : faces) {
      TEntityStyle style;
      SaveEntityStyle(style, entity);
      ApplyEntityStyle(style, face);
      TakeFillResult(FillPort().FillEntityArea(face, matrix, mode));
      if (Redraw().fillState != 0) return;
    }
    return;
  }
  TakeFillResult(FillPort().FillEntityArea(entity, matrix, mode));
}

void FillEntity(TDisplayContext& walk, const TEntityRecord& entity, const TMat4* matrix, std::int16_t mode);

// Inserts and reference drawings are entered only when something in them is filled; their walks
// share the vectorisers' limits, so drawings that hold each other end.
void FillInside(TDisplayContext& walk, const TEntityRecord& entity, const TMat4* matrix, std::int16_t mode) {
  if (walk.nestDepth >= kMaxFillDepth) return;
  TMat4 inner;
  MulMatrix(entity.modmat, matrix ? *matrix : Identity(), inner);
  ++walk.nestDepth;
  if (entity.type == TEntityType::symbol) {
    bool anyFilled = false;
    ForEachSymbolMember(walk, entity, [&](const TEntityRecord& member) {
      anyFilled = anyFilled || HasFillColour(member) || member.type == TEntityType::symbol ||
                  member.type == TEntityType::xref;
    });
    if (anyFilled) {
      ForEachSymbolMember(walk, entity, [&](const TEntityRecord& member) {
        if (Redraw().fillState == 0) FillEntity(walk, member, &inner, mode);
      });
    }
  } else {
    ForEachReferenceEntity(walk, entity, [&](const TEntityRecord& member) {
      if (Redraw().fillState == 0) FillEntity(walk, member, &inner, mode);
    });
  }
  --walk.nestDepth;
}

void FillEntity(TDisplayContext& walk, const TEntityRecord& entity, const TMat4* matrix, std::int16_t mode) {
  if (matrix == nullptr && MemberOfHiddenSet(entity)) return;
  if (HasFillColour(entity)) {
    FillArea(entity, matrix, mode);
  } else if (entity.type == TEntityType::symbol || entity.type == TEntityType::xref) {
    FillInside(walk, entity, matrix, mode);
  }
}

// ---- Grid -------------------------------------------------------------------------------------

// The layer record's grid block: the snap flag, the display flags of the two grids, the angle
// step count and the rotation.
bool GridShown(const TLayerRecord& layer, std::int16_t kind) {
  return kind == 0 ? layer.showdivsOn : layer.shw1divsOn;
}
float GridRotation(const TLayerRecord& layer) { return layer.gridRotation; }

}  // namespace

void DrawEntityInContext(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, bool pickIds) {
  ctx.highlight = IsInSelectionSet(kHighlightSet, entity) ? 1 : 0;
  DrawEntityAsGiven(ctx, entity, mode, pickIds);
}

void DrawEntityAsGiven(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, bool pickIds) {
  if (MemberOfHiddenSet(entity)) return;
  const bool listed = IsDisplayListActive();
  if (listed) DisplayListStartLayer(DisplayListLayerId(entity.layer));
  VectoriseEntity(ctx, entity, mode, DrawViewMarker, DrawStyledSegment, ViewStartMatrix(ctx), pickIds);
  if (listed) DisplayListStopLayer();
}

void DrawEntity(const TEntityRecord& entity, std::int16_t mode, bool pickIds) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  DrawEntityInContext(ctx, entity, mode, pickIds);
}

void DrawEntityNoHatch(const TEntityRecord& entity, std::int16_t mode, bool pickIds) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  ctx.hatching = 0;
  DrawEntityInContext(ctx, entity, mode, pickIds);
}

void DrawEntityUntransformed(const TEntityRecord& entity, std::int16_t mode) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  ctx.projKind = kProjectionPlan;
  ctx.sectionBox = 0;
  ctx.overshoot = 0;
  ctx.curveDensity = 1.0f;
  DrawEntityInContext(ctx, entity, mode, false);
}

std::int16_t DrawEntitySet(TDisplayContext& ctx, TEntityFilter& filter, bool clearFirst, TEntityAddress layer,
                           std::int16_t mode, bool pickIds, bool checkBreak) {
  return DrawLayerSet(ctx, filter, clearFirst, &layer, mode, pickIds, checkBreak);
}

std::int16_t DrawFilteredSet(TDisplayContext& ctx, TEntityFilter& filter, bool clearFirst, std::int16_t mode,
                             bool pickIds, bool checkBreak) {
  return DrawLayerSet(ctx, filter, clearFirst, nullptr, mode, pickIds, checkBreak);
}

std::int16_t DrawCurrentLayer(TDisplayContext& ctx) {
  DisplayShellPort().ShowCurrentLayerStatus();
  TLayerRecord layer;
  if (!ReadLayer(CurrentLayerAddress(), layer)) return ctx.breakState;
  return DrawLayerChain(ctx, layer, 1);
}

void RepaintDrawing(std::int16_t full) {
  UpdateViewWindow();
  ViewState().SetByte(kRedrawRequestAt, 0);
  // The cleared window no longer shows the globe or the rotation panel.
  ViewState().SetOverlayShown(false);
  if (!full) {
    ClearActiveScreenArea();
  } else {
    // The recording starts again around the new view.
    SetupDisplayListWindow(true);
    RenderDisplayPort().DrawImageSlots();
    Redraw().fillState = 0;
    if (ViewState().Byte(kFillSwitchAt)) FillLayers(1);
    FillSelectionSet(1);
    DrawGrid(1);
    TDisplayContext ctx;
    InitScreenDisplayContext(ctx);
    const std::int16_t fillState = Redraw().fillState;
    std::int16_t state = fillState == -1 ? kBreakStop : fillState == -2 ? kBreakSkip : PollBreak();
    // A skipped layer is reported and the next one drawn normally; a stop ends the layer loop.
    auto afterLayer = [&](std::int16_t result) {
      state = result;
      if (state == kBreakSkip) {
        ShowInfoMessage(kLayerSkippedMessage);
        ctx.breakState = kBreakNone;
      } else if (state == kBreakStop) {
        ShowInfoMessage(kRepaintStoppedMessage);
      }
    };
    const std::int16_t order = CurrentLayerOrder();
    ForEachLayerInRepaintOrder([&](const TLayerRecord& layer, bool isCurrent) {
      if (state == kBreakStop) return false;
      if (isCurrent && order != kCurrentInPlace) {
        afterLayer(DrawCurrentLayer(ctx));
      } else if (layer.Visible) {
        DisplayShellPort().ShowLayerStatus(std::string_view(layer.name, sizeof layer.name), layer.color);
        afterLayer(DrawLayerChain(ctx, layer, full));
      }
      return state != kBreakStop;
    });
  }
  DisplayShellPort().ShowCurrentLayerStatus();
  DisplayShellPort().UpdateScaleStatus();
  UpdateNavigatorHint();
  // The bird's-eye window lies over the drawing window, which was drawn over it.
  BirdsEyePort().RefreshBirdsEye();
}

void RedrawDrawingWindow() {
  UpdateViewWindow();
  ViewState().SetByte(kRedrawRequestAt, 0);
  ViewState().SetOverlayShown(false);
  if (IsDisplayListActive() && !DisplayListStale() && DisplayListWindowFits(true)) {
    BeginDeviceDraw();
    ClearActiveScreenArea();
    RenderDisplayPort().DrawImageSlots();
    Redraw().fillState = 0;
    if (ViewState().Byte(kFillSwitchAt)) FillLayers(1);
    FillSelectionSet(1);
    DisplayListActivateViewport(CurrentViewportId());
    Redraw().replayState = 1;
    CurrentDisplayListDriver().SetOnBreak(0);
    DisplayListReplay(CurrentViewportId());
    Redraw().replayState = 0;
    DrawGrid(1);
    UpdateNavigatorHint();
    BirdsEyePort().UpdateBirdsEye();
    EndDeviceDraw();
    return;
  }
  ClearActiveScreenArea();
  RepaintDrawing(1);
}

std::int16_t ReplayState() { return Redraw().replayState; }

void NoteCursorKeyDuringReplay() {
  if (Redraw().replayState > 0) Redraw().replayState = 2;
}

// The second paint of a view switch. A repaint that only cleared the window would leave it empty
// after the switch had drawn it; and an elevation is built only after the switch's own redraw, which
// still showed the parallel view. So the window is cleared of that and the drawing walked again in
// the view as it now stands (a walk records the list anew and leaves the mapping that the globe and
// the echoes drawn next need).
void RepaintTwice() {
  ClearActiveScreenArea();
  RepaintDrawing(1);
}

void SetDisplayMode(std::int16_t kind) {
  const std::int16_t now = ViewState().ViewKind();
  if (kind == 4) {
    if (now == 2 || now == 3) RenderDisplayPort().SwitchViewKind(ViewState().Short(kRememberedKindAt));
    return;
  }
  if (kind == now) return;
  if (kind == 0 || kind == 1 || (kind >= 5 && kind <= 8)) ViewState().SetShort(kRememberedKindAt, kind);
  RenderDisplayPort().SwitchViewKind(kind);
  const std::span<const std::uint8_t, kViewSlots> slots(ViewState().bytes + view_at::kViewSlotFlags, kViewSlots);
  if (GetViewSlotByte(slots, kind) == 0) RepaintTwice();
  if (DisplayEventsPort().ClientsConnected()) DisplayEventsPort().DisplayModeChanged(now, kind);
}

void DrawGrid(std::int16_t mode) {
  DrawGridPass(mode, 0);
  DrawGridPass(mode, 1);
}

void DrawGridPass(std::int16_t mode, std::int16_t kind) {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer) || !GridShown(layer, kind)) return;
  const TVec3& spacing = kind == 0 ? layer.showdivs : layer.shw1divs;
  const TViewWindow& view = ViewWindow();
  const double pixel = std::max(view.pixelSizeX, view.pixelSizeY);
  const double least = DrawingSettings().Short(kGridMinPixelsAt) * pixel;
  // Corners of the view window in the grid's frame.
  TVec3 origin = layer.gridorg;
  if (IsProjectedView(ViewState().ViewKind())) {
    TViewMatrices matrices;
    ViewDisplayPort().GetViewMatrices(matrices);
    origin = TransformPoint(origin, matrices.effective);
  }
  TMat4 toWorld, toFrame;
  BuildPlaneRotation(origin, GridRotation(layer), toWorld, toFrame);
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (const TVec3& corner : {TVec3{view.xmin, view.ymin, 0}, TVec3{view.xmax, view.ymin, 0},
                              TVec3{view.xmin, view.ymax, 0}, TVec3{view.xmax, view.ymax, 0}}) {
    const TVec3 p = TransformPoint(corner, toFrame);
    lo[0] = std::min(lo[0], static_cast<double>(p.x));
    lo[1] = std::min(lo[1], static_cast<double>(p.y));
    hi[0] = std::max(hi[0], static_cast<double>(p.x));
    hi[1] = std::max(hi[1], static_cast<double>(p.y));
  }
  const double sx = spacing.x, sy = spacing.y;
  // Too dense by the drawing's least spacing in pixels, or with more nodes than the window has
  // pixels (a least spacing of 0 would otherwise let a tiny grid run for billions of nodes).
  bool dense = !(sx > least) || !(sy > least) || !(sx > 0) || !(sy > 0);
  double columns = 0, rows = 0;
  if (!dense) {
    columns = std::floor((hi[0] - lo[0]) / sx) + 2;
    rows = std::floor((hi[1] - lo[1]) / sy) + 2;
    const double pixels = pixel > 0 ? ((view.xmax - view.xmin) / pixel + 1) * ((view.ymax - view.ymin) / pixel + 1) : 0;
    dense = !(columns * rows <= pixels);
  }
  if (dense) {
    if (kind == 0) ShowInfoMessage(kGridTooDenseMessage);
    return;
  }
  const double startX = std::floor(lo[0] / sx) * sx, startY = std::floor(lo[1] / sy) * sy;
  const std::int16_t colour = DrawingSettings().Short(kind == 0 ? kDotColourAt : kCrossColourAt);
  const double arm = DrawingSettings().Short(kCrossHalfPixelsAt) * pixel;
  const double c = std::cos(GridRotation(layer)), s = std::sin(GridRotation(layer));
  // Asked every stride of nodes, as the walks ask it: a node is some hundred nanoseconds, the
  // poll's clock alone a good part of that.
  const int stride = std::clamp(BreakPort().PollStride(), 1, 1000);
  int countdown = stride;
  // A whole view of a large drawing has a hundred thousand nodes and more: the lines of the nodes
  // between two polls go down together, the mapping and the device looked up once for them. A dot
  // is a line from the node to itself, a cross two.
  const int linesPerNode = kind == 0 ? 1 : 2;
  std::vector<double> lines(static_cast<std::size_t>(4 * linesPerNode * stride));
  int pending = 0;
  const auto flush = [&] {
    if (pending > 0) DrawWorldLines(colour, mode, lines.data(), pending);
    pending = 0;
  };
  BeginDeviceDraw();
  for (double k = 0; k < rows; ++k) {
    for (double j = 0; j < columns; ++j) {
      const TVec3 node = TransformPoint(
          TVec3{static_cast<float>(startX + j * sx), static_cast<float>(startY + k * sy), 0}, toWorld);
      double* at = lines.data() + 4 * pending;
      if (kind == 0) {
        const double dot[4] = {node.x, node.y, node.x, node.y};
        std::copy(std::begin(dot), std::end(dot), at);
      } else {
        const double arms[8] = {node.x - arm * c, node.y - arm * s, node.x + arm * c, node.y + arm * s,
                                node.x + arm * s, node.y - arm * c, node.x - arm * s, node.y + arm * c};
        std::copy(std::begin(arms), std::end(arms), at);
      }
      pending += linesPerNode;
      if (--countdown == 0) {
        countdown = stride;
        flush();
        if (PollBreak() != kBreakNone) {
          EndDeviceDraw();
          return;
        }
      }
    }
  }
  flush();
  EndDeviceDraw();
}

void FillLayers(std::int16_t mode) {
  TViewPixelMapping mapping;
  TDisplayContext walk;
  InitScreenDisplayContext(walk);
  ForEachLayerInRepaintOrder([&](const TLayerRecord& layer, bool) {
    if (Redraw().fillState != 0) return false;
    if (!layer.Visible) return true;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, layer.addr);
    TEntityRecord entity;
    for (TEntityAddress at = FirstFilteredEntity(filter); Redraw().fillState == 0 && ReadEntity(entity, at);
         at = NextFilteredEntity(entity, filter)) {
      FillEntity(walk, entity, nullptr, mode);
    }
    return Redraw().fillState == 0;
  });
}

namespace {

void FillSetMembers(std::int16_t n, std::int16_t mode) {
  TViewPixelMapping mapping;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, n);
  TEntityRecord entity;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(entity, at); at = NextFilteredEntity(entity, filter)) {
    TLayerRecord layer;
    if (MemberOfHiddenSet(entity) || !ReadLayer(entity.layer, layer) || !layer.Visible) continue;
    const std::int16_t result = FillPort().FillEntityArea(entity, nullptr, mode);
    if (result != 0) break;
  }
}

}  // namespace

void FillSelectionSet(std::int16_t mode) {
  const std::int16_t n = Sys().fillSelectionSet;
  if (n < 0 || n > 15) return;
  FillSetMembers(n, mode);
}

void DrawAutoSelectionFills() {
  const std::uint16_t word = DrawingSettings().AutoSelection();
  const unsigned sets = word & 0xFFu;
  if ((word & 0x8000u) == 0 || !std::has_single_bit(sets)) return;
  FillSetMembers(static_cast<std::int16_t>(std::countr_zero(sets)), 1);
}

void LoadNavigatorThreshold() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kNavigatorMetresMessage);
  double metres = 0;
  if (ParseDouble(TrimSpaces(text.View()), metres) || !(metres > 0)) metres = kDefaultNavigatorMetres;
  Redraw().navigatorThreshold = metres / kMetresPerUnit;
  Redraw().thresholdLoaded = true;
}

double NavigatorThreshold() {
  if (!Redraw().thresholdLoaded) LoadNavigatorThreshold();
  return Redraw().navigatorThreshold;
}

void UpdateNavigatorHint() {
  if (ViewState().ViewKind() != 0) return;
  const TViewWindow& view = ViewWindow();
  const double distances[4] = {std::fabs(view.ymin), std::fabs(view.ymax), std::fabs(view.xmin),
                               std::fabs(view.xmax)};
  const std::int16_t codes[4] = {3, 4, 2, 1};
  int far = 0;
  for (int i = 1; i < 4; ++i) {
    if (distances[i] > distances[far]) far = i;
  }
  DisplayShellPort().SetNavigationHint(distances[far] >= NavigatorThreshold() ? codes[far] : 0);
}

}  // namespace kv
