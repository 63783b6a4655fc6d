/*
 * Carries solid, polygon and roof calls from the database, building and display ports to a kernel
 * module loaded at run time. A solid call enters through a port service, usually passes a free
 * Kern... function that resets out-parameters and turns Boolean bytes into bool, and ends in a
 * TKvCKernDll forwarder that calls the bound entry. They share the one instance behind KernDll(),
 * so unloading it makes the forwarders fail together. Faces travel the other way, through one C
 * trampoline that finds the visitor behind its context pointer. An explode run goes from
 * KernExplodeInit over the blocks and KernCalcPartial to KernExplodeExit, and the visitor is held
 * for that span.
 */
#include "model3d/kern_dll.h"

#include <algorithm>
#include <array>
#include <memory>

#include "building/ports/model3d.h"
#include "database/ports/model3d.h"
#include "display/ports/solids.h"
#include "model3d/polygon_split.h"

namespace kv {
namespace {

// The limit is inclusive: a profile of 36 points fills the slots exactly, one of 37 is refused.
constexpr int kBlockSlots = 36;

// A block profile lives in fixed 36-slot arrays on the kernel's side: the kernel gets its own
// copies, so it can neither keep nor write into the caller's, and a longer profile is refused
// rather than read past the slots.
struct TBlockCopy {
  // Both arrays start zeroed, so slots beyond the count hold defined values: after a profile of 4
  // points, slots 4 to 35 are still zero points with zero flags.
  std::array<TVec3, kBlockSlots> profile{};
  std::array<std::uint8_t, kBlockSlots> flags{};
  // The count is checked before anything is copied, so a refusal leaves the arrays zeroed. Null
  // points are accepted only with a count of 0, where nothing is read. Null edge flags are
  // accepted with any count that fits and leave every flag 0.
  bool Take(const TVec3* points, const std::uint8_t* edgeFlags, kern::TWord count) {
    if (count > kBlockSlots || (count > 0 && points == nullptr)) return false;
    std::copy_n(points, count, profile.begin());
    if (edgeFlags != nullptr) std::copy_n(edgeFlags, count, flags.begin());
    return true;
  }
};

// The face visitor travels through the kernel as the callback's context.
extern "C" void KernFaceTrampoline(kern::TWord count, const TVec3* vertices, const std::uint8_t* flags,
                                   void* context) {
  (*static_cast<const TSolidFaceVisitor*>(context))(count, vertices, flags);
}

// Most overrides go through the free functions of the same name. KernExplodeInit and
// EnumerateSolidFaces call the forwarders directly, because they have to pair the visitor with the
// trampoline.
class TKernelSolidService final : public TSolidKernelPort {
 public:
  bool KernInitPolygon(std::int32_t& handle, const TVec3* points, const std::uint8_t* edgeFlags,
                       std::uint16_t count, std::uint16_t holeCount, std::uint16_t totalPoints) override {
    // The kv:: qualifier is needed: inside the class the unqualified name finds this member and
    // hides the free function. The order of arguments changes here too, since the port puts the
    // count after the arrays and the free function puts it before them.
    return kv::KernInitPolygon(handle, count, points, edgeFlags, holeCount, totalPoints);
  }
  bool KernAddHoleToPolygon(std::int32_t handle, const TVec3* points, const std::uint8_t* edgeFlags,
                            std::uint16_t count) override {
    return kv::KernAddHoleToPolygon(handle, count, points, edgeFlags);
  }
  bool KernRemoveHoles(std::int32_t handle) override { return kv::KernRemoveHoles(handle); }
  void KernFreePolygon(std::int32_t handle) override { kv::KernFreePolygon(handle); }
  bool EnumerateSolidFaces(const TSolidFaceVisitor& visitor, std::int32_t handle,
                           std::uint16_t mostPoints) override {
    // The context is the address of the caller's visitor, with no copy made, so it serves
    // callbacks that arrive before Triangulate returns. The const_cast only fits it to the void*
    // parameter; the trampoline casts it back to const before calling it.
    return KernDll().Triangulate(handle, mostPoints, &KernFaceTrampoline,
                                 const_cast<TSolidFaceVisitor*>(&visitor)) != 0;
  }
  bool KernPolyOp(const TVec3* a, std::uint16_t countA, const TVec3* b, std::uint16_t countB,
                  std::uint16_t& operation, float tolerance) override {
    return kv::KernPolyOp(a, countA, b, countB, operation, tolerance);
  }
  bool KernPolyGetLoop(const TVec3*& points, std::uint16_t& count) override {
    return kv::KernPolyGetLoop(points, count);
  }
  bool KernPolyGetHole(const TVec3*& points, std::uint16_t& count) override {
    return kv::KernPolyGetHole(points, count);
  }
  bool KernExplodeExit() override {
    // The kernel ends its run first and the visitor is dropped afterwards, so the context pointer
    // it was given still leads to a usable visitor while it finishes. The visitor is dropped even
    // when the kernel answers failure.
    const bool ended = kv::KernExplodeExit();
    explodeVisitor_ = nullptr;
    return ended;
  }
  // The kernel calls back only inside KernCalcPartial, so the visitor is kept here for the run.
  bool KernExplodeInit(const TSolidFaceVisitor& visitor, float tolerance, std::uint16_t mode) override {
    // The context must be the address of the member, not of the parameter: the callbacks come in a
    // later call, when the caller's visitor may be gone. A second start replaces the visitor of
    // the first.
    explodeVisitor_ = visitor;
    return KernDll().ExplodeInit(&KernFaceTrampoline, &explodeVisitor_, tolerance, mode) != 0;
  }
  bool KernAddSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, std::uint16_t count, float depthLow,
                         float depthHigh) override {
    return kv::KernAddSolidBlock(profile, edgeFlags, count, depthLow, depthHigh);
  }
  bool KernAddHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, std::uint16_t count, float depthLow,
                        float depthHigh) override {
    return kv::KernAddHoleBlock(profile, edgeFlags, count, depthLow, depthHigh);
  }
  void KernSetExtraDepth(float value) override { kv::KernSetExtraDepth(value); }
  bool KernCalcPartial(float from, bool fromJoined, std::uint16_t fromMode, float to, bool toJoined,
                       std::uint16_t toMode) override {
    return kv::KernCalcPartial(from, fromJoined, fromMode, to, toJoined, toMode);
  }

 private:
  // Its address is the kernel's context during an explode run, so this object must outlive the
  // run; the static service in InstallSolidKernel does.
  TSolidFaceVisitor explodeVisitor_;
};

// Each of the seven quantities is a pointer with its own given flag, so the solver can read the
// known values and write the others in place. The result code passes through as a number, not as a
// bool.
class TKernelRoofService final : public TRoofKernelPort {
 public:
  std::int32_t CalcRoofSide(float* v1, std::int16_t g1, float* v2, std::int16_t g2, float* v3, std::int16_t g3,
                            float* v4, std::int16_t g4, float* v5, std::int16_t g5, float* v6, std::int16_t g6,
                            float* v7, std::int16_t g7) override {
    return KernDll().CalcRoofSide(v1, g1, v2, g2, v3, g3, v4, g4, v5, g5, v6, g6, v7, g7);
  }
};

class TKernelPolygonSplit final : public TPolygonSplitPort {
 public:
  bool SplitPolygonHoles(const TEntityRecord& polygon, std::vector<TEntityRecord>& faces) override {
    return SplitPolygonIntoFaces(polygon, faces);
  }
};

}  // namespace

// The name is set on construction, so it is in place before the first Load.
TKvCKernDll::TKvCKernDll() { DllName = kKernelModuleName; }

// The strings must match the module's exported names exactly. The two block entries share one
// function type, as do polyGetHole and polyGetLoop, so swapping the names within a pair would
// still compile and bind.
void TKvCKernDll::BindEntryPoints() {
  Bind(KvExplodeInit, "KvExplodeInit", true);
  Bind(KvExplodeExit, "KvExplodeExit", true);
  Bind(KvExplode_addSolidBlock, "KvExplode_addSolidBlock", true);
  Bind(KvExplode_addHoleBlock, "KvExplode_addHoleBlock", true);
  Bind(KvExplode_calcPartial, "KvExplode_calcPartial", true);
  Bind(KvExplode_setExtraDepth, "KvExplode_setExtraDepth", true);
  Bind(KvExplode_polyGetHole, "KvExplode_polyGetHole", true);
  Bind(KvExplode_polyGetLoop, "KvExplode_polyGetLoop", true);
  Bind(KvMisc_Triangulate, "KvMisc_Triangulate", true);
  Bind(KvExplode_polyOp, "KvExplode_polyOp", true);
  Bind(InitPolygon, "InitPolygon", true);
  Bind(AddHoleToPolygon, "AddHoleToPolygon", true);
  Bind(RemoveHoles, "RemoveHoles", true);
  Bind(FreePolygon, "FreePolygon", true);
  Bind(CalcDachSeite, "CalcDachSeite", true);
  Bind(cmovesl, "cmovesl", true);
}

// The second argument of CallEntry is the answer given when there is no entry to call. Zero is
// used for the Boolean entries, because the callers test the result with != 0.
kern::TBoolean TKvCKernDll::ExplodeInit(kern::TPieceCallback* faceCallback, void* context, float tolerance,
                                        kern::TWord mode) {
  return CallEntry(KvExplodeInit, kern::TBoolean{0}, faceCallback, context, tolerance, mode);
}
kern::TBoolean TKvCKernDll::ExplodeExit() { return CallEntry(KvExplodeExit, kern::TBoolean{0}); }
kern::TBoolean TKvCKernDll::AddSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count,
                                          float depthLow, float depthHigh) {
  return CallEntry(KvExplode_addSolidBlock, kern::TBoolean{0}, profile, edgeFlags, count, depthLow, depthHigh);
}
kern::TBoolean TKvCKernDll::AddHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count,
                                         float depthLow, float depthHigh) {
  TBlockCopy copy;
  // A refused profile gives the same 0 as a failure in the kernel, so the caller cannot tell the
  // two apart. The copy lives on the stack for this one call.
  if (!copy.Take(profile, edgeFlags, count)) return 0;
  return CallEntry(KvExplode_addHoleBlock, kern::TBoolean{0}, static_cast<const TVec3*>(copy.profile.data()),
                   static_cast<const std::uint8_t*>(copy.flags.data()), count, depthLow, depthHigh);
}
kern::TBoolean TKvCKernDll::CalcPartial(float from, kern::TBoolean fromJoined, kern::TWord fromMode, float to,
                                        kern::TBoolean toJoined, kern::TWord toMode) {
  return CallEntry(KvExplode_calcPartial, kern::TBoolean{0}, from, fromJoined, fromMode, to, toJoined, toMode);
}
// An entry without a result takes no fallback: with the kernel missing, the call does nothing and
// the caller is not told.
void TKvCKernDll::SetExtraDepth(float value) { CallEntry(KvExplode_setExtraDepth, value); }
kern::TBoolean TKvCKernDll::PolyGetHole(const TVec3** vertices, kern::TWord* count) {
  return CallEntry(KvExplode_polyGetHole, kern::TBoolean{0}, vertices, count);
}
kern::TBoolean TKvCKernDll::PolyGetLoop(const TVec3** vertices, kern::TWord* count) {
  return CallEntry(KvExplode_polyGetLoop, kern::TBoolean{0}, vertices, count);
}
kern::TBoolean TKvCKernDll::Triangulate(std::int32_t handle, kern::TWord mostVertices,
                                        kern::TPieceCallback* callback, void* context) {
  return CallEntry(KvMisc_Triangulate, kern::TBoolean{0}, handle, mostVertices, callback, context);
}
// The word is passed by pointer because it works both ways: it brings the operation wanted and
// takes back how the two polygons lie to each other.
kern::TBoolean TKvCKernDll::PolyOp(const TVec3* a, kern::TWord countA, const TVec3* b, kern::TWord countB,
                                   kern::TWord* word, float tolerance) {
  return CallEntry(KvExplode_polyOp, kern::TBoolean{0}, a, countA, b, countB, word, tolerance);
}
// The forwarders ending in Of carry the suffix because the plain name already belongs to the entry
// pointer, and a class cannot have a data member and a method of one name.
kern::TBoolean TKvCKernDll::InitPolygonOf(std::int32_t* handle, kern::TWord count, const TVec3* vertices,
                                          const std::uint8_t* edgeFlags, kern::TWord holeCount,
                                          kern::TWord totalVertices) {
  return CallEntry(InitPolygon, kern::TBoolean{0}, handle, count, vertices, edgeFlags, holeCount, totalVertices);
}
kern::TBoolean TKvCKernDll::AddHole(std::int32_t handle, kern::TWord count, const TVec3* vertices,
                                    const std::uint8_t* edgeFlags) {
  return CallEntry(AddHoleToPolygon, kern::TBoolean{0}, handle, count, vertices, edgeFlags);
}
kern::TBoolean TKvCKernDll::RemoveHolesOf(std::int32_t handle) {
  return CallEntry(RemoveHoles, kern::TBoolean{0}, handle);
}
void TKvCKernDll::FreePolygonOf(std::int32_t handle) { CallEntry(FreePolygon, handle); }
std::int32_t TKvCKernDll::CalcRoofSide(float* v1, std::int16_t given1, float* v2, std::int16_t given2, float* v3,
                                       std::int16_t given3, float* v4, std::int16_t given4, float* v5,
                                       std::int16_t given5, float* v6, std::int16_t given6, float* v7,
                                       std::int16_t given7) {
  // The fallback is -1 because 0 would read as a solved side; the solver's refusals are positive
  // codes.
  return CallEntry(CalcDachSeite, std::int32_t{-1}, v1, given1, v2, given2, v3, given3, v4, given4, v5, given5, v6,
                   given6, v7, given7);
}

// Entry pointers are read from this object at each call, so an Unload or a later Load takes effect
// at once for the installed ports, with no new installation.
TKvCKernDll& KernDll() {
  static TKvCKernDll instance;
  return instance;
}

void InstallSolidKernel() {
  // The ports are given plain pointers to these objects, so they are static and outlive this
  // function. Calling it again installs the same three objects.
  static TKernelSolidService service;
  static TKernelRoofService roof;
  static TKernelPolygonSplit split;
  // The result is not looked at: the ports are installed even without a kernel, so their users
  // find a service that answers failure instead of finding none.
  KernDll().Load();
  InstallPort<TSolidKernelPort>(&service);
  InstallPort<TRoofKernelPort>(&roof);
  InstallPort<TPolygonSplitPort>(&split);
}

bool KernInitPolygon(std::int32_t& handle, kern::TWord count, const TVec3* vertices, const std::uint8_t* edgeFlags,
                     kern::TWord holeCount, kern::TWord totalVertices) {
  // Without an entry nothing writes to the handle, so it is cleared first; a caller that held 9
  // gets 0 back on failure, not its old number.
  handle = 0;
  return KernDll().InitPolygonOf(&handle, count, vertices, edgeFlags, holeCount, totalVertices) != 0;
}
bool KernAddHoleToPolygon(std::int32_t handle, kern::TWord count, const TVec3* vertices,
                          const std::uint8_t* edgeFlags) {
  return KernDll().AddHole(handle, count, vertices, edgeFlags) != 0;
}
bool KernRemoveHoles(std::int32_t handle) { return KernDll().RemoveHolesOf(handle) != 0; }
void KernFreePolygon(std::int32_t handle) { KernDll().FreePolygonOf(handle); }
bool KernExplodeExit() { return KernDll().ExplodeExit() != 0; }
bool KernAddSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count, float depthLow,
                       float depthHigh) {
  return KernDll().AddSolidBlock(profile, edgeFlags, count, depthLow, depthHigh) != 0;
}
bool KernAddHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, kern::TWord count, float depthLow,
                      float depthHigh) {
  return KernDll().AddHoleBlock(profile, edgeFlags, count, depthLow, depthHigh) != 0;
}
bool KernCalcPartial(float from, bool fromJoined, kern::TWord fromMode, float to, bool toJoined, kern::TWord toMode) {
  // The kernel takes its Booleans as bytes, so both flags are turned into exactly 1 or 0.
  return KernDll().CalcPartial(from, fromJoined ? 1 : 0, fromMode, to, toJoined ? 1 : 0, toMode) != 0;
}
// Unlike the handle and the loop results, the word is not reset beforehand, since it carries the
// operation in. With no kernel it keeps that value, so read it as an answer only after true.
bool KernPolyOp(const TVec3* a, kern::TWord countA, const TVec3* b, kern::TWord countB, kern::TWord& word,
                float tolerance) {
  return KernDll().PolyOp(a, countA, b, countB, &word, tolerance) != 0;
}
// Both outputs are cleared first, so a failed call leaves null and 0, not the previous hole. On
// success the pointer is the kernel's own; the vertices are not copied here.
bool KernPolyGetHole(const TVec3*& vertices, kern::TWord& count) {
  vertices = nullptr;
  count = 0;
  return KernDll().PolyGetHole(&vertices, &count) != 0;
}
bool KernPolyGetLoop(const TVec3*& vertices, kern::TWord& count) {
  vertices = nullptr;
  count = 0;
  return KernDll().PolyGetLoop(&vertices, &count) != 0;
}
void KernSetExtraDepth(float value) { KernDll().SetExtraDepth(value); }

}  // namespace kv
