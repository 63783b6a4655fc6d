#pragma once
// The modeller's own picture of a solid: a soup of polygons over one vertex list, as the drawing's
// tessellation gives it, before the exact kernel sees it. Free of CGAL, so that the command's tests
// and the fuzz target can use it without the kernel.
#include <array>
#include <cstddef>
#include <vector>

namespace kv::vure {

using TPoint = std::array<double, 3>;

struct TSolidMesh {
  std::vector<TPoint> points;
  std::vector<std::vector<std::size_t>> faces;  // indices into points, counter-clockwise seen from outside
};

// The exit codes of the modeller, which the command turns into its messages.
enum TExitCode : int {
  kExitDone = 0,
  kExitParameterMissing = 2,   // the parameter file cannot be opened
  kExitParameterShort = 3,     // it lacks a line
  kExitParameterValue = 4,     // a line is not a value in range
  kExitDrawing = 5,            // the drawing file cannot be read
  kExitSolidA = 6,             // solid A unreadable or not closed
  kExitSolidB = 7,             // solid B unreadable or not closed
  kExitSelfIntersecting = 8,   // a solid crosses itself
  kExitNotBounding = 9,        // a solid bounds no volume
  kExitCorefinement = 10,      // the kernel refused the operation
  kExitResultOpen = 11,        // the result does not bound a volume
  kExitEmpty = 12,             // the result is empty
  kExitNotWritten = 13,        // the result file could not be written
  kExitDoneMerged = 14,        // done, with vertices merged
  kExitOutOfMemory = 15,
};

// Merges points closer than tolerance (a grid of that spacing, neighbours looked up), drops faces
// that fall to fewer than three distinct corners and repeated corners within a face. The number of
// points merged away.
std::size_t MergeCloseVertices(TSolidMesh& mesh, double tolerance);

// The largest extent of the mesh's bounding box (0 for none).
double LargestBoxSize(const TSolidMesh& mesh);

// Volume, surface area and centre of gravity of a closed, outward-oriented triangle or polygon
// mesh, by signed tetrahedra from the origin (polygons fanned from their first corner).
struct TMeasures {
  double volume = 0;
  double area = 0;
  TPoint centre{};
};
TMeasures MeshMeasures(const TSolidMesh& mesh);

}  // namespace kv::vure
