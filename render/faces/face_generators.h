#pragma once
// The faces of plan entities for hidden lines and shading: lines and arcs with two heights become
// vertical walls and cylinders, 3D lines and arcs edge lines, cylinders side faces and caps. Each
// polygon goes to the face callback as a polygon record with the source's header (user0 the face
// kind: 0 edge lines, 1 face; user1 1 for an open chain).
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"
#include "display/pipeline/vectorise.h"

namespace kv {

// The points of an arc from start to end angle (radians) on radius r at z, stepped by
// `count` per full circle (below 1: the view's least count); at most 36.
std::vector<TVec3> ArcFacePoints(float radius, double start, double end, int count, float z);
// The steps per full circle for an entity: the context's count when it fixes one, else the
// entity's own, raised to the view's least.
int FaceStepCount(const TDisplayContext& ctx, std::int16_t own);

void LineFaces(TDisplayContext& ctx, const TEntityRecord& line, const TMat4& matrix, bool withNormals,
               TFaceCallback face);
void Line3DFaces(TDisplayContext& ctx, const TEntityRecord& line, const TMat4& matrix, bool withNormals,
                 TFaceCallback face);
void AuxiliaryLineFaces(TDisplayContext& ctx, const TEntityRecord& line, const TMat4& matrix, bool withNormals,
                        TFaceCallback face);
void CircleArcFaces(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                    TFaceCallback face);
void EllipseFaces(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                  TFaceCallback face);
void Arc3DFaces(TDisplayContext& ctx, const TEntityRecord& arc, const TMat4& matrix, bool withNormals,
                TFaceCallback face);
void CylinderFaces(TDisplayContext& ctx, const TEntityRecord& cylinder, const TMat4& matrix, bool withNormals,
                   TFaceCallback face);

// The pairs of plan points between which a carcass element of `kind` stands (s, a, b, c its
// points; width its depth). Kinds 1 and 2 turn a side by the drawing's carcass angle and kind 7
// extends its lines by the context's offset length: a pair needing a value that is not a number is
// left out.
struct TCarcassPair {
  TVec3 p, q;
};
std::vector<TCarcassPair> CarcassFacePairs(std::int16_t kind, const TVec3& s, const TVec3& a, const TVec3& b,
                                           const TVec3& c, double width, double angle, double offset);
void CarcassFaces(TDisplayContext& ctx, const TEntityRecord& carcass, const TMat4& matrix, bool withNormals,
                  TFaceCallback face);

// Registers the plain variant of each with the face vectoriser, and the curves, polylines and
// surfaces of revolution (types 3, 9, 25, 26) through the database's curve faces.
void RegisterPlanFaceGenerators();

}  // namespace kv
