#pragma once
// Whether anybody has a file open, as the file layer's opens announce it (platform/files/files.h).
#include <string_view>

namespace kv::platform {

// True when any open file description announces an access or a denial on the file: a run that
// has it open, whatever it allows others. A temporary nobody holds is a leftover of a run that
// ended without removing it. True too when the file cannot be opened to look; false for a
// folder, a link or a missing name.
bool FileHeldByAnyone(std::string_view name);

}  // namespace kv::platform
