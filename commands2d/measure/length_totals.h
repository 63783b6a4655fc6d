#pragma once
// Filtered totals (mode 201): the lengths of the lines, 3D lines, arcs, circles and polylines of
// the current layer or of every layer, kept to a colour, a line type and a width when asked, and
// the developed surface (each length times the entity's height extent). Either total may be
// placed as a text, each text one undo step.
#include <cstdint>
#include <type_traits>

#include "commands2d/measure/measure_texts.h"
#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"

namespace kv {

struct TTotalsCriteria {
  bool byColour = false, byLineType = false, byWidth = false, allLayers = false;
  std::int16_t colour = 1, lineType = 1, width = 1;
};

struct TLengthTotals {
  double length = 0, surface = 0;
  bool counted = false;  // at least one entity counted
  bool broken = false;   // a break key stopped the walk
};

// An entity's length in plan and its height extent; false for a type that has no length here.
bool EntityLengthAndHeight(const TEntityRecord& e, double& length, double& height);
// Walks the drawing as the criteria say, polling the break key after each entity.
TLengthTotals SumLengthTotals(const TTotalsCriteria& criteria);

struct TLengthTotalsState {
  std::int32_t step;
  std::int32_t returnStep;
  TTotalsCriteria criteria;
  std::int16_t pickedType;
  std::int16_t pageOffset;
  TLengthTotals totals;
  std::uint8_t valid;
  std::uint8_t hasResult;
  std::int16_t textKind;     // 1 length, 2 surface, 3 both
  std::int16_t placePrompt;
  std::int16_t savedTracking;
  TKeyOrPointRequest menu;
  TColourRequest colourBlock;
  TListPickRequest listBlock;
  TIntegerRequest widthBlock;
  TPointRequest request;
  TTextParameterAsk parameter;
};
static_assert(std::is_trivially_destructible_v<TLengthTotalsState>);

void RegisterLengthTotalsMode();

}  // namespace kv
