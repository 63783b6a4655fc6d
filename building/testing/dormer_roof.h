#pragma once
// A main roof for the dormer tests: the roof generator's roof over a 20 x 10 rectangle with
// 45-degree slopes (faces on layer 1, lines on layer 2), and dormer outlines on layer 0 with their
// eave height ("&HghtEve") and a single slope on every edge.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/sub_contours.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "geometry/tolerance.h"

namespace kv::testing {

class TDormerRoofFixture : public ::testing::Test {
 protected:
  TDormerRoofFixture() : u(3) {
    GeometryState().WorldPixelSize = 0.01f;
    EXPECT_TRUE(AddRoofOutline(roof, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, u.layers[0]));
    EXPECT_TRUE(AddRoofSlopes(roof, 4, static_cast<float>(std::numbers::pi / 4)));
    EXPECT_EQ(GenerateRoof(roof, u.layers[1], u.layers[2], false), 0);
  }
  ~TDormerRoofFixture() override { GeometryState().WorldPixelSize = 1; }

  TEntityRecord Dormer(const std::vector<TPathPoint>& points, float eave, bool withEave = true,
                       bool withSlopes = true) {
    TEntityRecord r;
    EXPECT_TRUE(AddRoofOutline(r, points, u.layers[0]));
    // The dormer's own slopes start at its eave.
    for (int e = 1; withSlopes && e <= static_cast<int>(points.size()); ++e)
      EXPECT_TRUE(AddRoofString(r, RoofEdgeName(e), RoofSingleSlope(static_cast<float>(std::numbers::pi / 4), eave)));
    if (withEave) {
      TAttributeRecord a;
      InitAttribute(a, kAttrReal);
      a.name = TShortString("&HghtEve");
      a.rl = eave;
      EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
      EXPECT_TRUE(UpdateEntity(r));
    }
    return r;
  }
  // The entities of a layer in their order.
  std::vector<TEntityRecord> On(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    ReadLayer(layer, l);
    for (TEntityAddress at = l.first; !IsNilAddress(at) && out.size() < 10000;) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  // The footprint as the outline's first sub-contour too, as the dormer macros draw it.
  TEntityRecord DormerWithFootprint(const std::vector<TPathPoint>& points, float eave, bool withEave = true) {
    TEntityRecord r = Dormer(points, eave, withEave);
    TEntityRecord sub;
    EXPECT_TRUE(AddSubContour(r, sub));
    const TPathChain path = BuildPath(points);
    sub.firstVertex = path.head;
    sub.lastVertex = path.tail;
    EXPECT_TRUE(WriteSubContour(sub));
    EXPECT_TRUE(ReadEntity(r, r.addr));
    return r;
  }

  TUndoFixture u;
  TEntityRecord roof;
};

}  // namespace kv::testing
