#pragma once
// The air volume of a room: a closed polyline with a base and a top height, measured either as a
// flat prism or under the roof. Under the roof the room outline is intersected with the plan
// outline of every polygon and slab on the roof layer ("ROF") of the current zone; each overlap
// becomes a piece, a polyline on the zone's volume layer ("VOL") that carries its area on the roof
// plane, its volume between the room base and the roof plane, the heights reached and references
// to the room and the roof element. The totals go back to the room command.
//
// The command lowers the room's top by b and its base by c: top' = top - b, base' = base - c.
//
// Working entities (copies of the roof element, their outlines as polylines, copies of the room
// and of its sub-contours) live in the drawing only for the length of one step and are deleted on
// every path, failures included, so none is left on the user's layers.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// Attribute names of a piece (message texts, at most 12 characters).
inline constexpr std::int16_t kRoomReferenceMessage = Msg(4921);  // string: drawing:room layer:number
inline constexpr std::int16_t kRoofReferenceMessage = Msg(4922);  // string: drawing:roof layer:number
inline constexpr std::int16_t kPieceRoofAreaMessage = Msg(4923);  // real: area on the roof plane
inline constexpr std::int16_t kPieceHighestMessage = Msg(4926);   // real: highest roof height over it
inline constexpr std::int16_t kPieceLowestMessage = Msg(4927);    // real: lowest roof height over it
inline constexpr std::int16_t kPieceMeanMessage = Msg(4928);      // real: volume / area
// Info-line messages of the run.
inline constexpr std::int16_t kRoomVolumeStartMessage = Msg(6407);
inline constexpr std::int16_t kRoomVolumeBrokenMessage = Msg(6408);
inline constexpr std::int16_t kNoRoofElementMessage = Msg(6577);

// The working state of one run.
struct TRoofVolumeState {
  std::int32_t roofElementNumber = 0;  // layer-local number of the roof element in work
  float volume = 0;                    // accumulated
  float area = 0;                      // accumulated, on the roof planes
  float areaLimit = 0;                 // 1.1 x the area of the roof surface in work
  TEntityAddress volumeLayer;
  float base = 0;       // base' of the room
  float cutHeight = 0;  // top' of the room
  bool subtract = false;  // while the pieces of the room's sub-contours are processed
  // The last piece added outside the subtract pass, into which the sub-contours' pieces merge; no
  // address when there is none.
  TEntityRecord outerPiece;
  bool noReference = false;  // pieces of the part of a roof above the cut height
  bool replace = false;
  // The texts of the references (4921, 4922), made from the room and the roof element in work.
  TShortString roomReference;
  TShortString roofReference;
};

// Whether the room can be measured. Without underRoof: base' <= top'. With it, every polygon and
// slab of the zone's roof layer (made when missing; marked entities skipped) is checked against
// h = base' + b: mode 0 marks every roof vertex on or inside the room outline lying below h - t,
// mode 1 every room vertex over a roof whose roof height exceeds h + t. Marks are point markers
// drawn on the screen, never stored. True when nothing was marked. (t: the point tolerance.)
bool CheckRoomAgainstRoofs(const TEntityRecord& room, bool underRoof, int mode, float b, float c);

// The room as a flat prism: volume = |net area| x (top' - base'), area = |net area| (sub-contours
// taken off); a copy of the room in the current colour with base' and top' goes to the volume
// layer. False when the volume layer cannot be prepared or the copy cannot be made.
bool FlatRoomVolume(bool replace, const TEntityRecord& room, float& volume, float b, float c, float& area);

// The room under the roofs of its zone. Messages: 6407 at the start, 6577 when the roof layer holds
// no polygon or slab, 6408 when the user broke off (the totals so far are still given). False in
// those cases and for a room that is not a polyline.
bool RoomVolumeUnderRoofs(bool replace, const TEntityRecord& room, float& volume, float b, float c, float& area);

// Finds or makes the current zone's volume layer; with replace its entities are erased from the
// screen (when it is on) and deleted. The layer is switched on (with its message) and written;
// its address goes into the state. False when there is no such layer.
bool PrepareVolumeLayer(TRoofVolumeState& state, bool replace);

// The pieces of one roof element: the part below the cut height measured under its own plane, the
// part above it as a flat roof at the cut height (without roof references); a slab extruded
// downwards is measured at its lower face. Then the room's sub-contours are taken off. False when
// no working copy of the element could be made.
bool AddRoofElementPieces(TRoofVolumeState& state, const TEntityRecord& room, const TEntityRecord& roof);

// The pieces of one roof surface (a polygon or slab) over one outline (the room or one of its
// sub-contours as a closed polyline). False when the surface has no height plane or the outlines
// cannot be intersected.
bool IntersectRoomWithRoof(const TEntityRecord& surface, const TEntityRecord& outline, TRoofVolumeState& state);

// Volume, area and attributes of one stored piece under the height plane z = a x + b y + c
// (heights from base'). False when the piece is refused (its roof-plane area reaches the area
// limit); the caller deletes it then. In the subtract pass the piece merges into the outer piece
// as a sub-contour (its record deleted, its address cleared), or is deleted when there is none.
bool AddPieceVolume(TEntityRecord& piece, const TPlane& plane, TRoofVolumeState& state);

}  // namespace kv
