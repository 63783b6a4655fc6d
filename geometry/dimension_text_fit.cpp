/*
 * Centres a text box between the two dimension points and intersects the dimension line with lines
 * through two opposite corners of that box. The shorter pair of crossings becomes the footprint,
 * whose length plus mark and gaps is compared with the available length. The result structure is
 * filled in whether or not the text fits, so a caller can use its points after a false answer.
 */
#include "geometry/dimension_text_fit.h"

#include <cmath>

#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/single.h"

namespace kv {

namespace {

double FitDistanceSq(const TVec3& p, const TVec3& q) {
  const double dx = double{p.x} - q.x, dy = double{p.y} - q.y;
  return dx * dx + dy * dy;
}

TVec3 FitOffset(const TVec3& p, double dx, double dy) { return TVec3{Single(p.x + dx), Single(p.y + dy), p.z}; }

// Where the dimension line meets the lines through the two corners at one angle; found when the
// first crossing is.
struct TFootPair {
  TVec3 a{}, b{};
  bool found = false;
};

TFootPair FootPair(const TVec3& first, float lineAngle, const TVec3& upper, const TVec3& lower, float angle) {
  TFootPair pair;
  pair.found = IntersectRays(first, lineAngle, upper, angle, pair.a);
  if (pair.found) IntersectRays(first, lineAngle, lower, angle, pair.b);
  return pair;
}

}  // namespace

bool FitDimensionText(const TDimensionFitStyle& style, float available, float factor, float gap, const TVec3& second,
                      const TVec3& first, float lineAngle, float textAngle, float textLength, TDimensionTextFit& fit) {
  // One remaining arrow is enough for the full arrow length, 10 * 1 * 3 = 30 for text size 10;
  // otherwise a mark counts as half its size, 5.
  const bool plainMarks = style.dmtic == 0 && !(style.nolftmk && style.nortmk);
  fit.markLength = plainMarks ? Single(double{style.dmtxtsz} * style.dmarrsz * style.arratio)
                              : Single(double{style.dmarrsz} * style.dmtxtsz / 2);

  fit.middle = MidPoint(first, second);
  const double hx = textLength / 2.0 * std::cos(double{textAngle}), hy = textLength / 2.0 * std::sin(double{textAngle});
  const TVec3 start = FitOffset(fit.middle, -hx, -hy), end = FitOffset(fit.middle, hx, hy);
  // The box reaches one and a half text sizes to each side of the text's middle line, along the
  // slanted uprights.
  const double k = double{style.dmtxtsz} * factor;
  const double up = double{textAngle} - style.dmslnt;
  const double vx = 1.5 * k * std::cos(up), vy = 1.5 * k * std::sin(up);
  const double nx = vy, ny = -vx;  // a quarter turn clockwise
  fit.insertion = FitOffset(start, nx / 3, ny / 3);
  const TVec3 upper = FitOffset(end, -nx, -ny), lower = FitOffset(start, nx, ny);

  const TFootPair along = FootPair(first, lineAngle, upper, lower, textAngle);
  const TFootPair across = FootPair(first, lineAngle, upper, lower, Single(double{textAngle} + HalfPi));
  bool footprintFound = true;
  // The line leaves the box through the sides it reaches first, so the shorter pair wins, and a
  // tie goes to across. An upright text 40 long and of size 10 gives 30 from along.
  if (along.found && !(across.found && FitDistanceSq(along.a, along.b) >= FitDistanceSq(across.a, across.b))) {
    fit.nearFoot = along.a;
    fit.farFoot = along.b;
  } else if (across.found) {
    fit.nearFoot = across.a;
    fit.farFoot = across.b;
  } else {
    fit.nearFoot = start;
    fit.farFoot = end;
    footprintFound = false;
  }

  // Marks go outside once two of them fill the available length: at 30 each, 61 keeps them in and
  // 60 does not. Ticks and arrows of ratio 0 are exempt.
  fit.marksInside = !(2.0 * fit.markLength >= available && (style.dmtic != 0 || style.arratio != 0) && style.dmtic != 1);
  fit.neededLength =
      Single(std::sqrt(FitDistanceSq(fit.nearFoot, fit.farFoot)) + fit.markLength + 2.0 * double{gap});
  // The distance between the feet is symmetric, so swapping them here leaves neededLength valid.
  if (FitDistanceSq(fit.nearFoot, first) > FitDistanceSq(fit.farFoot, first)) {
    const TVec3 scratch = fit.nearFoot;
    fit.nearFoot = fit.farFoot;
    fit.farFoot = scratch;
  }
  return footprintFound && fit.neededLength < available;
}

}  // namespace kv
