/*
 * Fills the display context that steers a walk of the drawing. InitDisplayContextFromView resets
 * the context and copies the view state, the drawing settings and the view window into it; the
 * variants run it first, directly or through InitDisplayContext, and then overwrite what their
 * walk needs. Fields set before such a call are lost. The context is a snapshot, so later changes
 * to the view or the settings reach it only through another initialisation. ViewStartMatrix reads
 * an already filled context.
 */
#include "display/pipeline/display_context.h"

#include <algorithm>

#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// View state offsets the context reads.
namespace ctx_view_at {
// These are byte offsets into the view state. Each must be read with the accessor of its width
// (Byte, Short, Word or Real), since the offset alone does not tell the type.
constexpr int kViewKind = 2;
constexpr int kCurveSegs = 4;
constexpr int kSolidSegs = 6;
constexpr int kSymbolsWhole = 9;  // symbols are picked and tested as wholes
constexpr int kMarkPoints = 11;
constexpr int kFixedSegments = 12;
constexpr int kMarkFlagA = 13;
constexpr int kMarkFlagB = 14;
constexpr int kMinSegs = 18;
constexpr int kViewFlagC = 158;
constexpr int kViewFlagE = 245;
constexpr int kViewFlagF = 247;
constexpr int kSectionBox = 276;
// Three 4-byte reals for the minimum at 278, 282 and 286, then three for the maximum from 290; the
// last one starts at 298.
constexpr int kCutMin = 278;  // 2 x TVec3, to 298
constexpr int kNearDist = 420;
constexpr int kSectionPlanes = 634;
constexpr int kLowerSection = 664;
constexpr int kUpperSection = 668;
}  // namespace ctx_view_at

// Drawing settings offsets the context reads.
namespace ctx_settings_at {
constexpr int kTextBoxStyle = 14;
constexpr int kMinTextPix = 16;
constexpr int kOvershoot = 100;
constexpr int kLineTypes = 222;
constexpr int kTextsAsText = 262;
constexpr int kWidthCopies = 264;
constexpr int kTextFactor = 314;
constexpr int kDimensions = 652;
constexpr int kMinSymbolPix = 730;
constexpr int kSymbolInsertMark = 894;
constexpr int kCurveDensity = 896;
constexpr int kAttributeTexts = 930;
constexpr int kMeasuringPoints = 964;
constexpr int kHatching = 703;
constexpr int kArcCentres = 1011;
}  // namespace ctx_settings_at

// Reads three consecutive 4-byte reals as x, y and z.
TVec3 ViewVec(const TViewState& v, int at) { return TVec3{v.Real(at), v.Real(at + 4), v.Real(at + 8)}; }

}  // namespace

void InitDisplayContextFromView(TDisplayContext& ctx, bool altWindow) {
  namespace s = ctx_settings_at;
  const TViewState& v = ViewState();
  const TDrawingSettings& d = DrawingSettings();
  const TViewWindow& w = ViewWindow();
  // Fields that nothing below assigns, sectionFlags among them, get their defaults here, so a
  // reused context carries nothing over from its previous walk.
  ctx = TDisplayContext();
  // The clamp comes before the narrowing, so the stride fits 16 bits and is at least 1: 0 becomes
  // 1, 5000 becomes 1000.
  ctx.breakStride = static_cast<std::int16_t>(std::clamp(BreakPort().PollStride(), 1, 1000));
  ctx.projKind = v.Short(ctx_view_at::kViewKind);
  ctx.curveSegs = v.Short(ctx_view_at::kCurveSegs);
  ctx.solidSegs = v.Short(ctx_view_at::kSolidSegs);
  ctx.minSegs = v.Short(ctx_view_at::kMinSegs);
  ctx.minSymbolPix = d.Short(s::kMinSymbolPix);
  ctx.minTextPix = d.Short(s::kMinTextPix);
  ctx.textBoxStyle = d.Short(s::kTextBoxStyle);
  ctx.markPoints = v.Byte(ctx_view_at::kMarkPoints);
  ctx.symbolInsertMark = d.Byte(s::kSymbolInsertMark);
  ctx.markFlagA = v.Byte(ctx_view_at::kMarkFlagA);
  ctx.markFlagB = v.Byte(ctx_view_at::kMarkFlagB);
  ctx.attributeTexts = d.Byte(s::kAttributeTexts);
  ctx.widthCopies = d.Byte(s::kWidthCopies);
  ctx.overshoot = d.Byte(s::kOvershoot);
  ctx.lineTypes = d.Byte(s::kLineTypes);
  ctx.sectionBox = v.Byte(ctx_view_at::kSectionBox);
  // The sense is inverted: the setting asks for texts drawn as texts, the field for boxes in their
  // place.
  ctx.textBoxes = d.Byte(s::kTextsAsText) ? 0 : 1;
  ctx.viewFlagC = v.Byte(ctx_view_at::kViewFlagC);
  ctx.fixedSegments = v.Byte(ctx_view_at::kFixedSegments);
  ctx.drawingFlagD = d.Byte(s::kDimensions);
  ctx.hatching = d.Byte(s::kHatching);
  ctx.viewFlagE = v.Byte(ctx_view_at::kViewFlagE);
  ctx.viewFlagF = v.Byte(ctx_view_at::kViewFlagF);
  // Measuring points need the dimensions switched on as well; either setting at 0 turns the flag
  // off.
  ctx.drawingFlagG = d.Byte(s::kMeasuringPoints) && d.Byte(s::kDimensions) ? 1 : 0;
  ctx.drawingFlagH = d.Byte(s::kArcCentres);
  ctx.curveDensity = d.Real(s::kCurveDensity);
  ctx.pixelSize = w.pixelSizeX;
  ctx.widthStep = w.pixelSizeX;
  ctx.textFactor = d.Real(s::kTextFactor);
  ctx.nearDist = v.Real(ctx_view_at::kNearDist);
  if (altWindow) {
    ctx.viewMin = TVec3{static_cast<float>(w.listXmin), static_cast<float>(w.listYmin), 0};
    ctx.viewMax = TVec3{static_cast<float>(w.listXmax), static_cast<float>(w.listYmax), 0};
  } else {
    ctx.viewMin = TVec3{w.xmin, w.ymin, 0};
    ctx.viewMax = TVec3{w.xmax, w.ymax, 0};
  }
  // Every walk that meets walls sees them as the screen shows them: picks, window tests and
  // extents follow the outline mode and the opening symbols too.
  ctx.wallFlags = v.Word(view_at::kWallFlags);
  ctx.cutMin = ViewVec(v, ctx_view_at::kCutMin);
  ctx.cutMax = ViewVec(v, ctx_view_at::kCutMin + 12);
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  // The perspective's model part is the walk's start matrix; what is left is its projection.
  ctx.viewMatrix = ctx.projKind == kProjectionPerspective ? matrices.perspective : matrices.effective;
}

// In perspective the projection is split: the walk starts from the parallel matrix and the
// context's viewMatrix holds the perspective one. In other projected views both are the effective
// matrix. Since only the screen variant sets sectionFlags, the same view can give the identity for
// a screen context and a model matrix for a pick context.
TMat4 ViewStartMatrix(const TDisplayContext& ctx) {
  TMat4 m;
  SetIdentity(m);
  if (ctx.projKind == kProjectionPlan || ctx.sectionBox || ctx.sectionFlags != 0) return m;
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  return ctx.projKind == kProjectionPerspective ? matrices.parallel : matrices.effective;
}

void InitDisplayContext(TDisplayContext& ctx) {
  InitDisplayContextFromView(ctx, false);
  ctx.kind = TDisplayContextKind::plain;
}

// The kind stays plain, so only these four fields set it apart from what InitDisplayContext gives.
void InitExplodeDisplayContext(TDisplayContext& ctx) {
  InitDisplayContext(ctx);
  ctx.widthCopies = 0;
  ctx.lineTypes = 0;
  ctx.directText = 0;
  ctx.planShortcuts = 0;
}

void InitScreenDisplayContext(TDisplayContext& ctx) {
  const TViewState& v = ViewState();
  // While the display list is active the recording window replaces the drawing window's bounds,
  // and the section cut below takes its sides from it too.
  InitDisplayContextFromView(ctx, IsDisplayListActive());
  ctx.kind = TDisplayContextKind::screen;
  ctx.screenTarget = 1;
  ctx.cullOutside = 1;
  const std::uint16_t planes = v.Word(ctx_view_at::kSectionPlanes);
  // A section box takes precedence: its own corners stay in cutMin and cutMax and sectionFlags
  // stays 0. Otherwise the planes cut a box from the view window and the two heights: a window of
  // (10, 20) to (110, 70) with heights -1 and 3 gives (10, 20, -1) to (110, 70, 3). The base body
  // must have set viewMin and viewMax by then.
  if (!ctx.sectionBox && planes != 0) {
    ctx.cutMin = TVec3{ctx.viewMin.x, ctx.viewMin.y, v.Real(ctx_view_at::kLowerSection)};
    ctx.cutMax = TVec3{ctx.viewMax.x, ctx.viewMax.y, v.Real(ctx_view_at::kUpperSection)};
    ctx.sectionFlags = planes;
  }
}

// With the plan kind set and the section box cleared, ViewStartMatrix answers the identity for
// this context whatever the view shows. The viewMatrix, cutMin and cutMax filled in by the common
// body are left as they are.
void InitEchoDisplayContext(TDisplayContext& ctx) {
  InitDisplayContextFromView(ctx, false);
  ctx.kind = TDisplayContextKind::echo;
  ctx.projKind = kProjectionPlan;
  ctx.thinLines = Sys().echoThinLines;
  ctx.minTextPix = 0;
  ctx.minSymbolPix = 0;
  ctx.markFlagA = 1;
  ctx.markFlagB = 0;
  ctx.attributeTexts = 1;
  ctx.widthCopies = ctx.overshoot = ctx.lineTypes = ctx.sectionBox = 0;
  ctx.textBoxes = 1;
  ctx.symbolBoxes = 1;
  ctx.viewFlagC = 0;
  ctx.fixedSegments = 1;
  ctx.curveFlag = 0;
  ctx.curveDensity = 0.75f;
  ctx.hatching = 0;
}

void InitPickDisplayContext(TDisplayContext& ctx) {
  const TViewState& v = ViewState();
  InitDisplayContextFromView(ctx, false);
  ctx.kind = TDisplayContextKind::pick;
  // Picking symbols as wholes turns their contents and the curve bodies off and forces the
  // characteristic points and the insertion mark on, even where the view or the settings have them
  // off.
  const std::uint8_t whole = v.Byte(ctx_view_at::kSymbolsWhole);
  ctx.markPoints = v.Byte(ctx_view_at::kMarkPoints) || whole ? 1 : 0;
  ctx.symbolContents = whole ? 0 : 1;
  ctx.symbolInsertMark = DrawingSettings().Byte(ctx_settings_at::kSymbolInsertMark) || whole ? 1 : 0;
  ctx.markFlagA = 1;
  ctx.markFlagB = 0;
  ctx.attributeTexts = 1;
  ctx.widthCopies = ctx.overshoot = ctx.lineTypes = 0;
  ctx.textBoxes = 1;
  ctx.viewFlagC = 0;
  ctx.fixedSegments = v.Byte(ctx_view_at::kFixedSegments);
  ctx.curveFlag = 0;
  ctx.curveBodies = whole ? 0 : 1;
  ctx.directText = 0;
  ctx.drawingFlagG = ctx.drawingFlagH = 0;
  ctx.probeFlag = 1;
  ctx.curveDensity = 1.0f;
}

std::uint8_t InitSelectTestDisplayContext(TDisplayContext& ctx) {
  const std::uint8_t whole = ViewState().Byte(ctx_view_at::kSymbolsWhole);
  InitDisplayContextFromView(ctx, false);
  ctx.kind = TDisplayContextKind::selectTest;
  ctx.markPoints = 0;
  // The byte is taken as it stands here, while the pick context stores its inverse in the same
  // field.
  ctx.symbolContents = whole;
  ctx.symbolInsertMark = 1;
  ctx.markFlagA = 0;
  ctx.markFlagB = 1;
  ctx.attributeTexts = ctx.widthCopies = ctx.overshoot = ctx.lineTypes = 0;
  ctx.textBoxes = 1;
  ctx.curveBodies = whole ? 0 : 1;
  ctx.curveFlag = 0;
  ctx.directText = 0;
  ctx.drawingFlagG = ctx.drawingFlagH = 0;
  ctx.curveDensity = 1.0f;
  ctx.markCentres = whole;
  // The byte is returned unnormalised, so callers should test it for non-zero rather than compare
  // it with 1.
  return whole;
}

void InitBoundsDisplayContext(TDisplayContext& ctx) {
  InitDisplayContextFromView(ctx, false);
  ctx.kind = TDisplayContextKind::bounds;
  ctx.projKind = kProjectionPlan;
  // Fixed counts replace the view's, so the division of curves in a bounds walk does not vary with
  // the view's segment settings.
  ctx.curveSegs = ctx.solidSegs = 16;
  ctx.markPoints = 0;
  ctx.symbolContents = 1;
  ctx.symbolInsertMark = 1;
  ctx.markFlagA = 0;
  ctx.markFlagB = 1;
  ctx.attributeTexts = ctx.widthCopies = ctx.overshoot = ctx.lineTypes = 0;
  // Unlike the echo, a bounds walk keeps the view's section box, and with it the cut corners read
  // by the common body.
  ctx.sectionBox = ViewState().Byte(ctx_view_at::kSectionBox);
  ctx.snapFlag = 0;
  ctx.textBoxes = 1;
  ctx.symbolBoxes = ctx.viewFlagC = ctx.fixedSegments = ctx.curveFlag = 0;
  ctx.directText = 0;
  ctx.planShortcuts = 0;
  ctx.drawingFlagG = ctx.drawingFlagH = 0;
  ctx.curveDensity = 1.0f;
}

void InitPlotDisplayContext(TDisplayContext& ctx) {
  InitDisplayContextFromView(ctx, false);
  ctx.kind = TDisplayContextKind::plot;
  // A plot sets both target flags, so a test of screenTarget alone includes plots; plotTarget or
  // the kind tells them apart. Width copies, overshoot and line types stay as the drawing settings
  // give them.
  ctx.screenTarget = 1;
  ctx.plotTarget = 1;
  ctx.colourFilterOn = 0;
  ctx.symbolInsertMark = ctx.markFlagA = ctx.markFlagB = ctx.markPoints = 0;
  ctx.drawPoints = 0;
  ctx.drawingFlagG = ctx.drawingFlagH = 0;
}

}  // namespace kv
