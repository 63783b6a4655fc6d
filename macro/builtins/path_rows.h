#pragma once
// The macro rows on path chains, holes, sub-contours and traced contours: a macro builds and reads
// outlines vertex by vertex through the path cursor image (macro/records/path_cursor_image.h),
// converts arcs and bulges, segments and entities, measures chains and traces the outline around
// a point.
//
// Every head, tail and vertex address a macro hands over is checked before a row links or writes
// through it: nil, or a used slot of the drawing store that reads back as a path vertex (one piece,
// a straight or arc kind); a head and tail must be the ends of one chain (the head without a
// previous vertex, the tail reached from it with no next), and a vertex to insert after or to
// unlink one of that chain's. A row that appends (A200, A204, A213) answers a bad one as a vertex
// that cannot be stored, with VM error 1613 and nothing written back; the other rows do nothing.
// Owners of holes and sub-contours must be entities of the drawing whose child-chain anchors are
// the stored ones; they are written back with their place in the layer taken from the store.
//
// A214 answers what PathSegmentDistance gives: the squared distance, as the other distance rows of
// the macros do.
namespace kv {

// Rows A96-A102, A199-A209, A213, A214, A225-A227, B164, B165 and B180-B184.
void RegisterPathRows();

}  // namespace kv
