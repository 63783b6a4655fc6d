#pragma once
// Area, perimeter and volume (mode 202): of a contour entered point by point, a picked polyline
// (with its sub-contours) or a picked circle. Contours may be added to or taken from running
// totals; the results are shown in a unit system of the user's choice, the centroid marked or
// placed as a point, the vertices marked, and each result placed as a text.
//
// An entered contour's chain lives in the drawing store only while it is measured: it is freed
// after the computation and on every way out of the mode. Each text, the centroid point and the
// vertex points of one contour are one undo step each.
#include <cstdint>
#include <type_traits>

#include "commands2d/measure/measure_texts.h"
#include "database/access/entity_requests.h"
#include "database/store/entity_address.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TAreaVolumeState {
  std::int32_t step;
  float top, base;
  std::int16_t lengthSign, areaSign;
  TEntityAddress head, tail;
  std::uint8_t picked;
  std::uint8_t restart, closed;
  double totalLength, totalArea, totalVolume;
  float centroidArea;
  TVec3 centroid, moments;
  std::uint8_t hasResult, volumeShown, markVertices;
  std::int16_t outputUnit;
  std::int16_t textKind;  // 1 area, 2 perimeter, 3 both, 5 volume
  TShortString areaText, lengthText, volumeText;
  TPointSequenceRequest sequence;
  TKeyOrPointRequest menu;
  TPointRequest request;
  TTextParameterAsk parameter;
};
static_assert(std::is_trivially_destructible_v<TAreaVolumeState>);

void RegisterAreaVolumeMode();

}  // namespace kv
