#pragma once
// Outside modules (shared libraries) in the shape the core expects of LoadLibrary,
// GetProcAddress and FreeLibrary: Windows error codes, names in the Windows form.
//
// A module is loaded only from one folder, by absolute path, never through the loader's search
// path: a name holding "/", "\" or ".." is refused (123) without anything being opened. A name
// "X.DLL", "X.dll" or "X" stands for the file libx.so or x.so of that folder, found without
// regard to case (an exact spelling wins over a case-free match). Entry points are resolved when
// the module loads (RTLD_NOW), so a module whose own imports are missing fails to load rather
// than at its first call.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::platform {

inline constexpr std::int32_t kErrorModNotFound = 126;   // no such module (or one it needs)
inline constexpr std::int32_t kErrorProcNotFound = 127;  // the module needs an entry it cannot find
inline constexpr std::int32_t kErrorBadExeFormat = 193;  // the file is not a loadable module

using TModuleHandle = void*;

// Loads a module from the module folder (ModuleFolder). nullptr on failure, with error set to
// the Windows code: 123 a refused name, 126 not found, 5 not readable, 193 not a module of this
// machine, 127 a missing import.
TModuleHandle LoadModule(std::string_view name, std::int32_t& error);
// The same from another folder (ending in "/").
TModuleHandle LoadModuleFrom(const std::string& folder, std::string_view name, std::int32_t& error);

// Why the last LoadModule or LoadModuleFrom failed, for a message a user can act on: the file looked
// for (the folder's libx.so; a refused name as it was given), the Windows code, and the loader's own
// text when the loader itself refused the file (it names the import or library it missed). All
// empty after a success.
struct TModuleLoadFailure {
  std::string file;
  std::int32_t error = 0;
  std::string loaderText;
};
const TModuleLoadFailure& LastModuleLoadFailure();

// Whether the module folder holds the module's file (as LoadModule would look for it); nothing is
// loaded. A refused name is never there.
bool ModuleFilePresent(std::string_view name);

// The address of an entry point, by its exact name; nullptr when the module lacks it.
void* ModuleEntry(TModuleHandle module, std::string_view name);
// Releases a loaded module; nullptr is ignored.
void FreeModule(TModuleHandle module);

}  // namespace kv::platform
