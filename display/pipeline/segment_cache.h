#pragma once
// The screen's segments of a 3D view, kept in model space. A turn, a zoom or a walk step changes
// only the view, which the display list (device coordinates) cannot replay: so the first walk of a
// layer in a parallel or perspective view keeps what the generators gave the screen, each segment
// and marker with its attributes and the matrix it came with, before any projection or clipping;
// the next walk of the layer draws them through the view as it now stands (clip, divide, styled
// segment) without reading or vectorising the entities again.
//
// A frame drawn from the cache is the frame the walk would have drawn: only entities whose output
// cannot depend on the view are kept (plain lines, faces, slabs, boxes, cones, contours, points;
// not highlighted, hatched or with shown attribute texts), and only when every segment came at the
// walk's start matrix or at the entity's own matrix times it, which the replay computes as the
// generator does. Every other entity is read and vectorised at every frame, in its place in the
// layer's order.
//
// Whatever may change what is drawn drops the whole cache: a write to the drawing store other than
// those of the stored views (StoreShownGeneration), another store, any byte of the view state or
// the drawing settings but the camera's, the hidden set, or the walk's own switches.
#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

struct TCachedSegment {
  TVec3 from{}, to{};
  std::int16_t markerKind = 0;  // of a marker at `from`
  std::uint8_t marker = 0;      // 1: a marker, else a segment
  std::uint8_t framed = 0;      // 1: output at the entity's matrix times the start matrix
  std::uint8_t depth = 0;       // the context's transform depth it was output at
};

struct TCachedEntity {
  TEntityAddress at{0, 0};
  TDrawAttributes attributes{};
  std::uint32_t first = 0, count = 0;  // its segments
  std::int32_t frame = -1;             // its matrix among the layer's frames
  bool live = false;                   // read and vectorised at every frame
};

struct TLayerSegments {
  TEntityAddress layer{0, 0};
  std::int16_t scope = 0;
  std::int16_t mode = 0;
  bool pickIds = false;
  std::vector<TCachedEntity> entities;
  std::vector<TCachedSegment> segments;
  std::vector<TMat4> frames;
};

// Whether the walk of a whole layer in this context may be drawn from the cache or kept in it: a
// 3D view on the screen, at the top level, from the drawing store, with the cache switched on.
bool SegmentCacheApplies(const TDisplayContext& ctx, const TEntityFilter& filter);

// The layer's kept segments for this walk when nothing changed since they were kept; else nullptr
// (and everything kept is dropped when something did).
const TLayerSegments* FindLayerSegments(const TDisplayContext& ctx, TEntityAddress layer, std::int16_t scope,
                                        std::int16_t mode, bool pickIds);

// Draws one entity the way the walk does (hidden set, highlight, vectorisers), at the start matrix.
using TDrawLiveEntity = void (*)(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, bool pickIds,
                                 const TMat4& start);

// Draws the layer through the current view; the user's break is polled after each entity. The
// context's break state.
std::int16_t ReplayLayerSegments(TDisplayContext& ctx, const TLayerSegments& kept, const TMat4& start,
                                 TDrawLiveEntity drawLive);

// Keeps a layer's output during its walk: each entity goes through Draw, which draws it as the walk
// would and keeps what it gave the screen; Keep stores the layer when the walk ended normally.
class TLayerSegmentRecorder {
 public:
  TLayerSegmentRecorder(const TDisplayContext& ctx, TEntityAddress layer, std::int16_t scope, std::int16_t mode,
                        bool pickIds, const TMat4& start);
  ~TLayerSegmentRecorder();
  TLayerSegmentRecorder(const TLayerSegmentRecorder&) = delete;
  TLayerSegmentRecorder& operator=(const TLayerSegmentRecorder&) = delete;

  void Draw(TDisplayContext& ctx, const TEntityRecord& entity, TDrawLiveEntity drawLive);
  void Keep(const TDisplayContext& ctx);

  // The recording callbacks' side: what the screen was just given.
  void Take(const TDisplayContext& ctx, const TVec3& from, const TVec3& to, bool marker, std::int16_t markerKind,
            std::int16_t mode, const TDrawAttributes& attributes, const TMat4& matrix);

 private:
  TLayerSegments kept_;
  TMat4 start_{};
  TMat4 framed_{};
  const TEntityRecord* entity_ = nullptr;
  TDrawAttributes attributes_{};
  bool entityLive_ = false;
  bool attributesTaken_ = false;
  bool usedFrame_ = false;
  bool overflow_ = false;
  TLayerSegmentRecorder* outer_ = nullptr;
};

// Forgets every kept layer.
void DropSegmentCache();
// The cache's switch, on at start: the tests and the benchmark draw the same frames without it.
// Off, walks neither use nor change what is kept; the key still tells whether it may be used on.
void SetSegmentCacheEnabled(bool on);
bool SegmentCacheEnabled();
// Layers and segments kept now, and the layers drawn from them so far (for tests and the benchmark).
std::size_t SegmentCacheLayerCount();
std::size_t SegmentCacheSegmentCount();
std::size_t SegmentCacheReplays();

}  // namespace kv
