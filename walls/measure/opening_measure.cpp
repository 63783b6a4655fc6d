#include "walls/measure/opening_measure.h"

#include <cmath>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/layers/layers.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_queries.h"
#include "walls/measure/wall_evaluation.h"
#include "walls/outline/opening_symbols.h"

namespace kv {

namespace {

constexpr std::int16_t kOutlineUsed = 0, kOutlineUnused = -1;
// Stretches of a face this short are joints, not faces.
constexpr float kShortestFace = 1;

bool HasProfileOutline(std::int16_t kind) { return kind >= 1 && kind <= 3; }

float AxisWidth(const TWallAxis& axis, bool chord) {
  const float length = axis.front - axis.back;
  return std::fabs(chord && axis.curved != 0 ? ArcLengthToChord(axis, length) : length);
}

void MeasureRectangle(const TWallAxis& axis, bool chord, TOpeningMeasure& measure) {
  measure.Width = AxisWidth(axis, chord);
  measure.Height = std::fabs(axis.hite - axis.base);
  measure.Area = measure.Width * measure.Height;
  measure.Kind = kMeasureRectangle;
  measure.Outline.user0 = kOutlineUnused;
}

}  // namespace

void ResetOpeningMeasure(TOpeningMeasure& measure) {
  measure.Area = 0;
  measure.Kind = kMeasureNone;
  measure.Width = 0;
  measure.Height = 0;
  // Plain, not initialised from the drawing's defaults: a reset needs no drawing open.
  measure.Outline = TEntityRecord{};
  measure.Outline.type = TEntityType::polygon;
  measure.Outline.user0 = kOutlineUnused;
}

bool MeasureOpening(const TEntityRecord& opening, bool chord, TOpeningMeasure& measure) {
  ResetOpeningMeasure(measure);
  if (opening.type != TEntityType::wallOpen) return false;
  if (HasProfileOutline(opening.Kind) && GetOpeningProfilePolygon(opening, measure.Outline)) {
    float area = 0;
    // A profile that has collapsed to a line measures nothing: its opening still has a size.
    if (PolygonArea(measure.Outline, area, false) && area > 0) {
      measure.Area = area;
      measure.Kind = kMeasureOutline;
      measure.Width = AxisWidth(opening.Bound, chord);
      measure.Height = std::fabs(opening.Bound.hite - opening.Bound.base);
      measure.Outline.user0 = kOutlineUsed;
      return true;
    }
  } else {
    ResetOpeningMeasure(measure);
  }
  MeasureRectangle(opening.Bound, chord, measure);
  return true;
}

bool MeasureWallFaceBetween(const TEntityRecord& wall, float start, float end, float bottom, float top,
                            TOpeningMeasure& measure) {
  ResetOpeningMeasure(measure);
  // The strip is sampled from `start` on, so a stretch given backwards would be measured beyond it.
  if (wall.type != TEntityType::wall || end - start <= kShortestFace) return false;
  bool sloped = false;
  float area = 0, height = 0;
  if (!ComputeWallStripArea(wall, sloped, area, start, end, height)) return false;
  measure.Area = area;
  measure.Width = end - start;
  if (sloped) {
    measure.Kind = kMeasureSloped;
    measure.Height = height;
  } else {
    measure.Kind = kMeasureRectangle;
    measure.Height = std::fabs(top - bottom);
  }
  return true;
}

bool MeasureWallFace(const TWallEvaluation& state, int side, const TEntityRecord& wall, TOpeningMeasure& measure) {
  const float start = side == 0 ? state.StartA : state.StartB;
  const float end = side == 0 ? state.EndA : state.EndB;
  if (side != 0 && side != 1) {
    ResetOpeningMeasure(measure);
    return false;
  }
  return MeasureWallFaceBetween(wall, start, end, state.BottomZ, state.TopZ, measure);
}

std::string ElementRefText(const TEntityRecord& entity) {
  TEntityRecord named = entity;
  TEntityAddress layerAddress = entity.layer;
  if (entity.type == TEntityType::wallOpen || entity.type == TEntityType::walljunc) {
    TEntityRecord wall;
    if (!ReadEntity(wall, entity.ownerWall)) return {};
    layerAddress = wall.layer;
  } else if (named.index == 0 && !IsNilAddress(named.layer) && ReadEntity(named, entity.addr) && named.index == 0) {
    // A piece names its element so that it can be found again: give it a number as any
    // reference to it would (the stored record, not the caller's copy, is written).
    EnsureEntityNumber(named);
  }
  TLayerRecord layer;
  if (IsNilAddress(layerAddress) || !ReadLayer(layerAddress, layer)) return {};
  std::string_view name(layer.name, sizeof layer.name);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  return std::string(name) + ":" + std::to_string(named.index);
}

}  // namespace kv
