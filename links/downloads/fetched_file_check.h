#pragma once
// What a fetched drawing or symbol file must be before it replaces its target: the image of a
// record store as the store opens it (whole blocks, not more than a store holds, every block's
// header naming its own number and a used count the block can have). An HTML error page or a cut
// file sent with a success code thus never reaches the file commands. Files of other kinds pass.
//
// Pure: reads the file and nothing else, so the download's own thread may call it.
#include <string_view>

namespace kv {

// True when the target's extension (".VX6", ".SM6", any case) asks for no check or the file at
// path passes it.
bool FetchedFileUsable(std::string_view path, std::string_view targetName);

}  // namespace kv
