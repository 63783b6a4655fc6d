#pragma once
// The files a macro holds open: one bit per handle of the file layer, so that whatever a macro left
// open is closed when it ends, when it is cancelled and before the next macro starts. Every handle
// the file layer gives (1 to 32,767) has its bit; a handle is closed once, and its bit cleared as it
// is, since the file layer may give the number to another file right after.
#include <cstdint>

namespace kv {

void ResetMacroFileSet();
// Numbers the file layer never gives are ignored.
void MarkMacroFileOpen(std::int32_t handle);
void MarkMacroFileClosed(std::int32_t handle);
bool IsMacroFileOpen(std::int32_t handle);
// Closes every file of the set (a failing close is ignored) and empties the set.
void CloseMacroFiles();

}  // namespace kv
