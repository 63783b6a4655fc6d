#pragma once
// Moving, turning, scaling and transforming entities by type: which fields of a type are points,
// heights, lengths or angles, which child chains follow (polyline vertices and voids, polygon
// holes, wall items), and how visible attributes and the hatch header follow.
//
// Every operation works on the caller's record and answers false, changing nothing, when the
// record's layer can be read and may not be edited (an unreadable or nil layer protects nothing).
// The child chains, attributes and hatch header are written during the call; the record itself is
// left for the caller to store, except by TransformEntity with storeAfter.
//
// A transform mirrors when m0*m5 - m1*m4 < 0: arcs then swap their ends so that they still run
// counter-clockwise, and texts are anchored at the mirrored end of their baseline (turned to read
// from left to right when the drawing setting asks for readable mirrored texts).
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// A turn counter-clockwise by angle about the vertical axis through centre (whose z the turn sets
// to 0). The cosine and sine are kept for the callers; the turn computes its own from the angle.
struct TEntityRotation {
  float cosine = 1, sine = 0;
  TVec3 centre{};
  float angle = 0;
};

// Plan types move in x and y and their height range by d.z; 3D types move in all three.
bool MoveEntity(TEntityRecord& record, const TVec3& d);
bool RotateEntity(TEntityRecord& record, TEntityRotation& rotation);
// About the base point by the factors of the three axes.
bool ScaleEntity(TEntityRecord& record, const TVec3& base, const TVec3& factors);
// The general matrix. Types 3, 9, 10, 15 and 35 to 37 are not changed here (ApplyTransformDescriptor
// takes them apart into scale, turn and move). With storeAfter the record is written back
// (UpdateEntity, whose answer is the result); with withAttributes its visible attributes and its
// hatch header follow.
bool TransformEntity(TEntityRecord& record, const TMat4& m, bool storeAfter, bool withAttributes);
// The types that TransformEntity changes as a whole by the matrix (lines, circles, arcs, ellipses,
// texts, polylines and the spatial types); the others are taken apart into scale, turn and move.
bool IsTakenWhole(TEntityType type);

// A matrix taken apart: the scale of each axis (the lengths of the axes' images), the turn about
// z (only while the z axis stays vertical), the translation.
struct TTransformDescriptor {
  TMat4 matrix{};
  TVec3 scales{1, 1, 1};
  TVec3 translation{};
  TEntityRotation rotation;  // about the origin
  bool storeAfter = false;
  bool withAttributes = false;
};

void MakeTransformDescriptor(TTransformDescriptor& d, const TMat4& m, bool storeAfter, bool withAttributes);
// Spatial types and lines, circles, arcs, ellipses, texts and polylines go through TransformEntity;
// every other type is scaled about the origin, turned and moved (and written back with
// storeAfter).
bool ApplyTransformDescriptor(TEntityRecord& record, const TTransformDescriptor& d);

}  // namespace kv
