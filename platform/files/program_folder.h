#pragma once
// Where the running program lies, and the folder its outside modules are loaded from.
#include <string>

namespace kv::platform {

// The folder of the running executable, ending in "/"; empty when it cannot be read.
std::string ProgramFolder();
// The only folder outside modules are loaded from: the program's own folder, where the build
// puts the modules beside the executable. Ends in "/".
std::string ModuleFolder();

}  // namespace kv::platform
