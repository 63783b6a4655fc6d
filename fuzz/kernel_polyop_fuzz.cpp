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
// The same two outlines, with the settings byte's 0x10 asking for arcs (a bulge byte after each
// point), then go as closed polylines into a fresh drawing store through the segment chains:
// intersected, signed and walked. What must hold: no crash, crossing numbers 1..n each on both
// chains with opposite signs after signing, every walk ending (true or false) with nothing of a
// failed loop left in the store, and no positive tag left behind once every walk has run.
//
// Each test run replays the corpus once; to fuzz for longer build the target as fuzz/length_fuzz.cpp
// tells and run build/fuzz/bin/kernel_polyop_fuzz on a copy of fuzz/corpus/kernel_polyop.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/regions/segment_chains.h"
#include "database/store/record_store.h"
#include "drivers/vadozuv32/poly_op.h"
#include "fuzz/store_input.h"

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

// A polyline record holding a new chain of the points; its bulges from the bytes when asked for.
bool ChainOutline(const std::vector<TVec3>& points, const std::vector<float>& bulges, kv::TEntityRecord& record) {
  record = kv::TEntityRecord();
  record.type = kv::TEntityType::polyline;
  record.pclos = true;
  for (std::size_t i = 0; i < points.size(); ++i) {
    kv::TPathCursor cursor;
    kv::InitPathCursor(cursor);
    cursor.pnt = points[i];
    cursor.bulge = bulges[i];
    cursor.kind = bulges[i] != 0 ? kv::kSegmentArc : kv::kSegmentStraight;
    if (!kv::AppendPathVertex(cursor, record.firstVertex, record.lastVertex)) return false;
  }
  return true;
}

std::vector<int> ChainTags(const kv::TEntityRecord& record) {
  std::vector<int> tags;
  kv::WalkPath(kv::DrawingStore(), record.firstVertex, [&](const kv::TPathCursor& cursor) {
    tags.push_back(cursor.tag);
    return true;
  });
  return tags;
}

// Intersects, signs and walks the outlines in a fresh drawing store.
void RunChains(const std::vector<TVec3>& a, const std::vector<TVec3>& b, const std::vector<float>& bulgesA,
               const std::vector<float>& bulgesB) {
  static const bool ready = kv::fuzz::SetupStoreInput("kernel_polyop");
  (void)ready;
  Check(kv::CreateDrawingStore(kv::fuzz::InputFileName()) == 0);
  kv::TEntityRecord ra, rb;
  if (ChainOutline(a, bulgesA, ra) && ChainOutline(b, bulgesB, rb) && kv::MakePolylineCounterClockwise(ra) &&
      kv::MakePolylineCounterClockwise(rb) && kv::IntersectChains(ra, rb) && kv::SignChainTags(ra, rb)) {
    const std::int32_t crossings = kv::LastChainCrossingCount();
    std::vector<int> onA(crossings + 1, 0), onB(crossings + 1, 0);
    for (int tag : ChainTags(ra)) {
      Check(std::abs(tag) <= crossings);
      if (tag != 0) onA[std::abs(tag)] = tag;
    }
    for (int tag : ChainTags(rb)) {
      Check(std::abs(tag) <= crossings);
      if (tag != 0) onB[std::abs(tag)] = tag;
    }
    for (std::int32_t n = 1; n <= crossings; ++n) Check(onA[n] == -onB[n]);
    // Every walk clears at least the tag it starts from, so the walks end.
    for (int walks = 0; walks <= crossings; ++walks) {
      kv::TPathCursor start;
      bool found = false;
      kv::WalkPath(kv::DrawingStore(), ra.firstVertex, [&](const kv::TPathCursor& cursor) {
        found = cursor.tag > 0;
        if (found) start = cursor;
        return !found;
      });
      if (!found) break;
      kv::TEntityRecord loop;
      if (kv::WalkIntersectionLoop(ra, rb, start, loop)) {
        kv::FreePathChain(kv::DrawingStore(), loop.firstVertex, loop.lastVertex);
      } else {
        Check(kv::IsNilAddress(loop.firstVertex));
        kv::TPathCursor again;
        // A failed walk still clears its start.
        Check(!kv::ReadPathVertex(again, start.addr, ra.firstVertex) || again.tag <= 0);
      }
    }
    for (int tag : ChainTags(ra)) Check(tag <= 0);
    int relation = -1;
    kv::ClosedPolylineRelation(ra, rb, relation);
    Check(relation >= 0 && relation <= 2);
  }
  kv::FreeRecordStores();
  Check(kv::AllocRecordStores());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes in{data, size};
  const std::uint8_t settings = in.Byte();
  const bool raw = settings & 0x04;
  const float tolerance = settings & 0x08 ? in.Single() : 0.0001f;
  std::vector<TVec3> a(in.Byte() & 63), b(in.Byte() & 63);
  const bool arcs = settings & 0x10;
  std::vector<float> bulgesA(a.size()), bulgesB(b.size());
  for (auto [loop, bulges] : {std::pair{&a, &bulgesA}, std::pair{&b, &bulgesB}}) {
    for (std::size_t i = 0; i < loop->size(); ++i) {
      (*loop)[i] = {in.Coordinate(raw), in.Coordinate(raw), 0};
      // Bulges of -2 to 2 in steps of 1/32; 0 keeps the segment straight.
      if (arcs) (*bulges)[i] = static_cast<std::int8_t>(in.Byte()) / 32.0f;
    }
  }
  RunChains(a, b, bulgesA, bulgesB);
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
