#pragma once
// Temporaries a killed run leaves behind. The program removes each temporary it makes once it is
// done with it; a run killed meanwhile (during a save, a store check or a copy) cannot. Such a
// file is recognised by its name and by nobody holding it open: every run holds its temporaries
// open while it uses them, so one nobody holds belongs to no live run.
//
// The private folder is swept at start: its ".TMP" files are all temporaries (snapshots of work
// files, the store check's private copies, the unique temporaries), except the trace logs. A
// drawing's folder is swept before the drawing opens, for the temporaries the commit of a save and
// the file writers make beside their targets ("SWP", "~KV", "~LY" with six characters, ".TMP").
#include <string_view>

namespace kv {

// Removes the stale temporaries of the private folder; the count removed.
int RemoveStalePrivateTemporaries();
// Removes the stale temporaries of the folder (a system path) that the writers make beside their
// targets; the count removed.
int RemoveStaleTemporariesIn(std::string_view folder);

}  // namespace kv
