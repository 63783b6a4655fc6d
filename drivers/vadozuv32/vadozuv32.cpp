// The kernel's entries whose work comes with a later issue (the wall explode): they answer false
// or do nothing, so that their callers take the failure path. The polygon Booleans live in
// poly_op.cpp, the pieces of polygons with holes in polygon_pieces.cpp, the roof side in
// roof_side.cpp.
#include "drivers/vadozuv32/poly_op.h"

using kv::TVec3;
using kv::kern::TBoolean;
using kv::kern::TPieceCallback;
using kv::kern::TWord;

KV_KERNEL_EXPORT TBoolean KvExplodeInit(TPieceCallback*, void*, float, TWord) { return 0; }
KV_KERNEL_EXPORT TBoolean KvExplode_addSolidBlock(const TVec3*, const std::uint8_t*, TWord, float, float) {
  return 0;
}
KV_KERNEL_EXPORT TBoolean KvExplode_addHoleBlock(const TVec3*, const std::uint8_t*, TWord, float, float) {
  return 0;
}
KV_KERNEL_EXPORT void KvExplode_setExtraDepth(float) {}
KV_KERNEL_EXPORT TBoolean KvExplode_calcPartial(float, TBoolean, TWord, float, TBoolean, TWord) { return 0; }
KV_KERNEL_EXPORT void cmovesl() {}
