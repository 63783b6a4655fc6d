#pragma once
// Files and folders over POSIX and std::filesystem, in the shape the core expects of Windows.
#include <string>

namespace kv::platform {

// The user's private folder for temporary, swap, work, undo-spill and log files:
// $XDG_STATE_HOME/kavrel (default ~/.local/state/kavrel), mode 0700, created when missing.
// Ends in "/". Empty when it cannot be made safe (not a folder of ours, or a link).
std::string PrivateFolder();

}  // namespace kv::platform
