#pragma once
// A new drawing for the computed fields and text slots: the shipped message texts, the
// calculator's store, metres with unit words and the field format on, and helpers for closed
// polylines given by their vertices.
#include <initializer_list>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "foundation/core/system_variables.h"

namespace kv::testing {

class TFieldsFixture : public TDrawingFixture {
 public:
  explicit TFieldsFixture(int layerCount = 2) : TDrawingFixture(layerCount) {
    Hooks().messageText = [texts = ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    AllocCalcVariables();
    SetUnits(3, true);
    ViewState().SetFieldFormatSwitch(true);
  }

  static void SetUnits(std::int16_t system, bool unitWords, bool fixedDecimals = false, std::int16_t decimals = 2) {
    TDrawingSettings& d = DrawingSettings();
    d.SetLengthUnitSystem(system);
    d.SetFlag(unit_settings_at::kUnitSymbolsOff, !unitWords);
    d.SetFlag(unit_settings_at::kFixedDecimals, fixedDecimals);
    d.SetShort(unit_settings_at::kDecimals, decimals);
  }

  // A closed polyline (type 25) stored on the layer.
  static TEntityRecord Polyline(const std::vector<TPathPoint>& points, TEntityAddress layer) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const TPathChain path = BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    if (!AddEntity(r, CurrentEntityStyle(), layer)) std::abort();
    return r;
  }
  // The axis-parallel square with corner (x, y) and side s, counter-clockwise.
  static std::vector<TPathPoint> Square(float x, float y, float s) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
  }
};

}  // namespace kv::testing
