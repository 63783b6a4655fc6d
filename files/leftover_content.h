#pragma once
// Whether a file an unclean end left beside a drawing holds anything the drawing file lacks.
//
// Times say nothing here: a drawing file copied, restored or touched outside the program has any
// time at all. Only content does. An autosave or an in-use file holds the drawing's work when it
// is the drawing file byte for byte. A work file is the drawing store's own file: it starts as a
// copy of the drawing file, its blocks are written in place, and a block the store appends is
// written at once, empty, before any record lands in it. So it holds the drawing's work when each
// of the drawing file's blocks is its block unchanged and whatever it has beyond them holds no
// record.
//
// Names are OEM, as the core keeps them. A file that cannot be read counts as differing: what
// cannot be compared is kept.
#include <string_view>

#include "files/recovery_dialog.h"

namespace kv {

// The leftover (of the kind given) holds only what the drawing file holds.
bool LeftoverHoldsOnlyTheDrawing(TDrawingFileKind kind, std::string_view leftover, std::string_view drawing);

}  // namespace kv
