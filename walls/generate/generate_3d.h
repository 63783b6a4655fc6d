#pragma once
// The 3D generation (mode 1141): the building model of a zone's construction layer as plain 3D
// entities: the walls' faces as polygons ("PL3") with the openings' 3D symbols and copies of the
// other entities ("SM3"), optionally one polygon per wall (or per slice of a curved wall) in the
// plane of its axis, cut by its roof cuts ("PG3"), or instead the faces of the walls on the
// building's outer contour ("FAC"). Each generator fills layer records outside the layer list and
// hands them over at its end; a run of the mode is one undo step (label 2910).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kGenerate3DLabel = Msg(2910);
inline constexpr std::int16_t kNotConstructionLayer = Msg(6471);
inline constexpr std::int16_t kFacadeNoContour = Msg(6474);
inline constexpr int kAxisSlicesMost = 1000;
inline constexpr int kAxisSlicesLeast = 12;
// A named target's part before the zone and the suffix.
inline constexpr int kTarget3DNameMax = 5;

// What a run generates, and where.
struct TGenerate3DChoice {
  std::string targetName;  // empty: the zone layers
  bool intoDrawing = true;
  bool facade = false;
  bool axisPolygons = false;
};

bool IsConstructionLayer(const TLayerRecord& layer);
std::string GetLayerZoneName(TEntityAddress layer);

// The generators for the zone of one layer.
void GenerateFacesAndSymbols(TEntityAddress source, std::string_view name, bool intoDrawing);
void GenerateAxisPolygons(TEntityAddress source, std::string_view name, bool intoDrawing);
void GenerateFacade(TEntityAddress source, std::string_view name, bool intoDrawing);
// Shift+F9 of the mode: the current layer's zone, or every visible construction layer with the
// all-layers switch; message 6471 and nothing else when the current layer is no construction layer.
void RunGenerate3D(const TGenerate3DChoice& choice);

// The faces of one wall into the face target and, when asked, its openings' 3D symbols into the
// symbol target; false when the record is not a wall. For the macro language.
bool GenerateWallFaces3D(const TEntityRecord& wall, bool withSymbols, TEntityAddress faceTarget,
                         TEntityAddress symbolTarget);

// The slices of an arc wall's axis polygons: 4 per metre of its along range, at least 12, at most
// 1,000; a straight wall has one.
int AxisSliceCount(const TEntityRecord& wall);
// The outline of slice `slice` of `count` in the wall's axis plane, as (along, height, 0) points,
// with the roof cuts taken away; empty when nothing is left.
std::vector<TVec3> WallSliceOutline(const TEntityRecord& wall, int slice, int count);
// An outline of more than 36 points as pieces of at most 36, by the solid kernel's tiling (which
// keeps the area of a concave outline); one piece as it is otherwise. Points in one plane (x, y).
std::vector<std::vector<TVec3>> SplitOutline(const std::vector<TVec3>& outline);
// The polygons of one slice of the wall, added to the target.
void WallAxisSlicePolygons(const TEntityRecord& wall, TEntityAddress target, int slice, int count);

// Called by RegisterWallModes.
void RegisterGenerate3DMode();

}  // namespace kv
