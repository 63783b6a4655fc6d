#pragma once
// Names that come from a drawing (a layer file, a symbol, a table, a reference drawing named in an
// attribute) are joined to a folder to make a path. Such a name must name a file in that folder
// and nothing else: a separator or ".." in it would reach into other folders, so a name is taken
// only when it is plain. Every place that makes a path from a name out of a drawing asks here.
#include <string_view>

namespace kv {

// "\\" and "/" both separate the parts of a path.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Not empty, and holds no "/", no "\" (a separator too, as the file layer reads it) and no "..".
bool IsPlainFileName(std::string_view name);

}  // namespace kv
