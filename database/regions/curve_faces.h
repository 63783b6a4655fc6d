#pragma once
// The planar faces of the curved and swept entities, for hidden lines, shading and the 3D
// exports: a Bezier curve or B-spline becomes one polygon of sample points, a polyline its
// outline faces, the quads of its extrusion or its covered area with voids, a surface of
// revolution the quads its profile sweeps. Every face is a polygon record with the entity's
// header, handed to the caller's output with an auxiliary record and the placement matrix.
//
// The face kinds, by npnts, user0 and user1 (what the receiving face store reads them as is its
// own business):
//   curve, and polyline segment without a height   points - 1   0  1
//   extrusion quad of a polyline                    4            1  1
//   covered polyline: face, raised copy, side quad  points       1  0
//   quad of a surface of revolution                 4            1  0
//   cap of a surface of revolution                  points       1  0
//
// No face holds more than 36 points: an arc face that needs more goes on in further faces that
// share its end points, and a cap becomes a fan of faces sharing its first point.
//
// The context's faceStore flag announces each entity to the face sink and finishes it there;
// with checkBreak set the break keys are polled into breakState between segments, and any answer
// but kBreakNone ends the walk. Arcs are stepped by curveSegs per full circle (below 1 counts
// as 4), as the display's polyline and arc generators step them.
#include <functional>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

struct TDisplayContext;

// Receives each face with the auxiliary record (an empty polygon record except for the quads of
// a surface of revolution) and the placement matrix. Its answer matters only to
// ExtrudeOutlineFaces.
using TCurveFaceOutput = std::function<bool(TDisplayContext& context, const TEntityRecord& face,
                                            const TEntityRecord& aux, const TMat4& matrix)>;

// A division of a surface of revolution below 1 counts as this.
inline constexpr int kLeastCurveDivision = 4;
// The face limit the kernel is asked to keep and the faces here keep.
inline constexpr int kCurveFacePoints = kMaxPolygonVertices;

// Types 3 and 9 (others give nothing): 21 points of a Bezier curve, or 26 of a B-spline (25
// samples and its last control point), at z = base, every edge drawn. The order of a B-spline is
// clamped to 1..num; a num below 1 gives no face, one above 20 counts as 20.
void TessellateCurve(TDisplayContext& context, const TEntityRecord& entity, const TMat4& matrix,
                     const TCurveFaceOutput& output);
// Type 25. With Cover: the area of the outline less its voids, flattened with the drawing's
// segments per circle, split by the solid kernel and passed through ExtrudeOutlineFaces (the
// kernel polygon freed on every path). Otherwise the outline and each void contour segment by
// segment (the closing segment when that contour's pclos is set): vertical quads from base to hite
// when they differ by more than 1e-6, else faces of the segment's points at z = base.
void TessellatePolyline(TDisplayContext& context, const TEntityRecord& entity, const TMat4& matrix,
                        const TCurveFaceOutput& output);
// Type 26: each profile point (x, y: the ring of radius x at height y) swept about the z axis from
// bang to eang in division1 steps per turn, arc segments of the profile stepped by division2 per
// turn; the closing segment when typ is 1, the end caps when typ is 2. Faces go out with modmat
// times the caller's matrix. A span that is not finite or is (near) zero gives no faces; one
// beyond a full turn is swept once round.
void TessellateRevolution(TDisplayContext& context, const TEntityRecord& entity, const TMat4& matrix,
                          const TCurveFaceOutput& output);

// One face of a covered polyline: the face itself (a polygon; a slab with thick = first point +
// (0, 0, hite - base) when the entity is a polyline whose hite and base differ by more than 1e-6),
// and for such a polyline the same face raised by hite - base and a vertical quad, every edge
// drawn, on each edge whose visibleEdges flag is set (none when visibleEdges is null). False for a
// face without such a height, else the last output's answer; a face of fewer than 3 or more than
// 36 points is refused (false, nothing output).
bool ExtrudeOutlineFaces(TDisplayContext& context, const TCurveFaceOutput& output, const TMat4& matrix, int count,
                         const TVec3* points, const TEntityRecord& entity, const bool* visibleEdges);

// Fills the auxiliary record of a revolution quad (V1..V4 in quad.poly) and hands both to output:
// four points A1 = (V1.x, V1.y, c1), A2 = (V2.x, V2.y, c2), A3 = A2, A4 = A1, where with
// d1 = V4 - V1, c1 = -(V1.x d1.x + V1.y d1.y) / d1.z (0 when |d1.z| <= Epsilon), and c2 the same
// of V2 and d2 = V3 - V2. The output's answer.
bool EmitSweepQuad(TDisplayContext& context, const TCurveFaceOutput& output, const TEntityRecord& quad,
                   TEntityRecord& aux, const TMat4& matrix);

}  // namespace kv
