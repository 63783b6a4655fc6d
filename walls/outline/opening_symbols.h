#pragma once
// What the outline iterator asks of the library symbols: a door's or window's plan symbol in place
// of its generic lines, the jamb profile whose lines show in plan and whose outline shapes the
// reveal, and a wall's layer symbol whose lines run parallel to the wall sides, broken at
// openings. Symbols are looked up among the drawing's definitions first and read from their files
// on demand (a symbol read stays a definition); the catalogue turns the elements' component keys
// into symbol names.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"
#include "walls/outline/outline_state.h"

namespace kv {

// The plan frame of an opening: origin at its hinge corner (AxisFlaggedToLocal(0, 0, 0)), x along
// the opening from there and y across into the wall; flipAlong inverts hinge bit 1 first.
void OpeningFrameMatrix(const TWallAxis& axis, bool flipAlong, TMat4& matrix);
// The opening's axis offset across by its Depth from its face side, width 0.
TWallAxis OpeningInnerFaceAxis(const TEntityRecord& opening);
// The second-to-last component of a backslash path replaced by the folder (when not empty).
std::string ReplaceSymbolFolder(std::string_view path, std::string_view folder);

// The door's or window's plan symbol as an insert scaled to the inner chord; false when none.
bool PlaceOpeningPlanSymbol(const TEntityRecord& opening, const TWallOutlineState& state, TEntityRecord& insert);
// The elevation symbol stood up in the opening; false when none.
bool PlaceOpeningSymbol3D(const TEntityRecord& opening, TEntityRecord& insert);
// The profile-hole symbol's first polygon in the wall's own coordinates; false when none.
bool GetOpeningProfilePolygon(const TEntityRecord& opening, TEntityRecord& polygon);
// The jamb profile's outline among the symbol's members: the last unhatched polygon or open
// polyline; none when it has none.
TEntityAddress FindProfilePolygon(const TSymbolDefRecord& def);
// The profile's points into the walk: a polyline from its low end up; a polygon counter-clockwise,
// cut to the chain from its lowest point to its highest. The closing edge never counts.
bool LoadProfilePolygon(const TEntityRecord& member, TProfileWalk& profile);
// The profile's outline fitted to the opening's width: a polygon whose height across exceeds 1 is
// scaled by the width over that height; an open polyline is taken at its own size.
float ProfileScale(const TEntityRecord& member, const TWallAxis& opening);
// A profile point (already scaled) in the wall's local coordinates: across from the face that the
// wall's flip bit names, along from the opening's back (or, atEnd, back from its front).
TVec3 ProfilePointToWall(const TWallAxis& opening, const TVec3& p, bool wallFlip, bool atEnd);
bool FindOpeningProfileSymbol(const TEntityRecord& opening, const TWallOutlineState& state, std::string& name);
bool FindWallLayerSymbol(const TEntityRecord& wall, std::string_view folder, std::string& name);
// The pattern a wall (or a polyline of kind 3) is hatched with in 2D generation; false when none.
bool GetWallHatchPattern(const TEntityRecord& record, std::string& pattern, float& spacing);
bool GetWallHatchPatternAndAngle(const TEntityRecord& record, std::string& pattern, float& spacing, float& angle);
bool GetWallFillColour(const TEntityRecord& record, std::int16_t& colour);

// The wall's layer list from its layer symbol, clipped by the state's caps; switches layerLines on
// when the symbol is found. Run after BeginWallOutline.
void EnableWallLayers(const TEntityRecord& wall, TWallOutlineState& state);

// The iterator's hooks, at an opening of kind 1 to 3 (after the plan symbol): the profile walk
// prepared when a profile switch applies (the box's and workBox's along values and caps set from
// the profile's ends; a window drawn by its profile loses its generic lines). The layer lines wait
// for a gap that this opening sets: without one they run on through it.
void PrepareOpeningProfile(const TEntityRecord& wall, const TEntityRecord& opening, TWallOutlineState& state,
                           bool cut);
// One record of the profile walk (its members through the opening's frame, and the mirrored
// copies); false when the walk has nothing more to give.
bool NextProfileSegment(const TEntityRecord& wall, TWallOutlineState& state, TEntityRecord& record, bool cut);
// Every layer line between the opening's face side and depth inward gets gap 0 and pending.
void LayerGapsAtDepth(TWallOutlineState& state, const TWallAxis& opening, float depth);
// The next pending layer line along the current axis, class 4; false when none is pending.
bool NextLayerLine(TWallOutlineState& state, const TWallAxis& current, bool wallFlip, TEntityRecord& record);
// Every entry pending with its gap at its end, so that the last pieces run out.
void ResumeLayerLinesAtEnd(TWallOutlineState& state, const TWallAxis& wall);

}  // namespace kv
