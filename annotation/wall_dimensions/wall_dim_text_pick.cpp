/*
 * Finds the text of a wall dimension under a picked point by walking the dimension, collecting its
 * texts and testing the point against the box of each piece. Pieces with the same serial count as
 * one text. Hits are counted in walk order and the one numbered Target fills the result, so
 * raising Target steps through overlapping texts.
 */
#include "annotation/wall_dimensions/wall_dim_text_pick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/generators/wall_dimension_generator.h"
#include "display/generators/wall_dimension_layout.h"
#include "geometry/single.h"

namespace kv {

namespace {
namespace wall_dim_text_pick {

// The texts of one walk with their owners.
class TTextCollector final : public TWallDimSink {
 public:
  struct TLaidText {
    TWallDimTextOwner owner;
    TEntityRecord text;
  };
  // Other parts are accepted and dropped, since only texts matter here.
  bool Part(TEntityRecord&) override { return true; }
  void Text(const TWallDimTextOwner& owner, const TEntityRecord& text) override { texts.push_back({owner, text}); }
  std::vector<TLaidText> texts;
};

}  // namespace wall_dim_text_pick
}  // namespace


bool HitWallDimText(const TEntityRecord& text, float width, const TWallDimTextPick& pick) {
  const double h = text.txtsiz;
  const double dx = double{pick.PickX} - text.start.x, dy = double{pick.PickY} - text.start.y;
  // Turns the pick into the text's own frame, x along the baseline and y up. For a text at 90
  // degrees, a pick 5 above its start gives x = 5, y = 0.
  const double c = std::cos(-double{text.ang}), s = std::sin(-double{text.ang});
  double x = dx * c - dy * s, y = dx * s + dy * c;
  const double cs = std::cos(double{text.slant});
  // Undoes the slant, so the box test can stay rectangular. Near a right angle the cosine is too
  // small to divide by and the step is left out.
  if (std::fabs(cs) > 0.1) {
    y /= cs;
    x -= std::sin(double{text.slant}) * y;
  }
  // The margin is a quarter of the height: a text 8 high is hit from 2 below to 10 above its
  // baseline.
  const double e = h / 4;
  return x >= -e && x <= double{width} + e && y >= -e && y <= h + e;
}

void PickWallDimText(const TEntityRecord& dim, TWallDimTextPick& pick) {
  // With no hit numbered Target the other result fields keep their old values, so Count must be
  // compared with Target before they are used.
  pick.Count = 0;
  wall_dim_text_pick::TTextCollector collector;
  WalkWallDimension(dim, collector);
  const TWallDimLayout layout = WallDimLayout(dim, false);
  const TWallDimTextFont font = WallDimFont(dim);
  const std::size_t n = collector.texts.size();
  for (std::size_t i = 0; i < n;) {
    // The pieces of one text follow each other.
    std::size_t j = i + 1;
    while (j < n && collector.texts[j].owner.serial == collector.texts[i].owner.serial) ++j;
    bool hit = false;
    float widths[2] = {0, 0};
    for (std::size_t k = i; k < j; ++k) {
      const float w = WallDimTextWidth(font, layout, collector.texts[k].text.txt);
      if (k - i < 2) widths[k - i] = w;
      hit = hit || HitWallDimText(collector.texts[k].text, w, pick);
    }
    if (hit && ++pick.Count == pick.Target) {
      const TWallDimTextOwner& owner = collector.texts[i].owner;
      const TEntityRecord& first = collector.texts[i].text;
      const double h = layout.height;
      pick.Slot = owner.slot;
      pick.Chain = owner.chain;
      pick.Point = owner.point;
      pick.Anchor = owner.anchor;
      pick.BaseAngle = owner.baseAngle;
      pick.TextStart = first.start;
      pick.TextAngle = first.ang;
      pick.Width = widths[0];
      pick.Height = Single(h);
      if (j - i > 1) {
        // Two pieces: side by side (the sill prefix and value) or one above the other (the label).
        const TEntityRecord& second = collector.texts[i + 1].text;
        const double along = (double{second.start.x} - first.start.x) * std::cos(double{first.ang}) +
                             (double{second.start.y} - first.start.y) * std::sin(double{first.ang});
        const double across = std::hypot(double{second.start.x} - first.start.x, double{second.start.y} - first.start.y);
        // A second piece starting 30 along the baseline is side by side (30 >= 15), and the widths
        // add up with one text height between; one starting 10 straight below has 0 along, so the
        // wider piece counts.
        if (std::fabs(along) >= across / 2) {
          pick.Width = Single(double{widths[0]} + widths[1] + h);
        } else {
          pick.Width = std::max(widths[0], widths[1]);
          pick.Height = Single(2.3 * h);
        }
      }
      pick.Middle = TVec3{Single(pick.Anchor.x + pick.Width / 2.0 * std::cos(double{pick.BaseAngle})),
                          Single(pick.Anchor.y + pick.Width / 2.0 * std::sin(double{pick.BaseAngle})), pick.Anchor.z};
    }
    i = j;
  }
}

}  // namespace kv
