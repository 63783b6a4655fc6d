#pragma once
// The one run of the 3D transforms (move, copy and its arrays, rotate, enlarge) and of the 3D
// mirror: every spatial entity of a selection changed in place or copied by one matrix inside one
// undo step, the layers' groups closed around it, the break asked after each entity (and after
// each copy of an array), then one entity reported by its type or the count shown.
//
// A transformation given in a projected view acts in that view's coordinates: the matrix is taken
// between the view matrix saved at the pick and its inverse (M := V . M . V^-1).
#include <cstdint>
#include <vector>

#include "database/access/entity_filter.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

enum class TTransform3DKind : std::uint8_t { move, copy, rotate, enlarge, mirror };

inline constexpr std::int16_t kMove3DLabel = Msg(3269);
inline constexpr std::int16_t kCopy3DLabel = Msg(3271);
inline constexpr std::int16_t kRotate3DLabel = Msg(3273);
inline constexpr std::int16_t kEnlarge3DLabel = Msg(3257);
inline constexpr std::int16_t kMirror3DLabel = Msg(3275);

struct TTransform3DRun {
  TTransform3DKind kind = TTransform3DKind::move;
  // Copies are made and the selection stays as it was (always for the copy).
  bool copy = false;
  // One matrix per copy of an entity (an array has several); in place only the first counts.
  std::vector<TMat4> matrices;
};

// The view a vector, centre or line was picked in: its kind and its matrix (the one in use, or
// the parallel one when asked).
struct TSavedView {
  std::int16_t kind = 0;
  TMat4 matrix{};
};
TSavedView SaveCurrentView(bool parallel);
// M in the saved view's coordinates when the kind given is a projected one.
void ConjugateInView(TMat4& m, const TSavedView& view, std::int16_t kind);
// The message followed by the length on the info line.
void ShowMessageAndLength(std::int16_t message, float length);

// M := V . M . V^-1. A view matrix that cannot be inverted leaves M as it is: a matrix saved
// before any good one (all zeros) would otherwise collapse the selection onto a point.
void ConjugateWithView(TMat4& m, const TMat4& view);

// The matrices of a copy array: the translation by (a dx, i dy, j dz) for a < nx, i < ny, j < nz
// with j innermost, all three 0 left out; each conjugated with view when given.
std::vector<TMat4> ArrayMatrices(const TVec3& d, int nx, int ny, int nz, const TMat4* view);

// Runs the selection as one undo step labelled by the kind; the entities changed or copied.
std::int32_t Run3DTransform(const TEntityFilter& selection, const TTransform3DRun& run);

// The 3D mirror's matrix from two points in view coordinates, kept as the drawing's mirror line:
// the reflection in the plane through the line perpendicular to the x-y plane.
TMat4 BuildMirror3DMatrix(const TVec3& p1, const TVec3& p2);
// The stored mirror line, its values made plausible in place first, when its points lie apart in
// plan; the points with z 0.
bool HasMirrorLine(TVec3& p1, TVec3& p2);

}  // namespace kv
