#pragma once
// Mode 3009: the dBase pen tables of the drawing. F5 chooses the drawing's table ("PENFILE", its
// form "PENFORM"), F4 copies a table under a new name, F1 shows the drawing in the table's colours
// until a key, Shift+F8 makes a table from an ".RGB" palette file. The drawing gets both
// attributes the first time the menu opens (the default table name, form 1).
//
// A copy onto an existing table goes to a new file beside it and is renamed over the old one only
// once whole, so a copy that fails midway leaves the old table as it was.
#include <string>
#include <string_view>

#include "platform/dbase/dbf_table.h"

namespace kv {

void RegisterPenMenuMode();

// The table (and its memo) copied to `to`, replacing a table there only once the copy stands whole.
platform::dbase::TDbfResult CopyPenTableReplacing(const std::string& from, const std::string& to);

}  // namespace kv
