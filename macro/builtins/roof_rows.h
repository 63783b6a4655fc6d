#pragma once
// The macro rows on roofs, slabs and the 3D primitives: the roof generator and its stamp, the roof
// side's related quantities, the offsets of point outlines, a point against a contour, region clipping, plane sections, the shell
// check of a selection and the sizes of the matrix-placed solids; the Booleans of face bodies, the
// offset outline of a building part, partial areas and their union, an element trimmed at the roof,
// and a dormer fitted to its roof with its opening cut.
//
// Every long a macro hands over as a layer or a vertex, and every address a record image carries,
// is checked before an operation reads or writes through it: a layer must be one of the drawing's
// (nil keeps its meaning, the current layer), a vertex one of the contour's own, a record's own
// address an entity of the drawing of the same type, and its child-chain anchors those the drawing
// gives it. A selection set must be one of the sixteen, and a point a macro hands to an operation
// that stores it finite. A bad one answers the row's failure (false; 2 for the roof rows; for the
// rows of result codes the code of the operand that could not be read) with nothing written. A
// record that a row writes back only on success is written only then.
//
// The rows that add or change entities bracket their work in an undo step of their own, labelled
// with the run-macro command's title, so that one Undo takes their work back; while the macro has
// a step of its own open, their work belongs to that one.
namespace kv {

// Rows B142-B147, B231-B233, B235-B237, B239-B241, B243, B244, B249-B253 and the point-outline
// offsets C146-C148.
void RegisterRoofRows();

}  // namespace kv
