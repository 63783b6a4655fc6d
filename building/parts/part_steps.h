#pragma once
// The steps the ceilings and columns commands share: their requests, the polygon a user types,
// the zone chosen, and how a new part is stored: numbered, its group closed, linked, drawn and
// journalled as created.
#include <cstdint>
#include <string_view>

#include "database/access/entity_requests.h"
#include "database/layers/zone_layer_mode.h"
#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/short_string.h"

namespace kv {

std::int16_t AskPartPoint(TPointRequest& request, std::int16_t prompt);
std::int16_t AskPartLength(TLengthRequest& request, float* target, std::int16_t prompt, std::uint8_t option);
// The outline input (mode 18) building a closed path into head and tail; the unknown-mode report
// and false when no such mode is registered.
bool AskTypedOutline(std::uint8_t& restart, std::uint8_t& closed, TEntityAddress& head, TEntityAddress& tail,
                     TPointSequenceRequest& request, std::int16_t& result);
void FreeTypedPath(TEntityAddress& head, TEntityAddress& tail);

// The zone of the choice made current with its layer of the kind, the other zones' layers off.
// False when the choice ended with a key (the command leaves); true with `chosen` false when the
// zone cannot be activated (the choice is asked again).
bool TakeChosenZone(const TZoneLayerRequest& zone, std::string_view kind, bool& chosen);

// The key that ended a point input, 0 for a point.
std::int16_t PointRequestKey(const TPointRequest& request);

// The part written back numbered, its layer's group closed, linked to the kind's component, drawn
// and journalled as created.
void FinishNewPart(TEntityRecord& part, std::int16_t kindMessage, TShortString& componentText);

// A polyline of the kind (Typ) from the typed path, between the heights, on the current layer,
// finished as above in an undo step of the label. The path goes to the part or is freed.
bool StoreTypedPart(TEntityAddress& head, TEntityAddress& tail, bool closed, float bottom, float top, std::int16_t typ,
                    std::int16_t kindMessage, TShortString& componentText, std::int16_t undoLabel);

}  // namespace kv
