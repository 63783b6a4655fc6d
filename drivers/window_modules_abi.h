#pragma once
// The entry points of the two window and door modules, as the program and the modules both see
// them: C linkage, the records below passed by address.
//
// The construction module (libovausb.so) makes window objects and hands out their geometry. A
// window handle is a 32-bit index into the module's own table (0 is no window), never an address.
// FensterGetPolyElemente fills a TPolyElementList whose block the module owns until
// FreePolyElemente is given the same list:
//   block  : a header (group count, vertex count, 8 bytes unused), then the groups (160 bytes
//            each), then the vertices (56 bytes each)
//   list   : the group count, the vertex and group arrays as offsets from the block's start (u32),
//            the block's address and size
//   group  : at 0 the material code (74 glass, 79 and 80 panel, others frame), at 16 the first
//            vertex index, at 20 the vertex count, at 64 a 4 x 3 matrix of doubles (three axis
//            rows, then the translation row at 136), in centimetres
//   vertex : point A (three doubles at 0), point B (three doubles at 24), 8 bytes unused
// The program trusts none of it: every offset, count and index is checked against the block.
//
// The dialog module (libovdlg.so) shows the window, door and viewer dialogs. TWindowModuleEnv keeps
// its historical 1,064 bytes with its four callback slots written 0; the callbacks themselves pass
// as one TWindowModuleCallbacks argument after it. KvSetUnattended is optional: bound when
// present, it makes every dialog answer 1 at once.
#include <cstddef>
#include <cstdint>

namespace kv::winmod {

using THandle = std::uint32_t;

// Material codes of the groups.
inline constexpr std::int32_t kMaterialGlass = 74;
inline constexpr std::int32_t kMaterialPanel = 79;
inline constexpr std::int32_t kMaterialPanel2 = 80;

inline constexpr double kMillimetresPerUnit = 0.79375;

struct TWindowModuleEnv {
  char homeFolder[256];
  char workFolder[256];  // the folder of SYM_3D.PAR and SYM_3D.SM6, ending in a separator
  char helpFile[256];
  char unused[256];
  double millimetresPerUnit;
  std::int16_t unitSystem;
  char unitSuffix[14];
  std::uint32_t callbackSlots[4];  // written 0: the callbacks come as their own argument
};
static_assert(sizeof(TWindowModuleEnv) == 1064);
static_assert(offsetof(TWindowModuleEnv, millimetresPerUnit) == 1024);
static_assert(offsetof(TWindowModuleEnv, unitSystem) == 1032);
static_assert(offsetof(TWindowModuleEnv, unitSuffix) == 1034);
static_assert(offsetof(TWindowModuleEnv, callbackSlots) == 1048);

struct TModuleColour {
  char name[28];
  std::uint16_t red, green, blue;
};
static_assert(sizeof(TModuleColour) == 34);

struct TModuleColourTable {
  TModuleColour colours[256];
};
static_assert(sizeof(TModuleColourTable) == 256 * 34);

extern "C" {
using TModuleCallback = std::int32_t();
}

struct TWindowCallbacks5 {
  TModuleCallback* fn[5];
};
struct TWindowCallbacks9 {
  TModuleCallback* fn[9];
};

extern "C" {
// A length (drawing units) as text in the drawing's format; valid until the next call.
using TFormatLength = const char*(double value);
// A typed text as a length: 1 and the value, or 0.
using TParseLength = std::uint8_t(const char* text, double* value);
// A visualisation object of the current layer: 1 with its handle and extents, 0 none.
using TBuildLayerScene = std::int32_t(std::uint32_t* handle, double* width, double* height, double* depth);
// A symbol file chosen in an open-file dialog: 1 with its name (UTF-8), 0 none.
using TChooseSymbolFile = std::int32_t(char* name, std::int32_t size);
}

struct TWindowModuleCallbacks {
  TFormatLength* formatLength;
  TParseLength* parseLength;
  TBuildLayerScene* buildScene;
  TChooseSymbolFile* chooseSymbolFile;
};

struct TPolyElementList {
  std::uint32_t moduleWord;
  std::int32_t groupCount;
  std::uint32_t vertexArray;  // offset from the block's start
  std::uint32_t groupArray;   // offset from the block's start
  std::uint64_t block;        // the module's block (its address)
  std::uint32_t blockSize;    // bytes
  std::uint32_t reserved;
};
static_assert(sizeof(TPolyElementList) == 32);
static_assert(offsetof(TPolyElementList, block) == 16);

struct TPolyBlockHeader {
  std::uint32_t groupCount;
  std::uint32_t vertexCount;
  std::uint32_t unused[2];
};
static_assert(sizeof(TPolyBlockHeader) == 16);

struct TPolyGroup {
  std::int32_t material;
  std::uint8_t moduleBytes[12];
  std::int32_t firstVertex;
  std::int32_t vertexCount;
  std::uint8_t moduleBytes2[40];
  double matrix[12];  // rows x, y, z, then the translation
};
static_assert(sizeof(TPolyGroup) == 160);
static_assert(offsetof(TPolyGroup, firstVertex) == 16);
static_assert(offsetof(TPolyGroup, vertexCount) == 20);
static_assert(offsetof(TPolyGroup, matrix) == 64);
static_assert(offsetof(TPolyGroup, matrix) + 9 * sizeof(double) == 136);

struct TPolyVertex {
  double a[3];
  double b[3];
  std::uint8_t moduleBytes[8];
};
static_assert(sizeof(TPolyVertex) == 56);
static_assert(offsetof(TPolyVertex, b) == 24);

extern "C" {
// The dialog module.
using TDialogSetzeMassEinheit = void(std::int32_t unit);
using TOvDlgUnused = std::int32_t();  // the bitmap and prompt entries, never called by the program
using TKvFensterDialog = std::int32_t(std::uintptr_t window, THandle* handle, const TWindowCallbacks9* callbacks,
                                      const TWindowModuleEnv* env, const TWindowModuleCallbacks* functions,
                                      const TModuleColourTable* colours);
using TKvViewerDialog = std::int32_t(std::uintptr_t window, const TWindowCallbacks9* callbacks,
                                     const TWindowModuleEnv* env, const TWindowModuleCallbacks* functions);
using TKvSetUnattended = void(std::int32_t on);

// The construction module.
using TFensterHoleInfos = void(const TWindowCallbacks5* callbacks, const char* folder, std::int32_t* a,
                               std::int32_t* b, std::int32_t* c);
using TFensterErzeuge = std::int32_t(std::int32_t kind, THandle* handle, float a, float b, void* work);
using TFensterKonstHoleWerte = std::int32_t(THandle handle, float* v1, float* v2, float* v3, float* v4, float* v5,
                                            float* v6, float* v7);
using TFensterGetPolyElemente = std::int32_t(THandle handle, TPolyElementList* list);
using TFreePolyElemente = void(TPolyElementList* list);
using TOvAusbUnused = std::int32_t();  // the entries the program binds and never calls
}

// The work buffer handed to FensterErzeuge.
inline constexpr std::size_t kWindowWorkBufferSize = 4096;

}  // namespace kv::winmod
