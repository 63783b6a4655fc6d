#pragma once
// The faces of the round solids for hidden lines and shading: cones, cylinders (the front-face and
// outline variants; the plain one is the face store's), truncated cones and tori. Each sweep runs
// from the start to the end angle in steps of a full turn over the entity's (or the context's)
// segment count; every face goes to the callback in the solid's frame with modmat times the
// caller's matrix.
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"
#include "display/pipeline/vectorise.h"

namespace kv {

// The stations of one sweep: their points on radius r in z = 0 and their running angles.
struct TRoundSweep {
  std::vector<TVec3> points;
  std::vector<double> angles;
  double step = 0;
  double end = 0;
  bool partial = false;
};

// How long a sweep keeps rotating: each generator and variant has its own margin before the end.
enum class TSweepRule : std::uint8_t { conePlain, coneFront, cylinderFront, cylinderOutline, truncFront, torus };

// The sweep of `count` segments per turn (below 1: the view's least count) from start to end
// (the end brought within one turn after the start). At most count + 2 stations; no stations when
// an angle or the radius is not a number.
TRoundSweep MakeRoundSweep(float radius, double start, double end, int count, TSweepRule rule);

void ConeFaces(TDisplayContext& ctx, const TEntityRecord& cone, const TMat4& matrix, bool withNormals,
               TFaceCallback face);
void ConeFrontFaces(TDisplayContext& ctx, const TEntityRecord& cone, const TMat4& matrix, bool withNormals,
                    TFaceCallback face);
void ConeOutlineFaces(TDisplayContext& ctx, const TEntityRecord& cone, const TMat4& matrix, bool withNormals,
                      TFaceCallback face);
void CylinderFrontFaces(TDisplayContext& ctx, const TEntityRecord& cylinder, const TMat4& matrix, bool withNormals,
                        TFaceCallback face);
void CylinderOutlineFaces(TDisplayContext& ctx, const TEntityRecord& cylinder, const TMat4& matrix, bool withNormals,
                          TFaceCallback face);
void TruncatedConeFaces(TDisplayContext& ctx, const TEntityRecord& trunc, const TMat4& matrix, bool withNormals,
                        TFaceCallback face);
void TruncatedConeFrontFaces(TDisplayContext& ctx, const TEntityRecord& trunc, const TMat4& matrix, bool withNormals,
                             TFaceCallback face);
void TruncatedConeOutlineFaces(TDisplayContext& ctx, const TEntityRecord& trunc, const TMat4& matrix,
                               bool withNormals, TFaceCallback face);
void TorusFaces(TDisplayContext& ctx, const TEntityRecord& torus, const TMat4& matrix, bool withNormals,
                TFaceCallback face);
void TorusFrontFaces(TDisplayContext& ctx, const TEntityRecord& torus, const TMat4& matrix, bool withNormals,
                     TFaceCallback face);
// The outline: tube lines of the facing quads, then (without normals) a facet per sweep position
// for the ring segment where the tube turned away and one where it turned back toward the viewer,
// the first ring's segment where it never turned.
void TorusOutlineFaces(TDisplayContext& ctx, const TEntityRecord& torus, const TMat4& matrix, bool withNormals,
                       TFaceCallback face);

void RegisterRoundSolidFaceGenerators();

}  // namespace kv
