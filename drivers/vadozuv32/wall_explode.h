/*
 * Declares the entries of one wall run as they are called: init takes the callback and its
 * context, the solid block goes in before the holes, and each calcPartial then sends one stretch's
 * faces to the callback.
 */
#pragma once
// The wall explode's entries (see drivers/vadozuv32_abi.h), declared for the fuzz target, which
// compiles them in.
#include "drivers/vadozuv32/poly_op.h"

KV_KERNEL_EXPORT kv::kern::TBoolean KvExplodeInit(kv::kern::TPieceCallback* faceCallback, void* context,
                                                  float tolerance, kv::kern::TWord mode);
KV_KERNEL_EXPORT kv::kern::TBoolean KvExplode_addSolidBlock(const kv::TVec3* profile, const std::uint8_t* edgeFlags,
                                                            kv::kern::TWord count, float depthLow, float depthHigh);
KV_KERNEL_EXPORT kv::kern::TBoolean KvExplode_addHoleBlock(const kv::TVec3* profile, const std::uint8_t* edgeFlags,
                                                           kv::kern::TWord count, float depthLow, float depthHigh);
// Holds for the next stretch only, so it is set again before each calcPartial that is to be split.
KV_KERNEL_EXPORT void KvExplode_setExtraDepth(float value);
KV_KERNEL_EXPORT kv::kern::TBoolean KvExplode_calcPartial(float from, kv::kern::TBoolean fromJoined,
                                                          kv::kern::TWord fromMode, float to,
                                                          kv::kern::TBoolean toJoined, kv::kern::TWord toMode);
