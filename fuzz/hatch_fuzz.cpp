// Hatches one input over a small drawing: its first 36 bytes are a stored hatch header, the next 60
// a stored family, the rest a line of the pattern file, which gives a second family. Each family is
// drawn over a polygon with a hole, a circle, an arc, an ellipse, a polyline with an arc and a
// sub-contour, and once exploded into lines. What must hold for any input: no crash, no undefined
// behaviour, no walk without end, every dash finite and inside the boundary's box, and a drawing
// store that the integrity check finds sound afterwards.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target hatch_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/hatch_fuzz -max_total_time=3600 <copy> fuzz/corpus/hatch.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/holes.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/matrices.h"
#include "symbols/hatch/hatch_generate.h"
#include "symbols/hatch/hatch_pattern_file.h"
#include "symbols/hatch/hatch_records.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct TBox {
  TVec3 lo, hi;
};
TBox& CurrentBox() {
  static TBox box;
  return box;
}

// Every dash lies in the box, within a rounding of the crossings.
void CheckedSegment(TDisplayContext&, const TVec3& from, const TVec3& to, std::int16_t, const TDrawAttributes&,
                    const TMat4&) {
  const TBox& box = CurrentBox();
  for (const TVec3& p : {from, to}) {
    Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    Check(p.x >= box.lo.x - 1 && p.x <= box.hi.x + 1 && p.y >= box.lo.y - 1 && p.y <= box.hi.y + 1);
  }
}

TEntityRecord Square(float x0, float y0, float x1, float y1, TEntityType type) {
  TEntityRecord r;
  r.type = type;
  r.npnts = 4;
  r.poly[0] = {x0, y0, 0}, r.poly[1] = {x1, y0, 0}, r.poly[2] = {x1, y1, 0}, r.poly[3] = {x0, y1, 0};
  SetNilAddress(r.firstHole);
  SetNilAddress(r.lastHole);
  return r;
}

std::vector<TEntityRecord> Boundaries(testing::TDrawingFixture& drawing) {
  std::vector<TEntityRecord> entities;
  TEntityRecord polygon = Square(0, 0, 100, 100, TEntityType::polygon);
  Check(AddEntity(polygon, CurrentEntityStyle(), drawing.layers[0]));
  TEntityRecord hole = Square(30, 30, 60, 60, TEntityType::hole3d);
  Check(AddHoleRecord(polygon, hole));
  entities.push_back(polygon);
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {50, 50, 0};
  circle.Radius = 40;
  entities.push_back(circle);
  TEntityRecord arc = circle;
  arc.type = TEntityType::arc;
  arc.Startang = 0.5f;
  arc.Endang = 4;
  entities.push_back(arc);
  TEntityRecord ellipse;
  ellipse.type = TEntityType::ellipse;
  ellipse.cent = {50, 50, 0};
  ellipse.rads = {45, 20, 0};
  ellipse.ang2 = 6.2831853f;
  ellipse.ang3 = 0.4f;
  entities.push_back(ellipse);
  const testing::TPathChain path = testing::BuildPath({{0, 0}, {100, 0, 0.7f}, {100, 100}, {0, 100, -0.3f}});
  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  polyline.firstVertex = path.head;
  polyline.lastVertex = path.tail;
  polyline.pclos = true;
  Check(AddEntity(polyline, CurrentEntityStyle(), drawing.layers[0]));
  TEntityRecord inner;
  Check(AddSubContour(polyline, inner));
  const testing::TPathChain innerPath = testing::BuildPath({{20, 20}, {40, 20}, {40, 40, 1}});
  inner.firstVertex = innerPath.head;
  inner.lastVertex = innerPath.tail;
  Check(WriteSubContour(inner));
  entities.push_back(polyline);
  return entities;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TDrawingFixture drawing(2);
  const std::vector<TEntityRecord> boundaries = Boundaries(drawing);
  Check(CheckDrawingStore() == kCheckSound);
  THatchHeader header;
  InitHatchHeader(header);
  THatchLine stored;
  const std::size_t headerBytes = std::min<std::size_t>(size, kHatchHeaderSize);
  if (headerBytes > 0) DecodeHatchHeader(data, static_cast<int>(headerBytes), header);
  const std::size_t lineBytes = size > kHatchHeaderSize ? std::min<std::size_t>(size - kHatchHeaderSize, kHatchLineSize) : 0;
  if (lineBytes > 0) DecodeHatchLine(data + kHatchHeaderSize, static_cast<int>(lineBytes), stored);
  if (stored.dashCount < 0 || stored.dashCount > kHatchDashMax) stored.dashCount = 0;
  THatchLine parsed;
  const std::size_t textAt = kHatchHeaderSize + kHatchLineSize;
  if (size > textAt) ParseHatchLine(std::string_view(reinterpret_cast<const char*>(data) + textAt, size - textAt), parsed);

  TMat4 identity;
  SetIdentity(identity);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, drawing.layers[0]);
  const auto fresh = [&](const THatchLine& family) {
    THatchState state;
    state.family.line = family;
    state.headerOrigin = header.origin;
    state.headerAngle = header.angle;
    state.headerScale = header.scale;
    state.style = header.style;
    return state;
  };
  for (const THatchLine& family : {stored, parsed}) {
    for (const TEntityRecord& boundary : boundaries) {
      THatchState state = fresh(family);
      state.draw = true;
      state.useEntity = true;
      state.entity = boundary;
      state.boxMin = {-30, -30, 0};
      state.boxMax = {170, 130, 0};
      CurrentBox() = {state.boxMin, state.boxMax};
      TDisplayContext ctx;
      GenerateHatchFamily(filter, state, ctx, 1, identity, CheckedSegment, nullptr);
    }
    // Exploded into lines on another layer over the first layer's entities, with each style's pairing.
    THatchState state = fresh(family);
    state.style = static_cast<std::int16_t>(1 + (header.colour & 3));
    state.create = true;
    state.attributes = CurrentEntityStyle();
    state.layer = drawing.layers[1];
    state.boxMin = {0, 0, 0};
    state.boxMax = {100, 100, 0};
    TDisplayContext ctx;
    GenerateHatchFamily(filter, state, ctx, 1, identity, CheckedSegment, nullptr);
    Check(CheckDrawingStore() == kCheckSound);
  }
  return 0;
}
