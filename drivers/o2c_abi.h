#pragma once
// The object import module (KvO2cImport.dll, libkvo2cimport.so here) and the object update module
// (KVO2cUpdate.dll, libkvo2cupdate.so) as the program and the modules both see them.
//
// Texts crossing the boundary are zero-terminated and ANSI (CP1250), as a Windows module would
// send them, file names in the update module's callbacks among them; only the file the import
// module opens is named as the system names it (UTF-8).
#include <cstdint>

namespace kv::o2cabi {

// ---- The import module ----------------------------------------------------------------------------

// The interface record: three pointer-size fields one after the other; the module gets the address
// of the first and hands it back with every call.
struct TPipeRecord;
// count vertices of three singles each (drawing units, z up); one flag byte per vertex (not 0: the
// edge from it is drawn). At most 36 vertices reach the drawing.
using TPipePolygon = void(TPipeRecord* record, std::int16_t count, const float* points, const std::uint8_t* flags);
// The colour of the polygons that follow, each component 0..255.
using TPipeColour = void(TPipeRecord* record, std::int16_t red, std::int16_t green, std::int16_t blue);
struct TPipeRecord {
  void* sink;
  TPipePolygon* polygon;
  TPipeColour* colour;
};
static_assert(sizeof(TPipeRecord) == 3 * sizeof(void*));

// Reads the object file and pushes its polygons and colours through the record before it returns.
// Not 0 when the file was read.
using TO2cImportPipeFile = std::int32_t(TPipeRecord* record, const char* fileName);

// Drawing units per metre, as the object files hold metres.
inline constexpr double kUnitsPerMetre = 1000.0 / 0.79375;

// ---- The update module ----------------------------------------------------------------------------

// The program's callbacks, in the order Init takes them.
using TUpdReloadObject = void(const char* fileName);
using TUpdSetKey = void(std::int32_t key, const char* label, const char* hint);
using TUpdShowInfo = void(const char* text, std::int32_t iconKind);
// Texts answered by callbacks 4 and 5 stay valid until the same callback is called again.
using TUpdGetPath = const char*(std::int32_t slot);
using TUpdGetAttribute = const char*(const char* name);
using TUpdSetAttribute = void(const char* name, const char* value);
// A copy made with malloc; the module frees it with free.
using TUpdGetProgramKey = char*();

using TUpdInit = void(TUpdReloadObject* reload, TUpdSetKey* setKey, TUpdShowInfo* showInfo, TUpdGetPath* getPath,
                      TUpdGetAttribute* getAttribute, TUpdSetAttribute* setAttribute,
                      TUpdGetProgramKey* getProgramKey, void* mainWindow, const char* url, std::int32_t value);
using TUpdInitMenu = void();
// Not 0 when the module handled the program key code.
using TUpdCommand = std::uint8_t(std::int32_t key);
using TUpdDeInit = void();

}  // namespace kv::o2cabi
