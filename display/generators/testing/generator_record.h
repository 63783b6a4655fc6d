#pragma once
// Callbacks that record what a generator hands on, through the context's target record, and the
// line types the generators are drawn with:
//
//   testing::TGeneratorRecord record;
//   ctx.targetData = &record;
//   VectoriseLine(ctx, line, 1, testing::RecordMarker, testing::RecordSegment, matrix);
//   EXPECT_EQ(record.segments.size(), 1u);
#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "database/store/record_store.h"
#include "display/ports/symbols.h"
#include "foundation/testing/port_fake.h"
#include "geometry/vectors.h"

namespace kv::testing {

struct TGeneratorRecord {
  struct TSegment {
    TVec3 from, to;
    TMat4 matrix;
    std::int16_t mode;
    TDrawAttributes attributes;
    std::int16_t xformDepth;
  };
  struct TMarker {
    TVec3 point;
    std::int16_t kind;
    TMat4 matrix;
  };
  std::vector<TSegment> segments;
  std::vector<TMarker> markers;
};

inline TGeneratorRecord& RecordOf(TDisplayContext& ctx) { return *static_cast<TGeneratorRecord*>(ctx.targetData); }

inline void RecordSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                          const TDrawAttributes& attributes, const TMat4& matrix) {
  RecordOf(ctx).segments.push_back({from, to, matrix, mode, attributes, ctx.xformDepth});
}

inline void RecordMarker(TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t,
                         const TDrawAttributes&, const TMat4& matrix) {
  RecordOf(ctx).markers.push_back({point, kind, matrix});
}

// A plain plan view of one drawing unit to the pixel whose output goes to the record: no direct
// drawing to the screen, so every segment reaches the callback.
inline TDisplayContext RecordingContext(TGeneratorRecord& record) {
  TDisplayContext ctx;
  ctx.targetData = &record;
  ctx.pixelSize = 1;
  ctx.widthStep = 1;
  ctx.directText = 0;
  ctx.viewMin = TVec3{-1000, -1000, 0};
  ctx.viewMax = TVec3{1000, 1000, 0};
  return ctx;
}

// An arc entity about the origin, solid, one copy wide, with a pattern of one foot.
inline TEntityRecord ArcRecord(float radius, float start, float end) {
  TEntityRecord e;
  e.type = TEntityType::arc;
  e.Radius = radius;
  e.Startang = start;
  e.Endang = end;
  e.linetype = 1;
  e.width = 1;
  e.factor = 384;
  return e;
}

// A polygon or slab of the rectangle from lo to hi (counter-clockwise from lo, at lo's height) whose
// second edge, the right one, is hidden; no holes, the extrusion none.
inline TEntityRecord RectangleWithHiddenEdge(TEntityType type, const TVec3& lo, const TVec3& hi) {
  TEntityRecord r;
  r.type = type;
  r.npnts = 4;
  r.poly[0] = lo;
  r.poly[1] = {hi.x, lo.y, lo.z};
  r.poly[2] = {hi.x, hi.y, lo.z};
  r.poly[3] = {lo.x, hi.y, lo.z};
  r.isln[0] = r.isln[2] = r.isln[3] = true;
  r.thick = lo;
  SetNilAddress(r.firstHole);
  SetNilAddress(r.lastHole);
  r.linetype = 1;
  r.width = 1;
  return r;
}

// A line-type file of some loaded types, none of whose patterns is read: the generators only ask
// how many there are.
class TLoadedLineTypes final : public TPortFake<TLineTypePort> {
 public:
  explicit TLoadedLineTypes(std::int16_t count) : count_(count) {}
  std::int16_t LoadedLineTypeCount() override { return count_; }
  bool GetFileLineType(std::int16_t, TFileLineType&) override { return false; }

 private:
  std::int16_t count_;
};

}  // namespace kv::testing
