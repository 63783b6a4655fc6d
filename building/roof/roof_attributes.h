#pragma once
// The roof description a roof outline carries in its attributes: per edge a slope and eave
// height ("~" and the edge number) or the name of a group of step lists ("%" and the name, with
// ".1" to ".9" for the later nines of steps), the roof thickness ("@ThickRoof") and whether the
// heights are the eaves' bottom ("@EaveBot"). Values of the "~" and "%" attributes are strings
// whose characters carry binary fields; a byte past the stored string reads 0.
#include <string>
#include <utility>
#include <vector>

#include "building/roof/roof_work.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"

namespace kv {

// The outline is read again by its address; false when it cannot be or the attribute is missing
// or zero.
bool ReadRoofEaveBottom(const TEntityRecord& outline);
// |"@ThickRoof"| when below 1e15 (a value that is not a number counts as none), else 0.
float ReadRoofThickness(const TEntityRecord& outline);
// Fills the slope table of work (work.n edges, work.eaveBottom and work.thickness already set)
// from the "~" attributes. Unless forStamp, single slopes get the eave-bottom correction and the
// table is normalised so that every edge starts at the lowest eave. True when the outline has no
// "~" attribute at all.
bool ReadRoofEdgeAttributes(TRoofWork& work, const TEntityRecord& outline, bool forStamp);

// The "~" value of one edge as the dormer operations read and write it: bytes 1-4 angle, 5-8
// height, 9-12 a third value (a run that lifts the height: below 89.9 degrees the height read is
// the stored one plus tan(angle) times it, and the reverse on writing), 13 the group name's
// length, 14 on the name (at most 8 characters). A shorter value reads its missing bytes as 0.
struct TRoofEdgeValue {
  float angle = 0, height = 0, third = 0;
  std::string group;
};
TRoofEdgeValue ReadRoofEdgeValue(const TAttributeRecord& attribute);
// Puts the value into the attribute's string (not stored).
void WriteRoofEdgeAttribute(TAttributeRecord& attribute, const TRoofEdgeValue& value);
// The "%" lists of the group from the steps (angle, height): "%" + group for steps 1-9, "%" +
// group + ".d" for steps 9d + 1 .. 9d + 9, none past d = 9; each holds its count and nine angles
// and nine heights. Lists already there are overwritten, missing ones added and the outline
// stored. False when a list cannot be written.
bool WriteRoofGroupAttributes(TEntityRecord& outline, const std::string& group,
                              const std::vector<std::pair<float, float>>& steps);

}  // namespace kv
