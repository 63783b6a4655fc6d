#pragma once
// The macro rows on wall axes, walls, their item chains and junctions, and the wall and opening
// measurements: each pops its parameters, copies the axes, vectors and records it is handed out of
// the macro's memory, calls the wall operation and copies the results back.
//
// Nothing a macro hands over is trusted where the drawing is read or written through it: a wall
// must be one of the drawing's walls with the item chain the drawing gives it, an item to add an
// opening, junction or roof item in no chain, an item to unlink one met on that wall's own chain.
// A record that fails answers false with nothing written. The evaluation cursor a macro keeps is
// a number the walls check at every call; the cursors a macro leaves open are freed when it ends.
namespace kv {

// Rows B186-B189, B200-B230, B234, B238 and B242.
void RegisterWallRows();

}  // namespace kv
