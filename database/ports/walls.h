#pragma once
// What the drawing database asks of walls and openings: its ports, each naming its implementer.
#include <cstdint>
#include <functional>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "geometry/stretch_area.h"

namespace kv {

// What the journalled edits and the entity journal ask of the walls and of the wall dimensioning:
// finding wall dimensions and walls by their layer's name and their number in it, recomputing a
// wall dimension when its wall changed or went, the dimension links of a wall, the junction
// partners of walls, and the re-validation of junctions after walls moved.
//
// Layer names are the 8 stored characters, blank-padded; numbers are layer-local (`index`).
// What UpdateWallDimension is to do with a wall dimension whose wall changed.
inline constexpr std::int16_t kDimUpdateWallDeleted = 0;  // the wall went: the dimension goes too
inline constexpr std::int16_t kDimUpdateWallChanged = 1;  // journal it, recompute and draw it again
inline constexpr std::int16_t kDimUpdateWallMoved = 2;    // the wall changed layer: recompute, draw
inline constexpr std::int16_t kDimUpdateWallZoned = 3;    // the wall changed zone: recompute only

// Where an iteration over a wall's outline stands; what the numbers mean is the walls' business.
struct TWallOutlineIterator {
  std::int32_t step = 0;
  double values[8] = {};
};

class TWallServicesPort {
 public:
  static constexpr std::string_view kImplementer = "walls";
  virtual ~TWallServicesPort() = default;

  // The wall dimension (type 35) with the number on the named layer, walking the layer from its
  // first entity; false for number 0 or a missing layer.
  virtual bool FindWallDimension(TEntityRecord& record, const char (&layerName)[kLayerNameLength],
                                 std::int32_t number) = 0;
  // Recomputes or deletes the named wall dimension as the mode says, when its layer may be
  // edited; true when the dimension still stands.
  virtual bool UpdateWallDimension(const char (&layerName)[kLayerNameLength], std::int32_t number,
                                   std::int16_t mode) = 0;

  // Any entity with the number on the named layer; false for number 0 or a missing layer.
  virtual bool FindEntityByLayerAndIndex(TEntityRecord& record, const char (&layerName)[kLayerNameLength],
                                         std::int32_t number) = 0;
  // Removes every dimension link (type 37) of the wall that names the dimension; the wall is
  // stored.
  virtual void RemoveWallDimLink(TEntityRecord& wall, const TEntityRecord& dimension) = 0;
  // Adds a dimension link naming the dimension to the wall.
  virtual void AddWallDimLink(TEntityRecord& wall, const TEntityRecord& dimension) = 0;
  // The wall that the junction's partner key names, and that wall's junction pointing back.
  virtual bool FindJunctionPartner(const TEntityRecord& junction, TEntityRecord& partner, TEntityRecord& back) = 0;
  // The fallback search for the partner of a junction of the wall and its back-junction.
  virtual bool FindJunctionBack(const TEntityRecord& wall, const TEntityRecord& junction, TEntityRecord& partner,
                                TEntityRecord& back) = 0;
  // The junction's partner key becomes the wall's layer name and number (numbering the wall
  // first when needed).
  virtual void SetJunctionPartnerKey(TEntityRecord& junction, TEntityRecord& wall) = 0;
  // Re-validates every junction of the wall; level 1 also re-finds lost partners. The options are
  // the walls' own.
  virtual void UpdateWallJunctions(TEntityRecord& wall, std::int16_t level, std::int16_t option1,
                                   std::int16_t option2) = 0;
  // After a wall was mirrored: its items stand in descending order along its reversed axis, so
  // its chain is built again in ascending order (numbers and attributes kept; the old chain
  // stays when the new one cannot be had whole); the wall is stored. False when it kept the old.
  virtual bool RelinkMirroredWall(TEntityRecord& wall) = 0;
  // UpdateWallJunctions with level 1 on every wall of the selection set.
  virtual void UpdateAllWallJunctions(std::int16_t set) = 0;
  // Joins two walls that meet at the corner (junction items on both, walls recut); false when it
  // fails.
  virtual bool JoinWallsAtCorner(TEntityRecord& a, TEntityRecord& b, const TVec3& corner, std::int16_t option1,
                                 std::int16_t option2) = 0;

  // The pieces of a wall's plan outline (its sides from the axis, its ends fitted to its
  // junctions), one per NextWallBoxSegment: a line (type 1), an arc (type 4) or a circle (type
  // 2); false at the end. The iterator is the walls' own business between the calls.
  virtual void BeginWallOutline(const TEntityRecord& wall, TWallOutlineIterator& iterator) = 0;
  virtual bool NextWallBoxSegment(const TEntityRecord& wall, TWallOutlineIterator& iterator,
                                  TEntityRecord& piece) = 0;
  // Calls visit with each record of the wall's full plan outline (its sides split and capped at
  // openings and junctions, the openings' lines and symbols), flat at the wall's base, until visit
  // answers false. mergeTJoins 1 keeps a side open where a wall of its colour meets it (snapping
  // wants those corners), 0 lets the line run on.
  virtual void ForEachWallOutlineSegment(const TEntityRecord& wall, std::uint8_t mergeTJoins,
                                         const std::function<bool(const TEntityRecord&)>& visit) = 0;
  // Gives a new wall its layer-local number, and the walls what their junction links need of it.
  virtual void NumberNewWall(TEntityRecord& wall) = 0;
  // The stretch of a wall: its axis ends in the area (the strict test) move by the vector in x and
  // y, the axis rebuilt through them (an arc with its bulge), and its items follow. Without write a
  // trial on a copy: nothing changes, the answer is whether anything of the wall lay in the area.
  // With write the wall changes in memory (the caller has journalled it and writes it) and its
  // items are written; false when it stayed as it was.
  virtual bool StretchWall(TEntityRecord& wall, const TStretchArea& area, const TVec3& vector, bool write) = 0;

  // ---- What the element values measure with the wall model ----
  // The wall's footprint area over its width; false for a wall without width or footprint.
  virtual bool WallMeanLength(const TEntityRecord& wall, float& length) = 0;
  // The volume below the wall's roof cuts; false when it cannot be sampled.
  virtual bool WallVolume(const TEntityRecord& wall, float& volume) = 0;
  // The measured area of an opening (a door's or window's profile where it has one, else its
  // width along the wall times its height); false for a record that is no opening.
  virtual bool OpeningArea(const TEntityRecord& opening, float& area) = 0;
};

// The default finds nothing, recomputes nothing (answering that the dimension is gone) and
// changes nothing (a stretch leaves walls alone) and measures nothing, until the walls and the dimensioning install theirs.
template <>
TWallServicesPort& DefaultPort<TWallServicesPort>();
inline TWallServicesPort& WallServicesPort() { return Port<TWallServicesPort>(); }
// nullptr restores the default.
inline void InstallWallServicesPort(TWallServicesPort* port) { InstallPort(port); }

}  // namespace kv
