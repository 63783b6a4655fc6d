#pragma once
// The generators of the free-form curves: Bezier curves (type 3) and B-splines (type 9) as a fixed
// number of segments whatever their size, at the height of their base, with their control points
// marked when the view marks points.
namespace kv {

void RegisterCurveGenerators();

}  // namespace kv
