#pragma once
// A new drawing with walls for the walls' tests, its undo journals ready: walls are added to the
// first layer with the current style (colour 1), items to a wall's chain as the database adds them.
//
//   kv::testing::TWallFixture d;
//   TEntityRecord w = d.AddWall(kv::testing::TWallFixture::AlongX(0, 100, 20));
//   d.AddItem(w, d.Junction(2, 2, 0, 80));
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/access/basic_vectoriser.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/wall_items.h"
#include "database/testing/undo_fixture.h"
#include "foundation/testing/port_fake.h"
#include "geometry/testing/pixel_size.h"
#include "geometry/wall_axis.h"
#include "walls/outline/box_outline.h"

namespace kv::testing {

// The record as stored now.
inline TEntityRecord Fresh(const TEntityRecord& r) {
  TEntityRecord f;
  if (!ReadEntity(f, r.addr)) std::fprintf(stderr, "Fresh: the record cannot be read\n");
  return f;
}

// The junctions of the wall as stored now, in chain order.
inline std::vector<TEntityRecord> StoredJunctions(const TEntityRecord& wall) {
  return WallItemsOf(Fresh(wall), TEntityType::walljunc);
}

// Walls drawn, for picking, by their box outline; everything else by the basic vectoriser.
class TWallBoxVectoriser final : public TPortFake<TVectoriserPort> {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    context = TDisplayContext();
    context.kind = kind;
    // The plan at one unit to a pixel, as the picking fixture sets it up.
    context.viewMatrix = IdentityMatrix;
    context.pixelSize = 1;
  }
  void ProbeEntity(const TDisplayContext& context, const TEntityRecord& record, const TProbePointSink& point) override {
    VectoriseEntity(context, record, [&](const TVec3& a, const TVec3& b, const TMat4& m) {
      point(a, m);
      point(b, m);
    });
  }
  void VectoriseEntity(const TDisplayContext&, const TEntityRecord& record, const TSegmentSink& segment) override {
    if (record.type != TEntityType::wall) return BasicVectoriseEntity(record, segment);
    TWallOutlineState state;
    BeginWallOutline(record, state);
    TEntityRecord piece;
    while (NextWallBoxSegment(record, state, piece)) BasicVectoriseEntity(piece, segment);
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord&) override {}
  void DrawEntityUntransformed(const TEntityRecord&, int) override {}
};

// A fixture whose walls can be picked: one unit to a pixel, an aperture of `aperture` pixels.
class TWallPicking {
 public:
  explicit TWallPicking(std::int16_t aperture = 5) : pixel_(1) {
    DrawingSettings().SetShort(kPickApertureAt, aperture);
    ZoomTable().SetCurrentFactor(1);
  }

 private:
  TWallBoxVectoriser vectoriser_;
  TPixelSizeScope pixel_;
};

class TWallFixture : public TUndoFixture {
 public:
  TWallFixture() : TUndoFixture(2) {}

  // A straight axis running towards +x along y = 0 from x0 to x1, 250 high; its plus side
  // (acrossMax) is y < 0.
  static TWallAxis AlongX(float x0, float x1, float width) {
    TWallAxis a = InitAxis();
    MakeLineAxis(a, {x0, 0, 0}, {x1, 0, 250});
    a.width = width;
    return a;
  }
  // An arc axis about the origin from angle a to angle b (radians; clockwise when b < a), 250
  // high.
  static TWallAxis Arc(float radius, float a, float b, float width) {
    TWallAxis axis = InitAxis();
    MakeArcAxis(axis, {0, 0, 0}, radius, a, b);
    axis.width = width;
    axis.hite = 250;
    return axis;
  }

  TEntityRecord AddWall(const TWallAxis& axis, TEntityAddress layer = {}) {
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = axis;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    if (!AddEntity(wall, CurrentEntityStyle(), IsNilAddress(layer) ? layers[0] : layer)) Stop("a wall");
    return wall;
  }

  // Adds the item to the wall's chain and stores the wall.
  TEntityRecord AddItem(TEntityRecord& wall, TEntityRecord item) {
    if (!AddWallItem(item, wall) || !StoreEntity(wall, false, false, true)) Stop("a wall item");
    return item;
  }

  // A junction of the kind on the wall's carrier over back .. front, its hinge bits as given,
  // naming no partner.
  static TEntityRecord Junction(const TEntityRecord& wall, std::int16_t kind, std::uint16_t hinge, float back,
                                float front, std::int16_t colour = 1) {
    TEntityRecord j;
    j.type = TEntityType::walljunc;
    j.Kind = kind;
    j.Bound = wall.Bound;
    j.Bound.back = back;
    j.Bound.front = front;
    j.Bound.hinge = hinge;
    // A face square across the wall at the junction's flagged end, so the record is a sound one.
    const float along = (hinge & 2) != 0 ? front : back;
    const float half = wall.Bound.width / 2;
    j.Surf = InitAxis();
    MakeLineAxis(j.Surf, AxisLocalToWorld(wall.Bound, {wall.Bound.dis - half, along, wall.Bound.base}),
                 AxisLocalToWorld(wall.Bound, {wall.Bound.dis + half, along, wall.Bound.hite}));
    j.color = colour;
    return j;
  }

  static TEntityRecord Opening(const TEntityRecord& wall, std::int16_t kind, float back, float length = 50) {
    TEntityRecord o;
    o.type = TEntityType::wallOpen;
    o.Kind = kind;
    o.Bound = wall.Bound;
    o.Bound.back = back;
    o.Bound.front = back + length;
    return o;
  }

  // A roof cut over back .. front whose plane lies level at height z.
  static TEntityRecord LevelRoofCut(const TEntityRecord& wall, float back, float front, float z) {
    TEntityRecord r;
    r.type = TEntityType::wallRoof;
    r.Bound = wall.Bound;
    r.Bound.back = back;
    r.Bound.front = front;
    r.plane3 = 1;
    r.plane4 = -z;
    return r;
  }

 private:
  [[noreturn]] static void Stop(const char* what) {
    std::fprintf(stderr, "TWallFixture: %s cannot be stored\n", what);
    std::abort();
  }
};

}  // namespace kv::testing
