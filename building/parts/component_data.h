#pragma once
// The building-component side of the ceilings and columns commands: the current component kind,
// the database link each new element gets, the sizes the current catalogue item gives, and the
// info line of the values a new element will have.
#include <cstdint>
#include <string>

#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"

namespace kv {

// The component kinds of ceilings and columns: the first 8 characters of these messages.
inline constexpr std::int16_t kCeilingKindMessage = 5925;
inline constexpr std::int16_t kColumnKindMessage = 6018;

std::string ComponentKindCode(std::int16_t message);

// What a part command changes of the component linking while it runs.
struct TPartLinking {
  std::uint8_t savedSwitch = 0;
  TShortString savedKind;
};
// New entities get links while the command runs (2215), the component line is shown, the current
// kind is remembered and the kind of the message made current.
void EnterPartLinking(TPartLinking& linking, std::int16_t kindMessage);
// The switch set back when it differs (2215 on, 2216 off) and the remembered kind restored.
void LeavePartLinking(const TPartLinking& linking);
// Makes the kind of the message the current component kind.
void SelectComponentKindOf(std::int16_t message);

// While new entities get links and the drawing has attributes: the drawing's link of the kind goes
// to the element (replacing one of that name), then the quantity link. The key text of the link
// given, empty without one. The element is read again when anything was written.
void AttachComponentData(TEntityRecord& element, std::int16_t kindMessage, TShortString& text);

// While new entities get links: the current ceiling item's thickness (field of message 5958) when
// its description marks a sized record (5908) that is not a free one (5957); false otherwise.
bool ReadCeilingComponentThickness(float& thickness);

inline constexpr std::int16_t kColumnRound = 1;
inline constexpr std::int16_t kColumnRectangular = 2;
// While new entities get links and the current column item is a sized record (5908): a round item
// (its description holds 6040) sets the shape and the diameter (field 6033), any other the
// rectangular shape, the width (6033) and the depth (6041), each only when the item has it.
bool ReadColumnComponentSizes(std::int16_t& shape, float& diameter, float& width, float& depth);

// "<5932>bottom   <5933>top   <5934>thickness[   <6401>offset]" on the info panel.
void ShowCeilingInfo(float bottom, float thickness, float top, bool offsetOn, float offset);
// Round: diameter and height; rectangular: width, depth, angle and height.
void ShowColumnInfo(std::int16_t shape, float width, float depth, float diameter, float angle, float height);

}  // namespace kv
