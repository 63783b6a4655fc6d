#pragma once
// The geometry a window or door module hands out, read with every offset, count and index checked
// against its block, and the group operations that turn it into drawing entities.
//
// A group is a list of point pairs (A, B) under a 4 x 3 matrix in centimetres. A prism group's
// pairs differ in x only, by the same amount, with every A in one x plane: it becomes one slab of
// the B polygon carried to A. A box of four pairs lying on its side is rebuilt into such a prism.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/window_modules_abi.h"

namespace kv {

// A group's vertex count must lie in this range (a polygon or slab holds at most 36 vertices).
inline constexpr int kWindowGroupMinVertices = 3;
inline constexpr int kWindowGroupMaxVertices = 36;

struct TWindowPointPair {
  double a[3];
  double b[3];
};

struct TWindowGroup {
  std::int32_t material = 0;
  double matrix[12] = {};  // three axis rows, then the translation
  std::vector<TWindowPointPair> pairs;
};

struct TWindowElements {
  std::vector<TWindowGroup> groups;
  int skipped = 0;  // groups the block declared and that could not be taken
};

// The groups of the block (size bytes) that the list describes. A group is skipped when its
// record lies outside the block, its vertex count is outside 3..36, its vertices leave the vertex
// list (or the block), or a value is not a finite number.
TWindowElements ReadWindowElements(const std::uint8_t* block, std::size_t size, const winmod::TPolyElementList& list);

// Every pair differs in x only, by the same amount, and every A lies in one x plane (1e-5).
bool IsPrismGroup(const TWindowGroup& group);
// A four-pair box lying on its side is rebuilt so that its pairs differ in one direction only;
// true when it applied (the group then counts as a prism).
bool ReorderBoxGroup(TWindowGroup& group);

// The extents the groups' points reach: min x, min y, max z.
struct TWindowExtents {
  double minX = 1e120, minY = 1e120, maxZ = -1e120;
};
// Lowers the matrix's translation z by height x 100, scales it from centimetres to drawing units,
// takes every point through it, turns it into the drawing's axes (x mirrored, y and z swapped),
// snaps components below 1e-4 to 0 and widens the extents.
void TransformGroup(TWindowGroup& group, double heightMetres, TWindowExtents& extents);

// The magnitude below which a coordinate counts as 0.
inline constexpr double kWindowSnap = 1e-4;
inline double SnapWindowCoordinate(double v) { return v > -kWindowSnap && v < kWindowSnap ? 0.0 : v; }

}  // namespace kv
