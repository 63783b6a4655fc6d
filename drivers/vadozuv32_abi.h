#pragma once
// The entry points of the solid kernel module (libvadozuv32.so), as the binding and the kernel both
// see them: C linkage, words as 16-bit integers, Booleans as bytes (nonzero = success), points as
// TVec3 (three Singles), one edge-flag byte per vertex.
//
// Polygon Booleans: KvExplode_polyOp combines outline A with outline B (x and y only, either
// orientation, repeated and closing points allowed, non-zero fill). The word carries the operation
// in (kPolyUnion, kPolyIntersection, kPolyDifference = A less B) and the case out (kPolyApart ...);
// it is left alone when the call fails. Only in case kPolyCrossing does the kernel keep result
// loops: KvExplode_polyGetLoop hands them one per call (counter-clockwise), KvExplode_polyGetHole
// the holes (clockwise; a union's holes are the ones the callers read). Each hands out the
// kernel's own array, valid until the next polyOp or KvExplodeExit, and answers false when none is
// left. z of a result point is z of A's first point.
//
// tolerance is a snapping distance g = |tolerance| (0.0001 when zero or not finite), raised so
// that every coordinate lies within 2^60 grid steps. The cases compare the areas of A, B and A∩B
// within g times the shorter perimeter. A loop of fewer than three distinct points, a coordinate
// that is not finite, a result loop of more than 65,535 points or any failure inside answers
// false and keeps nothing.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv::kern {

static_assert(sizeof(TVec3) == 12, "the kernel's points are three Singles");

using TWord = std::uint16_t;
using TBoolean = std::uint8_t;

inline constexpr TWord kPolyUnion = 0;
inline constexpr TWord kPolyIntersection = 1;
inline constexpr TWord kPolyDifference = 3;

inline constexpr TWord kPolyApart = 0;     // apart or only touching
inline constexpr TWord kPolyCrossing = 1;  // the outlines cross: result loops are kept
inline constexpr TWord kPolyAInsideB = 2;  // also when A equals B
inline constexpr TWord kPolyBInsideA = 3;

extern "C" {
// Called once per piece or face: count vertices with their edge flags, and the caller's context.
using TPieceCallback = void(TWord count, const TVec3* vertices, const std::uint8_t* edgeFlags, void* context);

using TInitPolygon = TBoolean(std::int32_t* handle, TWord count, const TVec3* vertices,
                              const std::uint8_t* edgeFlags, TWord holeCount, TWord totalVertices);
using TAddHoleToPolygon = TBoolean(std::int32_t handle, TWord count, const TVec3* vertices,
                                   const std::uint8_t* edgeFlags);
using TRemoveHoles = TBoolean(std::int32_t handle);
using TTriangulate = TBoolean(std::int32_t handle, TWord mostVertices, TPieceCallback* callback, void* context);
using TFreePolygon = void(std::int32_t handle);
using TPolyOp = TBoolean(const TVec3* a, TWord countA, const TVec3* b, TWord countB, TWord* word, float tolerance);
using TPolyGetLoop = TBoolean(const TVec3** vertices, TWord* count);  // also KvExplode_polyGetHole
using TExplodeInit = TBoolean(TPieceCallback* faceCallback, void* context, float tolerance, TWord mode);
// Also KvExplode_addHoleBlock (36 profile slots, count at most 36).
using TAddBlock = TBoolean(const TVec3* profile, const std::uint8_t* edgeFlags, TWord count, float depthLow,
                           float depthHigh);
using TSetExtraDepth = void(float value);
using TCalcPartial = TBoolean(float from, TBoolean fromJoined, TWord fromMode, float to, TBoolean toJoined,
                              TWord toMode);
using TExplodeExit = TBoolean();
// Seven pairs: a value and whether it is given (16-bit flag); fills the values not given.
using TCalcDachSeite = std::int32_t(float* v1, std::int16_t given1, float* v2, std::int16_t given2, float* v3,
                                    std::int16_t given3, float* v4, std::int16_t given4, float* v5,
                                    std::int16_t given5, float* v6, std::int16_t given6, float* v7,
                                    std::int16_t given7);
using TCMoveSl = void();  // bound, never called
}

// The names in the order the binding fetches them.
inline constexpr int kEntryCount = 16;
inline constexpr const char* kEntryNames[kEntryCount] = {
    "KvExplodeInit",         "KvExplodeExit",         "KvExplode_addSolidBlock", "KvExplode_addHoleBlock",
    "KvExplode_calcPartial", "KvExplode_setExtraDepth", "KvExplode_polyGetHole",  "KvExplode_polyGetLoop",
    "KvMisc_Triangulate",    "KvExplode_polyOp",      "InitPolygon",             "AddHoleToPolygon",
    "RemoveHoles",           "FreePolygon",           "CalcDachSeite",           "cmovesl",
};

}  // namespace kv::kern
