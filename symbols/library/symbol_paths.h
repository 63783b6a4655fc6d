#pragma once
// Where the entries of a symbol list point: an entry names a symbol file without its extension,
// absolute or relative to the symbol folder ("SYM\DOORS\D1" is DOORS\D1 in the symbol folder).
#include <cstdint>
#include <string_view>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// The extension of symbol files.
inline constexpr std::int16_t kSymbolFileExtension = Msg(15);

// The path an entry names, upper-cased: an absolute one as it is; a relative one with a "\" before
// its last character loses its first component and becomes the first of the symbol folder (with
// the project, then without it) and the entry itself under which its symbol file exists, else it
// stays as written.
void ResolveSymbolListEntry(TShortString& path);
// The entry a list keeps for a symbol file's path (upper-cased in place): "SYM\" and the rest for a
// path in the symbol folder (with the project, then without it), else the path. While the symbol
// folder is overridden for the run, a relative path is put under the home folder instead.
void MakeSymbolListEntry(TShortString& path, TShortString& entry);

}  // namespace kv
