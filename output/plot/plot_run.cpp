/*
 * Runs a plot as a small state machine: PlotRunEnter prepares the request's windows and matrices,
 * PlotRunStep does one piece of work per call, and PlotRunCancel unwinds a run that is broken off.
 * Phase and LayoutStep in TPlotRunState choose the next piece. A pass walks layers and entities,
 * sends them through the vectoriser, and the resulting segments are turned, mapped to device
 * units, clipped and written to the plot stream by PlotSegment and its helpers. With a layout, the
 * request's windows, the drawing's pen table and its layer visibility are overwritten sheet by
 * sheet, so they are saved first and put back at the end.
 */
#include "output/plot/plot_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/records/child_records.h"
#include "database/records/sub_contours.h"
#include "database/store/record_store.h"
#include "display/pipeline/clipping.h"
#include "display/ports/solids.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "database/store/entity_address.h"
#include "output/plot/plot_stream.h"
#include "render/images/image_output.h"
#include "render/images/image_slots.h"

namespace kv {
namespace {

constexpr std::int16_t kPlotBreakMessage = Msg(1630);
constexpr std::int16_t kLayoutOpenedMessage = Msg(2301);
constexpr std::int16_t kImageNotPrintedMessage = Msg(3093);
constexpr int kRunFillSwitchAt = 692;  // view state byte: the view shows fills
// Tested as a mask against GetDriverBeginWord; without this bit RunPlotPass leaves out the filled
// pass.
constexpr std::int16_t kDriverFillsWord = 0x10;
// Values of the kCurrentLayerOrder setting; with any other value the current layer keeps its place
// in the list.
constexpr int kRunCurrentFirst = 0, kRunCurrentLast = 1;
// The frame layer's point attributes: the frame window's corners, then the title block's.
constexpr std::int16_t kFrameCornerNames[4] = {Msg(2241), Msg(2242), Msg(2243), Msg(2244)};

// Drawing units on the paper to device units at the driver's resolution.
float RunDeviceUnits(float drawingUnits) {
  // At a PlotResolution of 40, 320 drawing units give 320 / 32 * 40 = 400 device units.
  return static_cast<float>(drawingUnits / 32.0 * PlotStreamState().PlotResolution);
}

// Sorts x and y separately, since the clipping takes a low and a high corner: (10, 0) and (2, 5)
// become (2, 0) and (10, 5). z is left alone.
void OrderRunWindow(TVec3& low, TVec3& high) {
  if (low.x > high.x) std::swap(low.x, high.x);
  if (low.y > high.y) std::swap(low.y, high.y);
}

// The world window onto the device paper window: translate, scale (when both extents are
// nonzero), translate.
void BuildRunMatrices(TPlotRunState& s) {
  // Reads the request's current windows, so it must run again whenever they change, as NextSheet
  // does. Example: world x 100..1100 onto paper x 200..700 has scale 0.5, so world 300 becomes
  // 200, then 100, then 300.
  const TPlotRunRequest& r = *s.request;
  TMat4 m = MakeTranslation(-r.WorldMin.x, -r.WorldMin.y, 0);
  const double wx = r.WorldMax.x - r.WorldMin.x, wy = r.WorldMax.y - r.WorldMin.y;
  const double px = r.PaperMax.x - r.PaperMin.x, py = r.PaperMax.y - r.PaperMin.y;
  // An extent of zero in the world window would divide by zero; the scale is then left out and the
  // two translations remain.
  if (wx != 0 && wy != 0) PostMulMatrix(m, MakeScale(static_cast<float>(px / wx), static_cast<float>(py / wy), 1));
  PostMulMatrix(m, MakeTranslation(r.PaperMin.x, r.PaperMin.y, 0));
  s.worldToDevice = m;
  // A paper window without width or height scales to 0 and has no inverse; the identity keeps
  // deviceToWorld usable for SetupPlotView.
  if (!InvertMatrix(s.worldToDevice, s.deviceToWorld)) SetIdentity(s.deviceToWorld);
  // Kept apart from worldToDevice: points are turned about the plot origin in world coordinates
  // first and mapped to the device afterwards.
  s.rotation = MakeRotationAbout(r.PlotOrigin, 2, static_cast<float>(r.Rotation));
}

// The drawing window shrunk by half a world unit, in device units.
void SetRunFillWindow(TPlotRunState& s) {
  // Needs the finished worldToDevice and, when ClipToFrame is set, the frame window, so it runs
  // after both. World 0..100 mapped onto device 0..50 gives a fill window of 0.25..49.75.
  const TPlotRunRequest& r = *s.request;
  s.fillMin = TransformPoint(TVec3{r.WorldMin.x + 0.5f, r.WorldMin.y + 0.5f, 0}, s.worldToDevice);
  s.fillMax = TransformPoint(TVec3{r.WorldMax.x - 0.5f, r.WorldMax.y - 0.5f, 0}, s.worldToDevice);
  OrderRunWindow(s.fillMin, s.fillMax);
  if (s.flags.ClipToFrame) {
    s.fillMin.x = std::max(s.fillMin.x, s.frameMin.x);
    s.fillMin.y = std::max(s.fillMin.y, s.frameMin.y);
    s.fillMax.x = std::min(s.fillMax.x, s.frameMax.x);
    s.fillMax.y = std::min(s.fillMax.y, s.frameMax.y);
  }
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int32_t RunRound(float v) { return static_cast<std::int32_t>(std::lround(v)); }

TPlotContext& RunJob(TPlotRunState& s) { return *s.request->Context; }

// Layers in list order, bounded by the store.
template <class Visit>
void ForEachRunLayer(Visit visit) {
  // The limit ends the walk even if the chain of layers should run in a circle.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    if (!ReadLayer(at, layer)) break;
    // The next address is taken before the visit, so a visitor may write the layer back without
    // disturbing the walk. A visitor returning false ends it.
    at = layer.next;
    if (!visit(layer)) return;
  }
}

bool RunEntityHasAttribute(const TEntityRecord& entity, const char* name, TAttributeRecord& attribute) {
  if (IsNilAddress(entity.attrHead)) return false;
  // The attribute chain is looked up in the entity's own store; an entity without one belongs to
  // the drawing's store.
  TRecordStore& store = entity.store ? *entity.store : DrawingStore();
  return FindAttributeIn(store, entity.attrHead, name, attribute);
}

bool RunSkipsEntity(const TEntityRecord& entity) {
  TAttributeRecord attribute;
  // The presence of the attribute is enough; its value is not looked at.
  return RunEntityHasAttribute(entity, "PLTNODRAW", attribute);
}

// matrix: an insert's members are carried by the insert (nullptr: the entity as it lies).
void RunVectorise(TPlotRunState& s, const TEntityRecord& entity, const TMat4* matrix = nullptr) {
  VectoriseEntity(s.display, entity, 1, DrawViewMarker, DrawStyledSegment,
                  matrix != nullptr ? *matrix : ViewStartMatrix(s.display), false);
}

// Filled on a device that fills (the driver's begin word), for entities with a fill colour: the
// entity in that colour, solid, between the fill brackets.
void PlotRunFilled(TPlotRunState& s, const TEntityRecord& entity, const TMat4* matrix = nullptr) {
  TAttributeRecord fill;
  if (RunSkipsEntity(entity) || !RunEntityHasAttribute(entity, "FILLCOLR", fill)) return;
  // Colour, line type and contours are changed in this copy, not in the stored entity.
  TEntityRecord filled = entity;
  // The colour may be stored as a real number or as an integer; a real 2.9999 is rounded to 3,
  // where a plain cast would give 2.
  filled.color = static_cast<std::int16_t>(fill.typ == 1 ? std::lround(fill.rl) : fill.Int);
  filled.linetype = 1;
  TPlotContext& job = RunJob(s);
  if (filled.type == TEntityType::polygon && !IsNilAddress(filled.firstHole)) {
    // Split by the solid kernel into faces without holes, each filled on its own; a polygon the
    // kernel cannot split is not filled.
    std::vector<TEntityRecord> faces;
    if (!PolygonSplitPort().SplitPolygonHoles(filled, faces)) return;
    // While FillPlotting is set, PlotClippedSegment also clips to the fill window, PlotSegment
    // does not cut out the title block, and PlotLineFromTo keeps the ends of a segment in the
    // order given, so the contour stays continuous. It must be cleared on the way out, or later
    // outlines would be treated the same way.
    s.flags.FillPlotting = 1;
    for (TEntityRecord& face : faces) {
      // Faces whose vertex count lies outside 1..kMaxPolygonVertices are passed over before a fill
      // bracket is opened for them.
      if (face.npnts < 1 || face.npnts > kMaxPolygonVertices) continue;
      face.color = filled.color;
      face.linetype = filled.linetype;
      face.attrHead = TEntityAddress{};
      PlotFillStart(job);
      RunVectorise(s, face, matrix);
      // The pen is lifted before the bracket closes, so the move to the next area does not become
      // part of this one.
      PlotSuspend(job);
      PlotFillEnd(job);
    }
    s.flags.FillPlotting = 0;
    return;
  }
  s.flags.FillPlotting = 1;
  PlotFillStart(job);
  if (filled.type == TEntityType::polyline && !IsNilAddress(filled.firstVoid)) {
    // The outer contour, then each sub-contour as a hole of the one filled area.
    const TEntityAddress firstVoid = filled.firstVoid;
    // Cleared in the copy so that the outer contour goes out by itself. The holes below are copied
    // from this record and so have no sub-contours of their own either.
    filled.firstVoid = TEntityAddress{};
    RunVectorise(s, filled, matrix);
    TRecordStore& store = RecordStoreOf(entity);
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityAddress at = firstVoid;
    TEntityRecord contour;
    // Ends at the first address that yields no sub-contour; the store's limit bounds a chain that
    // runs in a circle.
    for (std::int32_t i = 0; i < limit && ReadSubContour(contour, at, store); ++i) {
      // A hole keeps the colour and line type of the filled area and takes its vertices and
      // closing flag from the sub-contour.
      TEntityRecord hole = filled;
      hole.firstVertex = contour.firstVertex;
      hole.lastVertex = contour.lastVertex;
      hole.pclos = contour.pclos;
      PlotSuspend(job);
      PlotHoleStart(job);
      RunVectorise(s, hole, matrix);
      PlotSuspend(job);
      PlotHoleEnd(job);
      at = contour.next;
    }
  } else {
    RunVectorise(s, filled, matrix);
  }
  PlotSuspend(job);
  PlotFillEnd(job);
  s.flags.FillPlotting = 0;
}

void PlotRunFilledEntity(TPlotRunState& s, const TEntityRecord& entity) {
  // Tested on the insert too, so an insert marked this way drops the fills of its members with it.
  if (RunSkipsEntity(entity)) return;
  if (entity.type == TEntityType::symbol) {
    // The members with a fill colour, carried by the insert as its own drawing carries them.
    TMat4 inner;
    // The insert's own matrix comes first, then the view's start matrix; the product is handed to
    // RunVectorise in place of the start matrix alone.
    MulMatrix(entity.modmat, ViewStartMatrix(s.display), inner);
    // Both depths are raised for the members and must be lowered again by the same amount, because
    // the display context is used for the entities that follow.
    ++s.display.nestDepth;
    ++s.display.xformDepth;
    ForEachSymbolMember(s.display, entity, [&](const TEntityRecord& member) { PlotRunFilled(s, member, &inner); });
    --s.display.xformDepth;
    --s.display.nestDepth;
    return;
  }
  PlotRunFilled(s, entity);
}

// Walks the selection on one layer, entity by entity, until the job's status ends the pass.
template <class Each>
bool WalkRunLayer(TPlotRunState& s, const TLayerRecord& layer, Each each) {
  TEntityFilter filter = s.selection;
  const int scope = FilterScope(filter);
  const bool byLayer = scope == kFilterScopeVisibleLayers || scope == kFilterScopeAllLayers;
  if (byLayer) {
    // Swaps just the scope part of the filter for the single-layer scope and keeps whatever else
    // the scope word holds. The change is made in a copy, so s.selection stays whole for the next
    // layer.
    filter.scope = static_cast<std::int16_t>(filter.scope - scope + kFilterScopeLayer);
    SetFilterLayer(filter, layer.addr);
  }
  TEntityRecord record;
  TPlotContext& job = RunJob(s);
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(record, a); a = NextFilteredEntity(record, filter)) {
    // Other scopes cannot be narrowed to a layer by the filter, so the whole selection is walked
    // for each layer and entities on other layers are skipped.
    if (!byLayer && !SameAddress(record.layer, layer.addr)) continue;
    each(record);
    // Polled after each plotted entity, so a break takes effect between entities, with the fill
    // brackets closed.
    PollPlotBreak(job.JobStatus);
    if (job.JobStatus != 0) return false;
  }
  return true;
}

// The visible layers in the plot's order: the current one first, last, or in its place.
template <class Visit>
void ForEachPlotLayer(Visit visit) {
  // With layers A, B, C and B current, the order is B, A, C for 0, A, C, B for 1, and A, B, C for
  // any other value. An invisible current layer is left out in all cases.
  const std::int16_t order = DrawingSettings().Short(settings_at::kCurrentLayerOrder);
  const TEntityAddress current = DrawingSettings().Address(settings_at::kCurrentLayer);
  TLayerRecord layer;
  const bool haveCurrent = ReadLayer(current, layer) && layer.Visible;
  if (order == kRunCurrentFirst && haveCurrent && !visit(layer)) return;
  bool stopped = false;
  ForEachRunLayer([&](const TLayerRecord& each) {
    if (!each.Visible) return true;
    // Already visited, or still to come after the walk; without this test the current layer would
    // be plotted twice.
    if (SameAddress(each.addr, current) && (order == kRunCurrentFirst || order == kRunCurrentLast)) return true;
    // Remembered here because ForEachRunLayer does not report that it was ended; otherwise a
    // current layer due last would still be plotted after a break.
    stopped = !visit(each);
    return !stopped;
  });
  if (!stopped && order == kRunCurrentLast && haveCurrent) visit(layer);
}

// The vectoriser's view is the drawing window, its pixel the job's pixel size in world units, so
// curves are divided as finely as the device draws them.
void SetupPlotView(TPlotRunState& s) {
  const TPlotRunRequest& r = *s.request;
  s.display.viewMin = r.WorldMin;
  s.display.viewMax = r.WorldMax;
  // Carries 1000 device units back to the world to get the size of one: at a scale of 0.5 they
  // span 2000 world units, so worldPixel is 2. With a JobPixelSize of 25 the pixel is 25 * 32 /
  // 100 * 2 = 16 world units.
  const TVec3 a = TransformPoint(TVec3{0, 0, 0}, s.deviceToWorld);
  const TVec3 b = TransformPoint(TVec3{1000, 0, 0}, s.deviceToWorld);
  double worldPixel = std::hypot(b.x - a.x, b.y - a.y) / 1000;
  // Written as a negated comparison so that NaN is caught as well as zero.
  if (!(worldPixel > 0) || !std::isfinite(worldPixel)) worldPixel = 1;
  const double pixel = RunJob(s).JobPixelSize * 32.0 / 100 * worldPixel;
  s.display.pixelSize = static_cast<float>(pixel > 0 ? pixel : worldPixel);
}

// The image slots go to a print-library job beneath the entities, cut to the device paper window; a
// picture the library refused is reported, not passed over in silence.
void PrintRunImages(TPlotRunState& s) {
  // Images are left out on other kinds of plotter and when image display is off.
  if (CurrentPlotKind() != kPlotKindWindows || !ImageDisplayOn()) return;
  TImagePrintJob job;
  job.rotation = s.rotation;
  job.worldToDevice = s.worldToDevice;
  job.rotationRadians = s.request->Rotation;
  job.paperMin = s.devicePaperMin;
  job.paperMax = s.devicePaperMax;
  if (PrintImageSlots(ImageSlots(), job) > 0) ShowInfoMessage(kImageNotPrintedMessage);
}

void RunPlotPass(TPlotRunState& s) {
  TPlotRunRequest& r = *s.request;
  TPlotContext& job = RunJob(s);
  // The context is initialised before the view, target and depth are set, so these values are the
  // ones the pass works with. It is done anew for each sheet, whose windows differ.
  InitPlotDisplayContext(s.display);
  SetupPlotView(s);
  s.display.targetData = &s;
  s.display.nestDepth = r.Rotation != 0 ? 1 : 0;
  s.flags.PlottingOn = 1;
  s.flags.FillsShown = ViewState().Byte(kRunFillSwitchAt) != 0 ? 1 : 0;
  PlotSuspend(job);
  // End skips only the rest of its sheet; a stop or a lost write ends the whole job, so it is
  // kept for the job's end to report and no further sheet is plotted.
  if (job.JobStatus == kBreakSkip) job.JobStatus = 0;
  if (job.JobStatus == 0) PrintRunImages(s);
  if (job.JobStatus == 0) {
    const bool singlePass = s.layoutActive && s.sheetSinglePass;
    if (!singlePass) {
      s.Phase = 0;
      s.flags.PenByColour = 1;
      // Fills go out in a pass of their own before the outlines, so the outlines land on top of
      // them.
      if (s.flags.FillsShown && (GetDriverBeginWord() & kDriverFillsWord)) {
        ForEachPlotLayer([&](const TLayerRecord& layer) {
          return WalkRunLayer(s, layer, [&](const TEntityRecord& e) { PlotRunFilledEntity(s, e); });
        });
      }
      if (job.JobStatus == 0) {
        ForEachPlotLayer([&](const TLayerRecord& layer) {
          return WalkRunLayer(s, layer, [&](const TEntityRecord& e) { PlotEntity(s, e); });
        });
      }
    } else {
      // Takes the selection in filter order, without grouping by layer, and leaves the pen alone
      // whatever the colour.
      s.flags.PenByColour = 0;
      if (r.OrderFlag1) PlotPenChange(1, job);
      TEntityFilter filter = s.selection;
      TEntityRecord record;
      for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(record, a);
           a = NextFilteredEntity(record, filter)) {
        PlotEntity(s, record);
        PollPlotBreak(job.JobStatus);
        if (job.JobStatus != 0) break;
      }
    }
  }
  // This pass is done; PlotRunStep now goes by LayoutStep alone.
  s.Phase = 0;
  const bool jobEnded = job.JobStatus != 0 && job.JobStatus != kBreakSkip;
  // Sends the next step to FinishLayout instead of NextSheet. It has to come before the pen test
  // below, which reads LayoutStep.
  if (jobEnded && s.layoutActive) s.LayoutStep = 3;
  PlotSuspend(job);
  // Between the sheets of a layout LayoutStep is 2 and the pen stays as it is; pen 0 is chosen
  // after the last pass, unless the request keeps the pen.
  if ((s.LayoutStep == 0 || s.LayoutStep == 3) && !r.KeepPen) PlotPenChange(0, job);
  UpdateViewWindow();
}

// The drawing's colour-to-pen table; nil before the program allocated it.
std::int16_t* RunPens() { return Sys().penTable; }

// Either side may be null, as the drawing's table can be, and then nothing is copied. Both tables
// must have room for kPenTableEntries entries.
void CopyRunPens(std::int16_t* to, const std::int16_t* from) {
  if (to != nullptr && from != nullptr) std::copy(from, from + kPenTableEntries, to);
}

void SaveLayoutState(TPlotRunState& s) {
  // Must run before the layout's pens are written over the drawing's.
  CopyRunPens(s.savedPens, RunPens());
  s.savedLayerCount = 0;
  ForEachRunLayer([&](const TLayerRecord& layer) {
    if (s.savedLayerCount >= kPlotRunSavedLayers) return false;
    // Visibility is stored by position in the layer list, not by address, so the list must keep
    // its order until FinishLayout reads it back.
    s.savedVisible[s.savedLayerCount++] = layer.Visible ? 1 : 0;
    return true;
  });
  const TPlotRunRequest& r = *s.request;
  s.layoutPaperMin = r.PaperMin;
  s.layoutPaperMax = r.PaperMax;
  s.layoutWorldMin = r.WorldMin;
  s.layoutWorldMax = r.WorldMax;
}

void SetRunLayerVisible(TLayerRecord layer, bool visible) {
  // Spares a store write for layers that already have the wanted state.
  if (layer.Visible == visible) return;
  layer.Visible = visible;
  WriteLayer(layer);
}

void FinishLayout(TPlotRunState& s) {
  // Does the restoring once: layoutActive is cleared below, so a second call, or a call for a run
  // without a layout, just resets the two step fields.
  if (s.layoutActive) {
    CopyRunPens(RunPens(), s.savedPens);
    int i = 0;
    ForEachRunLayer([&](const TLayerRecord& layer) {
      if (i >= s.savedLayerCount) return false;
      SetRunLayerVisible(layer, s.savedVisible[i++] != 0);
      return true;
    });
    TPlotRunRequest& r = *s.request;
    r.PaperMin = s.layoutPaperMin;
    r.PaperMax = s.layoutPaperMax;
    r.WorldMin = s.layoutWorldMin;
    r.WorldMax = s.layoutWorldMax;
    CloseFileChannel(s.reader.file);
    s.layoutActive = 0;
  }
  // Both at 0 is what makes PlotRunStep leave the mode.
  s.Phase = 0;
  s.LayoutStep = 0;
}

void StartLayout(TPlotRunState& s) {
  // Set up first as a plain plot. If there is no layout name, or the layout cannot be checked or
  // opened, the returns below leave one pass over the request's own windows.
  s.Phase = 1;
  s.LayoutStep = 0;
  const std::string name(s.request->LayoutFile.View());
  if (name.empty()) return;
  bool multi = false;
  if (!CheckPlotLayoutSheets(s.reader, name, multi)) return;
  if (!OpenPlotLayout(s.reader, name)) return;
  s.layoutActive = 1;
  s.multiSheet = multi ? 1 : 0;
  ShowInfoMessage(kLayoutOpenedMessage);
  // Keeps the drawing's pens, layers and the request's windows while they are still untouched;
  // NextSheet also takes the saved windows as its reference.
  SaveLayoutState(s);
  // layoutPens is indexed by colour number from 1 while the drawing's table starts at 0, hence the
  // + 1: colour 7 is layoutPens[7] and RunPens()[6]. Starting from the drawing's pens means
  // colours the layout does not name keep theirs.
  CopyRunPens(s.layoutPens + 1, RunPens());
  for (;;) {
    ReadPlotLayoutLine(s.reader);
    const int code = s.reader.ItemCode;
    // The head of the layout ends at the first sheet, layer or end item; the reader keeps that
    // item for NextSheet.
    if (code == kLayoutSheet || code == kLayoutLayers || code == kLayoutEnd) break;
    if (code == kLayoutReferenceScale) s.referenceScale = s.reader.ItemValue.real;
    if (code == kLayoutPenLine) s.layoutPens[s.reader.ItemValue.integer] = s.reader.ItemMapValue;
  }
  CopyRunPens(RunPens(), s.layoutPens + 1);
  // With several sheets, Phase 1 makes a pass over the request's own windows come before the first
  // sheet; otherwise the next step goes straight to NextSheet.
  s.Phase = s.multiSheet ? 1 : 0;
  s.LayoutStep = 2;
}

// The sheet's paper window is in the coordinates of the drawing window the layout started with,
// carried linearly onto the device paper window of that time.
TVec3 SheetPaperToDevice(const TPlotRunState& s, const TVec3& p) {
  // For a world window of 0..1000 and a paper window of 200..700, a sheet value of 500 gives 200 +
  // 0.5 * 500 = 450. An empty world window gives the low paper edge instead of a division by zero.
  const auto map = [](float v, float w0, float w1, float d0, float d1) {
    return w1 != w0 ? static_cast<float>(d0 + (v - w0) / (static_cast<double>(w1) - w0) * (d1 - d0)) : d0;
  };
  return TVec3{map(p.x, s.layoutWorldMin.x, s.layoutWorldMax.x, s.layoutPaperMin.x, s.layoutPaperMax.x),
               map(p.y, s.layoutWorldMin.y, s.layoutWorldMax.y, s.layoutPaperMin.y, s.layoutPaperMax.y), 0};
}

void NextSheet(TPlotRunState& s) {
  TPlotRunRequest& r = *s.request;
  TPlotContext& job = RunJob(s);
  // The item left by the previous read tells whether another sheet follows.
  if (s.reader.ItemCode == kLayoutEnd) {
    s.LayoutStep = 3;
    return;
  }
  s.flags.PenByColour = 0;
  s.sheetSinglePass = r.OrderFlag3 && !r.OrderFlag1 && job.ToFile ? 1 : 0;
  s.flags.ClipToSheet = 1;
  // All layers are hidden first, and those the sheet names are shown again below, so nothing
  // carries over from the sheet before.
  ForEachRunLayer([](const TLayerRecord& layer) {
    SetRunLayerVisible(layer, false);
    return true;
  });
  // Pen changes of the previous sheet went into the drawing's table, not into layoutPens, so this
  // brings back the layout's common pens.
  CopyRunPens(RunPens(), s.layoutPens + 1);
  s.flags.ScaleTexts = s.flags.ScaleDimTexts = 0;
  // Low and high world corner, then low and high paper corner. Values the sheet does not give stay
  // at the drawing window the layout started with.
  float v[8] = {s.layoutWorldMin.x, s.layoutWorldMin.y, s.layoutWorldMax.x, s.layoutWorldMax.y,
                s.layoutWorldMin.x, s.layoutWorldMin.y, s.layoutWorldMax.x, s.layoutWorldMax.y};
  int code = kLayoutNoItem;
  for (;;) {
    ReadPlotLayoutLine(s.reader);
    code = s.reader.ItemCode;
    if (code == kLayoutLayers || code == kLayoutPens || code == kLayoutSheet || code == kLayoutEnd) break;
    if (code == kLayoutSheetScale && s.reader.ItemValue.real != 0) {
      // A reference scale of 100 and a sheet scale of 50 give 2, by which PlotEntity enlarges
      // texts when the sheet asks for it. A scale of 0 is passed over, as it cannot divide.
      s.flags.SheetFactor = s.referenceScale / s.reader.ItemValue.real;
    } else if (code >= kLayoutWorldFirst && code <= kLayoutPaperLast) {
      // Relies on the codes from kLayoutWorldFirst to kLayoutPaperLast being consecutive and no
      // more than eight, in the order of v.
      v[code - kLayoutWorldFirst] = s.reader.ItemValue.real;
    } else if (code == kLayoutScaleTexts) {
      s.flags.ScaleTexts = 1;
    } else if (code == kLayoutScaleDimTexts) {
      s.flags.ScaleDimTexts = 1;
    }
  }
  TVec3 world[2] = {{v[0], v[1], 0}, {v[2], v[3], 0}};
  TVec3 paper[2] = {{v[4], v[5], 0}, {v[6], v[7], 0}};
  const TMat4 turn = MakeRotationAbout(r.PlotOrigin, 2, static_cast<float>(r.Rotation));
  // Segments are turned before they are mapped, so the sheet's windows must be turned likewise.
  // Turning can exchange low and high: (0, 0) and (100, 50) turned by 90 degrees about the origin
  // become (0, 0) and (-50, 100), ordered afterwards to (-50, 0) and (0, 100).
  for (TVec3* corner : {&world[0], &world[1], &paper[0], &paper[1]}) *corner = TransformPoint(*corner, turn);
  OrderRunWindow(world[0], world[1]);
  OrderRunWindow(paper[0], paper[1]);
  r.WorldMin = world[0];
  r.WorldMax = world[1];
  r.PaperMin = SheetPaperToDevice(s, paper[0]);
  r.PaperMax = SheetPaperToDevice(s, paper[1]);
  OrderRunWindow(r.PaperMin, r.PaperMax);
  s.sheetMin = r.PaperMin;
  s.sheetMax = r.PaperMax;
  // Needs both new windows in the request; SetRunFillWindow at the end needs the new matrix in
  // turn.
  BuildRunMatrices(s);
  // Stays 0 unless a named layer is found below, so a sheet without a known layer gets no plot
  // pass.
  s.Phase = 0;
  while (code != kLayoutSheet && code != kLayoutEnd) {
    if (code == kLayoutLayerName) {
      TEntityAddress address;
      TLayerRecord layer;
      if (FindLayerByName(s.reader.ItemValue.text.View(), address) && ReadLayer(address, layer)) {
        SetRunLayerVisible(layer, true);
        s.Phase = 1;
      }
    } else if (code == kLayoutPenLine && RunPens() != nullptr) {
      // Written to the drawing's table for this sheet alone; layoutPens keeps the common pens.
      RunPens()[s.reader.ItemValue.integer - 1] = s.reader.ItemMapValue;
    }
    ReadPlotLayoutLine(s.reader);
    code = s.reader.ItemCode;
  }
  // The sheet just read is still plotted, because PlotRunStep looks at Phase before it looks at
  // step 3.
  if (code == kLayoutEnd) s.LayoutStep = 3;
  SetRunFillWindow(s);
}

// A window of two world corners in device units, as the segments reach the paper.
void RunDeviceWindow(const TPlotRunState& s, const TVec3& a, const TVec3& b, TVec3& low, TVec3& high) {
  // Turns first and maps second, just as PlotSegment does, so window and segments can be compared.
  // The corners are ordered last, since turning can exchange them.
  low = TransformPoint(TransformPoint(a, s.rotation), s.worldToDevice);
  high = TransformPoint(TransformPoint(b, s.rotation), s.worldToDevice);
  OrderRunWindow(low, high);
}

// The frame and title-block windows of the drawing's frame layer, each when both its corners are
// there.
void ReadFrameWindows(TPlotRunState& s) {
  // Kept even if no windows are found: PlotEntity compares entity layers with it to exempt the
  // frame's own entities from the frame clip.
  s.frameLayer = DrawingSettings().Address(settings_at::kPlotFrameLayer);
  TLayerRecord layer;
  if (!ReadLayer(s.frameLayer, layer)) return;
  TVec3 corner[4]{};
  bool found[4] = {};
  for (int i = 0; i < 4; ++i) {
    TAttributeRecord attribute;
    // A corner counts if the attribute exists under its message text and holds a point. One
    // missing corner leaves its window unset and its clip flag at 0.
    found[i] = !IsNilAddress(layer.attrHead) &&
               FindAttributeIn(LayerStore(layer), layer.attrHead, MessageText(kFrameCornerNames[i]), attribute) &&
               attribute.typ == kAttrPoint;
    if (found[i]) corner[i] = attribute.Pnt;
  }
  if (found[0] && found[1]) {
    RunDeviceWindow(s, corner[0], corner[1], s.frameMin, s.frameMax);
    s.flags.ClipToFrame = 1;
  }
  if (found[2] && found[3]) {
    RunDeviceWindow(s, corner[2], corner[3], s.titleMin, s.titleMax);
    s.flags.CutTitleBlock = 1;
  }
}

std::int16_t PlotRunEnter(TPlotRunState& s, TPlotRunRequest* request) {
  // Tested before anything is written, so a refused request leaves s.request as it was.
  if (request == nullptr || std::memcmp(request->Mark, kPlotRunRequestMark, sizeof kPlotRunRequestMark) != 0 ||
      request->Context == nullptr) {
    return kModeLeave;
  }
  s.request = request;
  if (request->Selection != nullptr) {
    s.selection = *request->Selection;
  } else {
    // Without a selection from the caller, the entities on the visible layers are plotted.
    InitEntityFilter(s.selection);
    SetFilterScope(s.selection, kFilterScopeVisibleLayers);
  }
  // Converted in place: the request must arrive with its paper window in drawing units, and
  // entering again with the same block would convert it a second time.
  for (TVec3* p : {&request->PaperMin, &request->PaperMax}) {
    p->x = RunDeviceUnits(p->x);
    p->y = RunDeviceUnits(p->y);
  }
  OrderRunWindow(request->PaperMin, request->PaperMax);
  s.devicePaperMin = request->PaperMin;
  s.devicePaperMax = request->PaperMax;
  BuildRunMatrices(s);
  // Cleared before ReadFrameWindows, which sets clip flags of its own; the matrices it uses are
  // already built, and the fill window after it takes in the frame.
  s.flags = TPlotRunFlags{};
  s.referenceScale = 1;
  if (request->UseFrameLayer) ReadFrameWindows(s);
  SetRunFillWindow(s);
  LoadPlotLayoutKeywords(s.reader);
  s.Phase = 0;
  s.LayoutStep = 1;
  return kModeStay;
}

std::int16_t PlotRunStep(TPlotRunState& s, TPlotRunRequest*) {
  // Phase is tested before steps 2 and 3, so a prepared sheet is plotted before the next is read.
  // As (Phase, LayoutStep), a plain plot goes (0,1), (1,0), (0,0); a layout with a single sheet
  // goes (0,1), (0,2), (1,3), (0,3), (0,0).
  if (s.LayoutStep == 1) {
    StartLayout(s);
  } else if (s.Phase == 1) {
    RunPlotPass(s);
  } else if (s.LayoutStep == 2) {
    NextSheet(s);
  } else if (s.LayoutStep == 3) {
    FinishLayout(s);
  }
  return s.Phase == 0 && s.LayoutStep == 0 ? kModeLeave : kModeStay;
}

// A cancel in the middle of a layout gives the drawing its pens and layers back first.
void PlotRunCancel(TPlotRunState& s, TPlotRunRequest*) {
  // Null when the request was refused on entry; there is then neither a layout nor a job to close.
  if (s.request != nullptr) {
    FinishLayout(s);
    PlotSuspend(RunJob(s));
  }
  UpdateViewWindow();
}

}  // namespace

void PollPlotBreak(std::int16_t& status) {
  // The break is asked for only while the status is 0, so an earlier reason for ending is not
  // replaced.
  if (status == 0) status = static_cast<std::int16_t>(BreakPort().CheckBreak());
  if (status != 0) ShowInfoMessage(kPlotBreakMessage);
}

void PlotMoveOrDraw(TPlotRunState& state, std::int32_t x, std::int32_t y, bool penDown) {
  TPlotContext& job = RunJob(state);
  // Nothing is sent when the position is already there. A segment that starts where the last one
  // ended therefore goes on without lifting the pen.
  if (x == job.CurX && y == job.CurY) return;
  if (penDown) {
    PlotResume(job);
  } else {
    PlotSuspend(job);
  }
  PlotDrawTo(x, y, job);
}

void PlotLineFromTo(TPlotRunState& state, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const TPlotContext& job = RunJob(state);
  // Starts at the end nearer to the pen to shorten the empty move: with the pen at (100, 0), the
  // segment (0, 0) to (90, 0) is drawn from 90 to 0. With fills shown or being sent the given
  // direction is kept.
  if (!state.flags.FillsShown && !state.flags.FillPlotting) {
    const double d1 = std::hypot(static_cast<double>(x1) - job.CurX, static_cast<double>(y1) - job.CurY);
    const double d2 = std::hypot(static_cast<double>(x2) - job.CurX, static_cast<double>(y2) - job.CurY);
    if (d1 > d2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
  }
  // A segment of no length still marks its place: a dot of one device unit.
  if (x1 == x2 && y1 == y2) {
    x2 += 1;
    y2 += 1;
  }
  PlotMoveOrDraw(state, x1, y1, false);
  PlotMoveOrDraw(state, x2, y2, true);
}

void PlotClippedSegment(TPlotRunState& state, TVec3 from, TVec3 to, std::int16_t colour) {
  // Both ends are the function's own copies and are cut in place, so the later clips work on what
  // is left.
  if (!ClipSegmentToBox(from, to, state.devicePaperMin, false, state.devicePaperMax)) return;
  // A filled area stays half a world unit inside the drawing window (and inside the frame).
  if (state.flags.FillPlotting && !ClipSegmentToBox(from, to, state.fillMin, false, state.fillMax)) return;
  // With plotting off nothing is sent; the flag just records that something would have reached the
  // paper.
  if (!state.flags.PlottingOn) {
    state.flags.SomethingDrawn = 1;
    return;
  }
  // A colour outside 1..kPenTableEntries has no entry in the table, and the pen in use stays.
  if (state.flags.PenByColour && colour >= 1 && colour <= kPenTableEntries && RunPens() != nullptr)
    PlotPenChange(RunPens()[colour - 1], RunJob(state));
  PlotLineFromTo(state, RunRound(from.x), RunRound(from.y), RunRound(to.x), RunRound(to.y));
}

void PlotSegment(TPlotRunState& state, const TVec3& from, const TVec3& to, std::int16_t colour) {
  TVec3 a = TransformPoint(TransformPoint(from, state.rotation), state.worldToDevice);
  TVec3 b = TransformPoint(TransformPoint(to, state.rotation), state.worldToDevice);
  // Clips run in device units, after mapping, because the sheet and frame windows are stored that
  // way. Entities on the frame layer pass the frame clip so that the frame itself can be drawn.
  if (state.flags.ClipToSheet && !ClipSegmentToBox(a, b, state.sheetMin, false, state.sheetMax)) return;
  if (state.flags.ClipToFrame && !state.flags.FrameExempt &&
      !ClipSegmentToBox(a, b, state.frameMin, false, state.frameMax)) {
    return;
  }
  if (state.flags.CutTitleBlock && !state.flags.FillPlotting) {
    TVec3 p = a, q = b;
    if (ClipSegmentToBox(p, q, state.titleMin, false, state.titleMax)) {
      // The parts before and after the stretch inside the title block.
      const auto distance = [](const TVec3& u, const TVec3& v) { return std::hypot(u.x - v.x, u.y - v.y); };
      // Makes p the end nearer to a, whichever way the clip returned them. A segment from x 0 to
      // 100 across a title block at 40..60 leaves 0..40 and 60..100; one wholly inside leaves two
      // lengths of 0 and draws nothing.
      if (distance(a, p) > distance(a, q)) std::swap(p, q);
      if (distance(a, p) > 0) PlotClippedSegment(state, a, p, colour);
      if (distance(q, b) > 0) PlotClippedSegment(state, q, b, colour);
      return;
    }
  }
  PlotClippedSegment(state, a, b, colour);
}

void PlotEntity(TPlotRunState& state, const TEntityRecord& entity) {
  if (RunSkipsEntity(entity)) return;
  // Set anew for each entity, since PlotSegment sees segments and not the layer they come from.
  state.flags.FrameExempt = SameAddress(entity.layer, state.frameLayer) ? 1 : 0;
  // Text sizes and fonts are adjusted in a copy, so the drawing keeps its own: a text size of 2.5
  // at a SheetFactor of 2 goes out as 5.
  TEntityRecord plotted = entity;
  if (plotted.type == TEntityType::chars && state.flags.ScaleTexts) plotted.txtsiz *= state.flags.SheetFactor;
  if (state.flags.ScaleDimTexts) {
    if (plotted.type == TEntityType::disTxt) plotted.dmtxtsz *= state.flags.SheetFactor;
    if (plotted.type == TEntityType::wallDim) plotted.TextSize *= state.flags.SheetFactor;
  }
  // The plotter's own font is the vector font; only the print library draws Windows fonts.
  if (CurrentPlotKind() != kPlotKindWindows) {
    if (plotted.type == TEntityType::chars) plotted.WinFontNum = 0;
    if (plotted.type == TEntityType::disTxt || plotted.type == TEntityType::wallDim) plotted.WinFont = 0;
  }
  RunVectorise(state, plotted);
}

void RegisterPlotRunMode() {
  RegisterMode(kPlotRunModeNumber,
               DefineMode<TPlotRunState, TPlotRunRequest*>(PlotRunEnter, PlotRunStep, PlotRunCancel));
}

}  // namespace kv
