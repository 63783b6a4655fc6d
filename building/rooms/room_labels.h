#pragma once
// Room labels: the four text lines a room (a closed polyline of Typ 1) carries as computed-text
// slots 1 to 4 (name, area, perimeter, component text), so that the label moves, copies and
// deletes with the room and its values can be recomputed. Here the label's layout, the preview
// box, the rewriting of the values, the update of rooms after their walls moved, the framing of a
// room around its name, and the holes a room takes from other polylines.
#include <cstdint>

#include "building/rooms/room_label_settings.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr int kLabelLines = 4;
inline constexpr std::int16_t kUpdateRoomsLabel = Msg(5917);
inline constexpr std::int16_t kNoHoleNearMessage = Msg(5870);
inline constexpr std::int16_t kHoleRemovedMessage = Msg(5864);

// The four line texts of a label, line 1 first.
using TLabelTexts = TShortString[kLabelLines];

// The template with the value in place of its field for the preview: the value (an area or a
// length in the drawing's units) goes right after the first "|"; then "{" up to and including
// that "|", and the first "}", are taken out. A template without "|" comes back as it is.
TShortString FillLabelTemplate(const TShortString& labelTemplate, bool area, float value);

// The preview box of the label, relative to its origin: corners 0 and 1 the lower edge as wide as
// the widest enabled line, 2 and 3 raised by the stacked height of the enabled lines.
void RoomLabelBox(const RoomLabelSettings& settings, const TLabelTexts& lines, TVec3 (&box)[4]);

// Writes the enabled lines as the room's slots stacked upwards from the point in the order 3, 2,
// 1, 4 (turned by the angle about the point) and removes the slots of the lines switched off.
// Nothing happens to a room that is not on the current or a switched-on layer.
bool WriteRoomLabel(TEntityAddress room, const RoomLabelSettings& settings, const TLabelTexts& lines, float angle,
                    const TVec3& point);

// The text-style attributes of label kinds 4, 5 and 6 and WinFontFlag, the room stored.
void ApplyLabelTextStyles(TEntityRecord& room);

// The room's four slot records: existing ones as they are, missing ones stacked below the centre of
// the room's extents (or below the slot before) with empty texts. `present` tells which existed.
void DefaultLabelSlots(const TEntityRecord& room, float spacing, float line4Height, float valueHeight,
                       float line1Height, TAttributeRecord (&slots)[kLabelLines], bool (&present)[kLabelLines]);

// Area (holes taken off) and perimeter (holes included) into calculator values 6 and 7; slot 2 from
// the expanded area template, slot 3 from the perimeter template, slots 1 and 4 keep their texts.
void RewriteLabelValues(TEntityRecord& room, const TAttributeRecord (&slots)[kLabelLines],
                        const TShortString& areaTemplate, const TShortString& perimeterTemplate);

// Every selected room re-traced from its label point (or the mean of its vertices when that point
// is not inside) and re-labelled, in one undo step. A room that cannot be re-traced stays as it
// was. The number of rooms updated.
int UpdateRooms(const RoomLabelSettings& settings, TEntityFilter& selection);

// The box around the name line (padded to 8 characters) relative to the label point.
void NameLineBox(const RoomLabelSettings& settings, const TShortString& name, TVec3 (&box)[4]);
// The room's outline becomes that box placed at the point; holes and path go, the name is written
// as slot 1 (when the line is on), the other slots go.
bool FrameRoomAroundName(TEntityRecord& room, const RoomLabelSettings& settings, const TVec3& point,
                         const TShortString& name);

// The selected polylines become holes of the owner (a room or a ceiling), which selection set 9
// must hold alone (else 1602). A polyline with holes of its own (5867), one that meets a hole
// already there (6518) or does not lie inside (6519) is skipped. Those that go in whole hand their
// path and attributes to the hole, so that they can come back, and leave the drawing; the others
// are copied and stay. With `allWhole` every polyline goes in whole, else only rooms. The owner is
// journalled before its first hole; the holes added.
int AddHolesFromSelection(TEntityRecord& owner, TEntityFilter& selection, bool allWhole);
inline int AddRoomHoles(TEntityRecord& room, TEntityFilter& selection) {
  return AddHolesFromSelection(room, selection, false);
}
// 6526 for one hole, the count and 6527 for more.
void ShowRoomHoleCount(int count);
// The room's hole nearest to the point taken off: a former room comes back as a polyline, any
// other hole goes; the values rewritten. False (5870) when no hole is near.
bool RemoveRoomHole(TEntityRecord& room, const TVec3& point, const RoomLabelSettings& settings);

// The closed polyline of the zone's room layer nearest to the point (that layer made current).
bool PickRoomAt(const TVec3& point, TEntityRecord& room);
// The entity when it lies on the current layer or a switched-on one.
bool RoomOnVisibleLayer(TEntityRecord& room, TEntityAddress address);

// Erase and draw through the edit display.
void EraseRoom(const TEntityRecord& room);
void DrawRoom(const TEntityRecord& room);

}  // namespace kv
