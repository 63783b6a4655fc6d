#pragma once
// The roof description a roof outline carries in its attributes: per edge a slope and eave
// height ("~" and the edge number) or the name of a group of step lists ("%" and the name, with
// ".1" to ".9" for the later nines of steps), the roof thickness ("@ThickRoof") and whether the
// heights are the eaves' bottom ("@EaveBot"). Values of the "~" and "%" attributes are strings
// whose characters carry binary fields; a byte past the stored string reads 0.
#include "building/roof/roof_work.h"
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

}  // namespace kv
