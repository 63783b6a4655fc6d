#pragma once
// The table of the last keyed read, kept: its header and both index lists stay in memory after the
// read closes the files, so that the next keyed read of the same table neither reads the header
// nor the whole ".PIF" again. A kept table answers only while
//   - nothing was written through the Paradox engine since (any table, any index),
//   - the table and its index are the files they were (device, inode, size, modification and
//     change times), and
//   - those files had been at rest for a timestamp grain before they were read, so that a later
//     write cannot share their change time.
// Otherwise the table is opened as OpenParadoxWithIndex opens it, questions and all. Any table
// closed through CloseParadoxWithIndex (the browser's, a keyed write's) drops the kept one. A table whose
// index does not match its record count is never kept: its next opening asks again.
#include <cstdint>
#include <string_view>

#include "catalogue/paradox/sort_index.h"

namespace kv {

// OpenParadoxWithIndex for a read-only use, served by the kept table where it still holds.
int OpenKeptParadoxTable(TParadoxTable& t, std::string_view keyName, int maxLength, bool& built);
// CloseParadoxWithIndex; the table is kept when its opening allowed it and nothing was written.
void CloseKeptParadoxTable(TParadoxTable& t);
void DropKeptParadoxTable();
// Files changed more recently than this before their reading are not trusted to show a later
// change in their stamps (2 s by default: coarse file systems and clocks of file servers).
void SetParadoxStampGrain(std::int64_t nanoseconds);

}  // namespace kv
