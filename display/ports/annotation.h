#pragma once
// What the display asks of the texts and dimensioning (a later subsystem): the computed texts of
// rooms, which show the room's current length and area whenever it is drawn.
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

class TComputedTextsPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TComputedTextsPort() = default;
  // Sets the calculator's length and area values (7 and 6) and expands the entity's computed-text
  // attributes (slots 2 and 3) again; the record is read back from its drawing.
  virtual void UpdateComputedTexts(TEntityRecord& entity, float length, float area) = 0;
};
// The default refreshes nothing: the texts keep what they showed.
template <>
TComputedTextsPort& DefaultPort<TComputedTextsPort>();
inline TComputedTextsPort& ComputedTextsPort() { return Port<TComputedTextsPort>(); }

}  // namespace kv
