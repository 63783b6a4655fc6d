#pragma once
// The 2D component editor's entry point as the program calls it: "editDlg" of the module
// "kvvideda" (libkvvideda.so in the program's folder). Texts are zero-terminated OEM (CP852);
// folders end in "/". The result: 0 cancel, 1 go on to the record page, 2 end the edit with 2,
// anything else runs the editor again.
#include <cstdint>

namespace kv::kvvideda {

inline constexpr const char* kModuleName = "kvvideda";
inline constexpr const char* kEditEntry = "editDlg";

using TEditDlg = std::int16_t(const char* iniName, const char* homeFolder, const char* workingFolder,
                              const char* parameterFile, std::int16_t unitSystem, std::int16_t parameter25,
                              std::int16_t flag114, std::int16_t layerColour, std::int16_t parameter39,
                              std::int16_t kind);

}  // namespace kv::kvvideda
