#include "geometry/chord_mirror.h"

#include <gtest/gtest.h>

#include "geometry/angles.h"
#include "geometry/matrices.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::MatNear;
using kv::testing::VecNear;

// The ends swap, the midpoint and the bisector stay, heights are kept; the same matrix as moving
// the midpoint to the origin, turning the chord onto x, mirroring x and going back.
TEST(ChordMirror, SwapsTheEndsAndKeepsTheBisector) {
  struct TChord {
    TVec3 p0, p1;
  };
  const TChord chords[] = {
      {{0, 0, 0}, {10, 0, 0}},
      {{3, 4, 2}, {-5, 7, 2}},
      {{100, -50, 0}, {100, -40, 0}},  // upright
      {{1e4f, 1e4f, 0}, {1e4f + 3, 1e4f + 4, 0}},
  };
  for (const TChord& c : chords) {
    const TMat4 m = MakeChordMirror(c.p0, c.p1);
    EXPECT_THAT(TransformPoint(c.p0, m), VecNear(c.p1, 2e-3f));
    EXPECT_THAT(TransformPoint(c.p1, m), VecNear(c.p0, 2e-3f));
    const TVec3 mid{(c.p0.x + c.p1.x) / 2, (c.p0.y + c.p1.y) / 2, 5};
    const TVec3 off{mid.x - (c.p1.y - c.p0.y), mid.y + (c.p1.x - c.p0.x), 5};  // on the bisector
    EXPECT_THAT(TransformPoint(mid, m), VecNear(mid, 2e-3f));
    EXPECT_THAT(TransformPoint(off, m), VecNear(off, 2e-3f));
    EXPECT_TRUE(IsMirroring2D(m));

    const float direction = DirectionAngle(c.p0, c.p1);
    TMat4 composed = MakeTranslation(-mid.x, -mid.y, 0);
    RotateMatrix(composed, 2, -direction);
    ScaleMatrix(composed, -1, 1, 1);
    RotateMatrix(composed, 2, direction);
    TranslateMatrix(composed, mid.x, mid.y, 0);
    EXPECT_THAT(m, MatNear(composed, 2e-3f));
  }
}

}  // namespace
}  // namespace kv
