#pragma once
// The binding of the solid kernel module (vadozuv32.dll, libvadozuv32.so here): loaded once at
// start-up and kept for the whole run. Its sixteen entries are bound by name in the kernel's own
// order; each forwarder passes its arguments on unchanged and answers the kernel's result, or
// failure when the module or the entry is missing, so the callers take a missing kernel as a
// failed operation.
//
// The thin Kern... operations turn the kernel's Boolean bytes into bool; the explode start, the
// piece enumeration and the roof-side solver are called through their forwarders.
#include <cstdint>

#include "drivers/vadozuv32_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr const char* kKernelModuleName = "vadozuv32.dll";

class TKvCKernDll final : public TDllCase {
 public:
  TKvCKernDll();

  kern::TExplodeInit* KvExplodeInit = nullptr;
  kern::TExplodeExit* KvExplodeExit = nullptr;
  kern::TAddBlock* KvExplode_addSolidBlock = nullptr;
  kern::TAddBlock* KvExplode_addHoleBlock = nullptr;
  kern::TCalcPartial* KvExplode_calcPartial = nullptr;
  kern::TSetExtraDepth* KvExplode_setExtraDepth = nullptr;
  kern::TPolyGetLoop* KvExplode_polyGetHole = nullptr;
  kern::TPolyGetLoop* KvExplode_polyGetLoop = nullptr;
  kern::TTriangulate* KvMisc_Triangulate = nullptr;
  kern::TPolyOp* KvExplode_polyOp = nullptr;
  kern::TInitPolygon* InitPolygon = nullptr;
  kern::TAddHoleToPolygon* AddHoleToPolygon = nullptr;
  kern::TRemoveHoles* RemoveHoles = nullptr;
  kern::TFreePolygon* FreePolygon = nullptr;
  kern::TCalcDachSeite* CalcDachSeite = nullptr;
  kern::TCMoveSl* cmovesl = nullptr;

  // ---- Forwarders ----
  kern::TBoolean ExplodeInit(kern::TPieceCallback* faceCallback, void* context, float tolerance, kern::TWord mode);
  kern::TBoolean ExplodeExit();
  kern::TBoolean AddSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count,
                               float depthLow, float depthHigh);
  // The kernel gets copies of the 36 profile slots and flags, never the caller's arrays.
  kern::TBoolean AddHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count,
                              float depthLow, float depthHigh);
  kern::TBoolean CalcPartial(float from, kern::TBoolean fromJoined, kern::TWord fromMode, float to,
                             kern::TBoolean toJoined, kern::TWord toMode);
  void SetExtraDepth(float value);
  kern::TBoolean PolyGetHole(const TVec3** vertices, kern::TWord* count);
  kern::TBoolean PolyGetLoop(const TVec3** vertices, kern::TWord* count);
  kern::TBoolean Triangulate(std::int32_t handle, kern::TWord mostVertices, kern::TPieceCallback* callback,
                             void* context);
  kern::TBoolean PolyOp(const TVec3* a, kern::TWord countA, const TVec3* b, kern::TWord countB, kern::TWord* word,
                        float tolerance);
  kern::TBoolean InitPolygonOf(std::int32_t* handle, kern::TWord count, const TVec3* vertices,
                               const std::uint8_t* edgeFlags, kern::TWord holeCount, kern::TWord totalVertices);
  kern::TBoolean AddHole(std::int32_t handle, kern::TWord count, const TVec3* vertices, const std::uint8_t* edgeFlags);
  kern::TBoolean RemoveHolesOf(std::int32_t handle);
  void FreePolygonOf(std::int32_t handle);
  // -1 when the kernel is missing.
  std::int32_t CalcRoofSide(float* v1, std::int16_t given1, float* v2, std::int16_t given2, float* v3,
                            std::int16_t given3, float* v4, std::int16_t given4, float* v5, std::int16_t given5,
                            float* v6, std::int16_t given6, float* v7, std::int16_t given7);

 protected:
  void BindEntryPoints() override;
};

// The one instance, created on first use; LoadSolidKernel loads it.
TKvCKernDll& KernDll();
// Loads the kernel (a missing module or entry is reported in an error box; the start goes on) and
// installs it as the database's solid-kernel service, the roofs' side solver and the display's
// splitting of filled polygons with holes.
void InstallSolidKernel();

// ---- Thin operations: true when the kernel's Boolean is nonzero ----
bool KernInitPolygon(std::int32_t& handle, kern::TWord count, const TVec3* vertices, const std::uint8_t* edgeFlags,
                     kern::TWord holeCount, kern::TWord totalVertices);
bool KernAddHoleToPolygon(std::int32_t handle, kern::TWord count, const TVec3* vertices,
                          const std::uint8_t* edgeFlags);
bool KernRemoveHoles(std::int32_t handle);
void KernFreePolygon(std::int32_t handle);
bool KernExplodeExit();
bool KernAddSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count, float depthLow,
                       float depthHigh);
bool KernAddHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count, float depthLow,
                      float depthHigh);
bool KernCalcPartial(float from, bool fromJoined, kern::TWord fromMode, float to, bool toJoined, kern::TWord toMode);
bool KernPolyOp(const TVec3* a, kern::TWord countA, const TVec3* b, kern::TWord countB, kern::TWord& word,
                float tolerance);
bool KernPolyGetHole(const TVec3*& vertices, kern::TWord& count);
bool KernPolyGetLoop(const TVec3*& vertices, kern::TWord& count);
void KernSetExtraDepth(float value);

}  // namespace kv
