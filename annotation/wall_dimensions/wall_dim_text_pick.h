#pragma once
// Which text of a wall dimension lies at a point. The texts are no entities of their own: they are
// laid out here exactly as the drawing lays them out (display/generators/wall_dimension_*), in the
// drawing's order, and each is tested against the point with a margin of a quarter of its height.
// Several texts can lie at one point; the caller asks for the n-th, so that a key can step
// through them.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TWallDimTextPick {
  // Results: the text slot (1 to 5) and the point record holding it (chain 1 inner, 2 parts), or
  // the wall dimension itself (chain 0, slot 1: the outer row's text).
  std::int16_t Slot = 0;
  TEntityAddress Point{};
  std::int16_t Chain = 0;
  // Request: the point to test and which hit to return, from 1.
  float PickX = 0, PickY = 0;
  std::int16_t Target = 1;
  // Result: the number of texts at the point (the whole pass counts them all).
  std::int16_t Count = 0;
  // Results, valid when Count >= Target: where the text would start without hand placement and its
  // direction without hand turn; where it starts now and its direction now; its width and height;
  // Anchor moved by half the width along BaseAngle.
  TVec3 Anchor{};
  float BaseAngle = 0;
  TVec3 TextStart{};
  float TextAngle = 0;
  float Width = 0, Height = 0;
  TVec3 Middle{};
};

// Lays out every text of the wall dimension and tests each against the pick point.
void PickWallDimText(const TEntityRecord& dim, TWallDimTextPick& pick);
// One text record against the pick point: true when the point lies in its box grown by a quarter
// of its height (the slant undone across the text unless it is nearly upright); width is the
// text's measured width.
bool HitWallDimText(const TEntityRecord& text, float width, const TWallDimTextPick& pick);

}  // namespace kv
