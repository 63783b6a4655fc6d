// Feeds two outlines from bytes to the kernel's polygon Booleans (compiled in, so that the fuzzer
// sees inside them) and checks what must hold for any input: no crash, no undefined behaviour, a
// refusal that keeps nothing and leaves the word alone, a case of 0 to 3, result loops only in
// case 1 with at least three finite points each, and every operation finding the same case.
//
// Bytes: a settings byte (0x03 the operation, 0x04 raw Singles for coordinates instead of small
// integers in quarter units, 0x08 a raw Single tolerance follows), then count A, count B (each at
// most 63), then the points of A and of B, x and y each; missing bytes read as 0. Small integers
// make touching, collinear and self-crossing outlines common; raw Singles bring NaN and 1e30.
//
// Each test run replays the corpus once; to fuzz for longer build the target as fuzz/length_fuzz.cpp
// tells and run build/fuzz/bin/kernel_polyop_fuzz on a copy of fuzz/corpus/kernel_polyop.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/vadozuv32/poly_op.h"

namespace {

using kv::TVec3;
using kv::kern::TWord;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct TBytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  float Single() {
    std::uint8_t raw[4];
    for (std::uint8_t& b : raw) b = Byte();
    float value;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }
  float Coordinate(bool raw) { return raw ? Single() : static_cast<std::int8_t>(Byte()) * 0.25f; }
};

// Runs one operation; answers the case, or -1 for a refusal.
int RunOnce(TWord op, const std::vector<TVec3>& a, const std::vector<TVec3>& b, float tolerance) {
  TWord word = op;
  const bool ok = KvExplode_polyOp(a.data(), TWord(a.size()), b.data(), TWord(b.size()), &word, tolerance) != 0;
  int loops = 0;
  const TVec3* vertices = nullptr;
  TWord count = 0;
  while (KvExplode_polyGetLoop(&vertices, &count) || KvExplode_polyGetHole(&vertices, &count)) {
    Check(count >= 3);
    for (TWord i = 0; i < count; ++i) Check(std::isfinite(vertices[i].x) && std::isfinite(vertices[i].y));
    ++loops;
  }
  if (!ok) {
    Check(word == op && loops == 0);
    return -1;
  }
  Check(word <= 3);
  Check(word == kv::kern::kPolyCrossing || loops == 0);
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes in{data, size};
  const std::uint8_t settings = in.Byte();
  const bool raw = settings & 0x04;
  const float tolerance = settings & 0x08 ? in.Single() : 0.0001f;
  std::vector<TVec3> a(in.Byte() & 63), b(in.Byte() & 63);
  for (std::vector<TVec3>* loop : {&a, &b}) {
    for (TVec3& p : *loop) p = {in.Coordinate(raw), in.Coordinate(raw), 0};
  }
  const TWord ops[4] = {kv::kern::kPolyUnion, kv::kern::kPolyIntersection, 2, kv::kern::kPolyDifference};
  const TWord first = ops[settings & 3];
  const int kase = RunOnce(first, a, b, tolerance);
  if (first == 2) {
    Check(kase == -1);
    return 0;
  }
  // The case depends on the outlines only.
  for (TWord op : {kv::kern::kPolyUnion, kv::kern::kPolyIntersection, kv::kern::kPolyDifference}) {
    const int other = RunOnce(op, a, b, tolerance);
    Check(other == kase);
  }
  KvExplodeExit();
  return 0;
}
