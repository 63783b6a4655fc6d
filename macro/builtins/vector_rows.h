#pragma once
// The macro rows on vectors, matrices, coordinate conversions, distances, the crossings of lines,
// circles and arcs, the point polygon and segment clipping: each pops its parameters, copies the
// vectors and matrices it is handed out of the macro's memory, calls the geometry's own operation
// and copies the results back.
//
// An address outside the macro's memory stops the macro with VM error 81; a polygon count outside
// the 36 points a point polygon holds stops it with VM error 80 before a point is read or written.
namespace kv {

// Rows A0, A33-A39, A60-A71, A90-A95, A109-A112, A114-A116, A156-A158, A169, A170, A215, A218,
// A232-A236.
void RegisterVectorRows();

}  // namespace kv
