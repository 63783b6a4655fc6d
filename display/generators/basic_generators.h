#pragma once
// The generators of the plain entities with the dispatcher of the drawing vectoriser: lines, 3D
// lines, auxiliary lines, points, circles, arcs, ellipses, 3D arcs, cylinders, polylines and
// carcasses.
namespace kv {

void RegisterBasicGenerators();

}  // namespace kv
