#include "display/pipeline/segment_cache.h"

#include <array>
#include <cmath>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/store/record_store.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// Bytes of the view state that a turn, a zoom or a walk step changes and that no generator reads:
// the redraw request, the per-kind view flags, the perspective's target and eye, the view centre
// and the overlay's flag and colour. The view itself reaches the replay through the context.
struct TCameraRange {
  int at, size;
};
constexpr TCameraRange kCameraBytes[] = {
    {16, 1}, {view_at::kViewSlotFlags, 4}, {view_at::kWalkTarget, 12}, {view_at::kWalkEye, 12},
    {view_at::kViewCentre, 12}, {view_at::kGlobeVisible, 3},
};

// The kept segments grow no further than this (32 bytes a segment, 128 MB in all); a layer that
// would pass it is drawn by the walk at every frame, as without the cache.
constexpr std::size_t kMaxKeptSegments = 4'000'000;

struct TCacheKey {
  const TRecordStore* store = nullptr;
  std::uint64_t generation = 0;
  std::array<std::uint8_t, kViewStateSize> view{};
  std::array<std::uint8_t, kDrawingSettingsSize> settings{};
  std::int16_t hiddenSet = 0;
  TDisplayContext walk;
};

struct TSegmentCacheState {
  bool enabled = true;
  bool keyed = false;
  TCacheKey key;
  std::vector<TLayerSegments> layers;
  std::size_t segments = 0;
  std::size_t replays = 0;
  TLayerSegmentRecorder* recording = nullptr;
};

TSegmentCacheState& SegmentCache() { return Ctx().State<TSegmentCacheState>(); }

void MakeCacheKey(const TDisplayContext& ctx, TCacheKey& key) {
  key.store = &DrawingStore();
  key.generation = StoreShownGeneration();
  std::memcpy(key.view.data(), ViewState().bytes, key.view.size());
  for (const TCameraRange& r : kCameraBytes) std::memset(key.view.data() + r.at, 0, static_cast<std::size_t>(r.size));
  std::memcpy(key.settings.data(), DrawingSettings().bytes, key.settings.size());
  key.hiddenSet = HiddenSelectionSet();
  key.walk = ctx;
}

bool SameCorner(const TVec3& a, const TVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The context's switches that the generators read; the view's window, matrices, pixel size and
// near plane, which only the drawing of a segment reads, are the replay's own.
bool SameWalkSettings(const TDisplayContext& a, const TDisplayContext& b) {
  return a.kind == b.kind && a.projKind == b.projKind && a.symDepthLimit == b.symDepthLimit &&
         a.thinLines == b.thinLines && a.curveSegs == b.curveSegs && a.solidSegs == b.solidSegs &&
         a.minSegs == b.minSegs && a.maxSegs == b.maxSegs && a.minSymbolPix == b.minSymbolPix &&
         a.minTextPix == b.minTextPix && a.textBoxStyle == b.textBoxStyle && a.sectionFlags == b.sectionFlags &&
         a.wallFlags == b.wallFlags && a.xrefColour == b.xrefColour && a.xrefLineType == b.xrefLineType &&
         a.drawContents == b.drawContents && a.screenTarget == b.screenTarget && a.markPoints == b.markPoints &&
         a.symbolContents == b.symbolContents && a.symbolInsertMark == b.symbolInsertMark &&
         a.markFlagA == b.markFlagA && a.markFlagB == b.markFlagB && a.attributeTexts == b.attributeTexts &&
         a.sectionBox == b.sectionBox && a.snapFlag == b.snapFlag && a.textBoxes == b.textBoxes &&
         a.symbolBoxes == b.symbolBoxes && a.viewFlagC == b.viewFlagC && a.fixedSegments == b.fixedSegments &&
         a.curveFlag == b.curveFlag && a.curveBodies == b.curveBodies && a.markCentres == b.markCentres &&
         a.drawingFlagD == b.drawingFlagD && a.hatching == b.hatching && a.faceStore == b.faceStore &&
         a.viewFlagE == b.viewFlagE && a.viewFlagF == b.viewFlagF && a.directText == b.directText &&
         a.bulgeArcs == b.bulgeArcs && a.drawPoints == b.drawPoints && a.planShortcuts == b.planShortcuts &&
         a.drawingFlagG == b.drawingFlagG && a.drawingFlagH == b.drawingFlagH && a.deviceMarkers == b.deviceMarkers &&
         a.xrefOverride == b.xrefOverride && a.probeFlag == b.probeFlag && a.insideXref == b.insideXref &&
         a.secondProjection == b.secondProjection && a.curveDensity == b.curveDensity &&
         a.tolerance == b.tolerance && a.textFactor == b.textFactor && a.xrefFactor == b.xrefFactor &&
         SameCorner(a.cutMin, b.cutMin) && SameCorner(a.cutMax, b.cutMax);
}

bool SameCacheKey(const TCacheKey& a, const TCacheKey& b) {
  return a.store == b.store && a.generation == b.generation && a.view == b.view && a.settings == b.settings &&
         a.hiddenSet == b.hiddenSet && SameWalkSettings(a.walk, b.walk);
}

bool SameMatrixBits(const TMat4& a, const TMat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

bool SameKeptAttributes(const TDrawAttributes& a, const TDrawAttributes& b) {
  return a.color == b.color && a.linetype == b.linetype && a.width == b.width && a.attr == b.attr &&
         std::memcmp(&a.factor, &b.factor, sizeof a.factor) == 0 &&
         std::memcmp(&a.ovrshut, &b.ovrshut, sizeof a.ovrshut) == 0;
}

// The types whose generators give the same model-space output in every 3D view: nothing they draw
// depends on the window, the pixel size or the view's matrices other than through the matrix
// they pass on. Arcs, circles and curves (their steps follow the pixel size), texts, dimensions,
// walls, polylines, symbols and reference drawings stay with the walk.
bool KeepableEntityType(TEntityType type) {
  switch (type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::pt:
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::skewbox:
    case TEntityType::cone3d:
    case TEntityType::trunc3d:
    case TEntityType::contour:
      return true;
    default:
      return false;
  }
}

bool KeepableEntity(const TDisplayContext& ctx, const TEntityRecord& entity) {
  return KeepableEntityType(entity.type) && !ctx.highlight && !(ctx.hatching && entity.hatched) &&
         !(ctx.attributeTexts && !IsNilAddress(entity.attrHead)) && !IsNilAddress(entity.addr);
}

void KeepSegmentCallback(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                   const TDrawAttributes& attributes, const TMat4& matrix) {
  DrawStyledSegment(ctx, from, to, mode, attributes, matrix);
  if (TLayerSegmentRecorder* recorder = SegmentCache().recording) {
    recorder->Take(ctx, from, to, false, 0, mode, attributes, matrix);
  }
}

void KeepMarkerCallback(TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                  const TDrawAttributes& attributes, const TMat4& matrix) {
  DrawViewMarker(ctx, point, kind, mode, attributes, matrix);
  if (TLayerSegmentRecorder* recorder = SegmentCache().recording) {
    recorder->Take(ctx, point, point, true, kind, mode, attributes, matrix);
  }
}

bool SameEnd(const TVec3& a, const TVec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One entity's segments as solid single strokes in a parallel view without section: each end
// projected as DrawStyledSegment projects it, once where a segment starts at the end of the one
// before (the same point through the same matrix), and connected segments drawn as one run of the
// world line (DrawWorldRun draws what the lines one by one draw). A segment with an end that is no
// number is left out, as DrawStyledSegment leaves it.
void DrawPlainSegments(TDisplayContext& ctx, const TCachedSegment* s, const TCachedSegment* end, std::int16_t mode,
                       const TDrawAttributes& attributes, const TMat4& start, const TMat4& framed) {
  constexpr int kMostPoints = 64;
  double xy[2 * kMostPoints];
  int count = 0;
  const TCachedSegment* last = nullptr;
  const auto flush = [&] {
    if (count > 1) DrawWorldRun(attributes.color, mode, xy, count);
    count = 0;
  };
  const auto finite = [](const TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  for (; s != end; ++s) {
    ctx.xformDepth = s->depth;
    const TMat4& matrix = s->framed ? framed : start;
    if (s->marker) {
      flush();
      last = nullptr;
      DrawViewMarker(ctx, s->from, s->markerKind, mode, attributes, matrix);
      continue;
    }
    if (!(count > 0 && last && last->framed == s->framed && SameEnd(last->to, s->from))) {
      flush();
      last = nullptr;
      TVec3 a;
      ProjectPointXY(s->from, matrix, a);
      if (!finite(a)) continue;
      xy[0] = a.x;
      xy[1] = a.y;
      count = 1;
    }
    TVec3 b;
    ProjectPointXY(s->to, matrix, b);
    if (!finite(b)) {
      flush();
      last = nullptr;
      continue;
    }
    xy[2 * count] = b.x;
    xy[2 * count + 1] = b.y;
    ++count;
    last = s;
    if (count == kMostPoints) {
      flush();
      xy[0] = b.x;
      xy[1] = b.y;
      count = 1;
    }
  }
  flush();
}

// The same in the perspective: each end carried by the walk's matrix once where a segment starts
// at the end of the one before, then clipped at the near plane and projected segment by segment as
// DrawStyledSegment does; a segment whose start lands where the one before ended continues its run.
void DrawPlainEyeViewSegments(TDisplayContext& ctx, const TCachedSegment* s, const TCachedSegment* end,
                                  std::int16_t mode, const TDrawAttributes& attributes, const TMat4& start,
                                  const TMat4& framed) {
  constexpr int kMostPoints = 64;
  double xy[2 * kMostPoints];
  int count = 0;
  const TCachedSegment* last = nullptr;
  TVec4 lastEnd{};
  TVec3 shownEnd{};
  const auto flush = [&] {
    if (count > 1) DrawWorldRun(attributes.color, mode, xy, count);
    count = 0;
  };
  const auto finite = [](const TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  for (; s != end; ++s) {
    ctx.xformDepth = s->depth;
    const TMat4& matrix = s->framed ? framed : start;
    if (s->marker) {
      flush();
      last = nullptr;
      DrawViewMarker(ctx, s->from, s->markerKind, mode, attributes, matrix);
      continue;
    }
    const bool joins = last && last->framed == s->framed && SameEnd(last->to, s->from);
    const TVec4 e1 = joins ? lastEnd : TransformVec4(s->from, 1, matrix);
    const TVec4 e2 = TransformVec4(s->to, 1, matrix);
    last = s;
    lastEnd = e2;
    TVec3 a, b;
    if (!ClipEyeViewSegment(ctx, e1, e2, a, b, false) || !finite(a) || !finite(b)) {
      flush();
      continue;
    }
    if (!(count > 0 && SameEnd(a, shownEnd))) {
      flush();
      xy[0] = a.x;
      xy[1] = a.y;
      count = 1;
    }
    xy[2 * count] = b.x;
    xy[2 * count + 1] = b.y;
    ++count;
    shownEnd = b;
    if (count == kMostPoints) {
      flush();
      xy[0] = b.x;
      xy[1] = b.y;
      count = 1;
    }
  }
  flush();
}

}  // namespace

bool SegmentCacheApplies(const TDisplayContext& ctx, const TEntityFilter& filter) {
  return SegmentCache().enabled && ctx.projKind != kProjectionPlan && ctx.kind == TDisplayContextKind::screen &&
         ctx.screenTarget && !ctx.plotTarget && ctx.nestDepth == 0 && ctx.xformDepth == 0 && !ctx.insideXref &&
         Sys().outputRedirect == 0 && (!filter.store || filter.store == &DrawingStore()) && !IsNilAddress(filter.layer);
}

const TLayerSegments* FindLayerSegments(const TDisplayContext& ctx, TEntityAddress layer, std::int16_t scope,
                                        std::int16_t mode, bool pickIds) {
  TSegmentCacheState& cache = SegmentCache();
  TCacheKey now;
  MakeCacheKey(ctx, now);
  if (!cache.keyed || !SameCacheKey(now, cache.key)) {
    DropSegmentCache();
    cache.key = now;
    cache.keyed = true;
    return nullptr;
  }
  for (const TLayerSegments& kept : cache.layers) {
    if (SameAddress(kept.layer, layer) && kept.scope == scope && kept.mode == mode && kept.pickIds == pickIds) {
      return &kept;
    }
  }
  return nullptr;
}

std::int16_t ReplayLayerSegments(TDisplayContext& ctx, const TLayerSegments& kept, const TMat4& start,
                                 TDrawLiveEntity drawLive) {
  ++SegmentCache().replays;
  TEntityRecord entity;
  TMat4 framed;
  // Without a section a segment is only projected (in the perspective clipped at the near plane
  // first) before its stroke.
  const bool plainView = !ctx.sectionBox && ctx.sectionFlags == 0 && !ctx.plotTarget;
  const bool eyeView = ctx.projKind == kProjectionPerspective;
  for (const TCachedEntity& item : kept.entities) {
    if (item.live) {
      if (ReadEntityFrom(entity, item.at, DrawingStore())) drawLive(ctx, entity, kept.mode, kept.pickIds, start);
    } else {
      const TEntityListScope listed(ctx, item.at, kept.mode, kept.pickIds);
      ctx.highlight = 0;
      if (item.frame >= 0) MulMatrix(kept.frames[static_cast<std::size_t>(item.frame)], start, framed);
      const TCachedSegment* s = kept.segments.data() + item.first;
      if (plainView && ColourPassesFilter(ctx, item.attributes.color) && StrokeOf(ctx, item.attributes).Plain()) {
        if (eyeView) {
          DrawPlainEyeViewSegments(ctx, s, s + item.count, kept.mode, item.attributes, start, framed);
        } else {
          DrawPlainSegments(ctx, s, s + item.count, kept.mode, item.attributes, start, framed);
        }
        ctx.xformDepth = 0;
        if (PollUserBreak(ctx)) break;
        continue;
      }
      for (const TCachedSegment* end = s + item.count; s != end; ++s) {
        ctx.xformDepth = s->depth;
        const TMat4& matrix = s->framed ? framed : start;
        if (s->marker) {
          DrawViewMarker(ctx, s->from, s->markerKind, kept.mode, item.attributes, matrix);
        } else {
          DrawStyledSegment(ctx, s->from, s->to, kept.mode, item.attributes, matrix);
        }
      }
      ctx.xformDepth = 0;
    }
    if (PollUserBreak(ctx)) break;
  }
  return ctx.breakState;
}

TLayerSegmentRecorder::TLayerSegmentRecorder(const TDisplayContext&, TEntityAddress layer, std::int16_t scope,
                                             std::int16_t mode, bool pickIds, const TMat4& start)
    : start_(start), outer_(SegmentCache().recording) {
  kept_.layer = layer;
  kept_.scope = scope;
  kept_.mode = mode;
  kept_.pickIds = pickIds;
  SegmentCache().recording = this;
}

TLayerSegmentRecorder::~TLayerSegmentRecorder() { SegmentCache().recording = outer_; }

void TLayerSegmentRecorder::Draw(TDisplayContext& ctx, const TEntityRecord& entity, TDrawLiveEntity drawLive) {
  TCachedEntity item;
  item.at = entity.addr;
  item.first = static_cast<std::uint32_t>(kept_.segments.size());
  if (overflow_ || !KeepableEntity(ctx, entity)) {
    item.live = true;
    kept_.entities.push_back(item);
    drawLive(ctx, entity, kept_.mode, kept_.pickIds, start_);
    return;
  }
  MulMatrix(entity.modmat, start_, framed_);
  entity_ = &entity;
  entityLive_ = false;
  attributesTaken_ = false;
  usedFrame_ = false;
  VectoriseEntity(ctx, entity, kept_.mode, KeepMarkerCallback, KeepSegmentCallback, start_, kept_.pickIds);
  entity_ = nullptr;
  if (entityLive_) {
    kept_.segments.resize(item.first);
    item.live = true;
  } else {
    item.attributes = attributes_;
    item.count = static_cast<std::uint32_t>(kept_.segments.size() - item.first);
    if (usedFrame_) {
      item.frame = static_cast<std::int32_t>(kept_.frames.size());
      kept_.frames.push_back(entity.modmat);
    }
  }
  kept_.entities.push_back(item);
}

void TLayerSegmentRecorder::Take(const TDisplayContext& ctx, const TVec3& from, const TVec3& to,
                                 bool marker, std::int16_t markerKind, std::int16_t mode,
                                 const TDrawAttributes& attributes, const TMat4& matrix) {
  if (!entity_ || entityLive_) return;
  if (kept_.segments.size() >= kMaxKeptSegments) overflow_ = true;
  if (overflow_ || mode != kept_.mode || ctx.nestDepth != 0 || ctx.xformDepth < 0 || ctx.xformDepth > 255) {
    entityLive_ = true;
    return;
  }
  if (!attributesTaken_) {
    attributes_ = attributes;
    attributesTaken_ = true;
  } else if (!SameKeptAttributes(attributes, attributes_)) {
    entityLive_ = true;
    return;
  }
  std::uint8_t framed = 0;
  if (!SameMatrixBits(matrix, start_)) {
    if (!SameMatrixBits(matrix, framed_)) {
      entityLive_ = true;
      return;
    }
    framed = 1;
    usedFrame_ = true;
  }
  kept_.segments.push_back(TCachedSegment{from, to, markerKind, static_cast<std::uint8_t>(marker ? 1 : 0), framed,
                                          static_cast<std::uint8_t>(ctx.xformDepth)});
}

void TLayerSegmentRecorder::Keep(const TDisplayContext& ctx) {
  TSegmentCacheState& cache = SegmentCache();
  if (overflow_ || !cache.keyed) return;
  // Something the walk itself wrote (or switched) makes what it kept stale at once.
  TCacheKey now;
  MakeCacheKey(ctx, now);
  if (!SameCacheKey(now, cache.key)) {
    DropSegmentCache();
    return;
  }
  if (cache.segments + kept_.segments.size() > kMaxKeptSegments) return;
  for (TLayerSegments& layer : cache.layers) {
    if (SameAddress(layer.layer, kept_.layer) && layer.scope == kept_.scope && layer.mode == kept_.mode &&
        layer.pickIds == kept_.pickIds) {
      cache.segments -= layer.segments.size();
      cache.segments += kept_.segments.size();
      layer = std::move(kept_);
      return;
    }
  }
  cache.segments += kept_.segments.size();
  cache.layers.push_back(std::move(kept_));
}

void DropSegmentCache() {
  TSegmentCacheState& cache = SegmentCache();
  cache.layers.clear();
  cache.segments = 0;
  cache.keyed = false;
}

void SetSegmentCacheEnabled(bool on) { SegmentCache().enabled = on; }

bool SegmentCacheEnabled() { return SegmentCache().enabled; }

std::size_t SegmentCacheLayerCount() { return SegmentCache().layers.size(); }
std::size_t SegmentCacheSegmentCount() { return SegmentCache().segments; }
std::size_t SegmentCacheReplays() { return SegmentCache().replays; }

}  // namespace kv
