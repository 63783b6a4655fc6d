#pragma once
// The no-drawing root (mode -1) as the program runs it until the start-up drawing choice exists: it
// makes a new drawing at once and hands over to the root menu.
//
// The new drawing is named after the program's first argument when no drawing of that name exists
// (at rest or in use, in any case of its letters); otherwise, and without an argument, it is
// "NOVY", "NOVY1", ... in the swap folder. An existing drawing is never taken: opening one is the
// drawing choice's. The drawing lives in its work file until the first save gives it its own
// name; closing a drawing that was never saved leaves nothing behind.
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kStandInDrawingBase = "NOVY";
// How many numbered names of the swap folder are tried before giving up.
inline constexpr int kStandInDrawingNames = 100;
// The string-table texts of the box shown when no drawing can be made: the file that cannot be
// made ("%s" its name), its caption, and the texts of the Windows codes (10000 + code).
inline constexpr int kStandInNoFileText = 64792;
inline constexpr int kStandInBoxCaption = 64793;
inline constexpr int kStandInErrorTexts = 10000;

// The program's first argument as the start took it (system form, absolute); empty for none.
std::string& StandInFirstArgument();

// The records of a drawing that has nothing yet: no layers, the header of a new drawing, nothing
// to undo (the journals would replay the previous drawing's steps into this one).
void ResetNewDrawingRecords();
// The scratch layer outside the list, then the one layer of the list, named as new layers are and
// made current; false when the store refuses a record.
bool MakeNewDrawingLayers();

// Makes a new drawing and leaves it open (see above): the drawing's names, its store on the work
// file, the header of a new drawing, a scratch layer and one layer made current, the drawing name
// and the opening time set. On failure the box is shown and nothing is left open; false. The
// engine's drawing-open flag is the caller's.
bool MakeStandInDrawing();

// Registers mode -1 with the argument kept for it: on entry it makes a new drawing, sets the
// engine's drawing-open flag and leaves, so that the engine enters the root menu; when no drawing
// can be made it leaves without one, and the program ends. False when mode -1 is registered already.
bool RegisterStandInRootMode(std::string firstArgument);

}  // namespace kv
