#pragma once
// The kernel's polygon Booleans (see drivers/vadozuv32_abi.h for what they answer), declared for
// the module's other source and for the fuzz target, which compiles them in to see inside.
#include "drivers/vadozuv32_abi.h"

#define KV_KERNEL_EXPORT extern "C" __attribute__((visibility("default")))

KV_KERNEL_EXPORT kv::kern::TBoolean KvExplode_polyOp(const kv::TVec3* a, kv::kern::TWord countA, const kv::TVec3* b,
                                                     kv::kern::TWord countB, kv::kern::TWord* word, float tolerance);
KV_KERNEL_EXPORT kv::kern::TBoolean KvExplode_polyGetLoop(const kv::TVec3** vertices, kv::kern::TWord* count);
KV_KERNEL_EXPORT kv::kern::TBoolean KvExplode_polyGetHole(const kv::TVec3** vertices, kv::kern::TWord* count);
KV_KERNEL_EXPORT kv::kern::TBoolean KvExplodeExit();

namespace kv::kern {
// Ends a wall explode run (wall_explode.cpp): its entries refuse until the next KvExplodeInit.
void EndExplodeRun();
}  // namespace kv::kern
