#pragma once
// Fitting a dormer to the main roof: the dormer's outline, drawn in plan on one face of a roof
// that the roof generator made, has the edge where it meets that face (its top edge) moved onto
// the roof at the dormer's eave height and given the main roof's slope as a "#DEFnnnn" group of
// steps; the roof generator then builds the dormer from the outline, and the opening is cut after.
// The outline is journalled in the caller's step before it changes; a fit that fails changes
// nothing but the membership of selection set 15.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

// The main roof faces are gathered in this selection set while a fit runs.
inline constexpr std::int16_t kDormerFaceSet = 15;
// A top edge's first vertex carries this bulge on a straight segment.
inline constexpr float kDormerTopEdgeBulge = 100.0f;

enum TDormerFitCode : std::int16_t {
  kDormerFitDone = 0,
  kDormerNoRoofOutline = 1,
  kDormerNoOutline = 2,
  kDormerNoMemory = 3,
  kDormerNoRoofFace = 4,
  kDormerVertexCount = 5,
  kDormerNoEaveHeight = 6,
  kDormerTooFewOnRoof = 7,
  kDormerSeveralRoofEdges = 8,
  kDormerTopNotNeighbours = 9,
  kDormerSideMissesRoof = 10,
  kDormerFitRefused = 11,
  kDormerNoProfile = 100,
};

// The dormer outline's vertices: those of its first sub-contour when it has one, else its own.
inline constexpr int kDormerMaxVertices = 200;

// faceLayer holds the main roof's faces; roofOutline is the main roof's outline, dormerOutline the
// dormer's (both read again by address; dormerOutline is read back at the end).
std::int16_t DormerFitToRoof(TEntityAddress faceLayer, const TEntityRecord& roofOutline,
                             TEntityRecord& dormerOutline);

// "&HghtEve" of the outline; false when missing or not below 1e15 in size.
bool ReadDormerEaveHeight(const TEntityRecord& outline, float& height);

}  // namespace kv
