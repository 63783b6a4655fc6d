// Feeds an outline and its holes from bytes to the kernel's tiles (compiled in, so that the
// fuzzer sees inside them) and checks what must hold for any input: no crash, no undefined
// behaviour, a refusal that delivers no tile, and on success tiles of 3 to n points made of the
// caller's own points only, with the same answer for every tile size.
//
// The same rings then go to the wall explode: the outline as the block, the holes as hole blocks,
// with across ranges and up to three stretches from the bytes after the flags (a signed byte each:
// block low and high, per hole low and high, per stretch from and to, the joined bits, the mode).
// What must hold: no crash, a refused stretch delivers no face, every face 3 to 36 finite points.
//
// Bytes: a settings byte (0x03 picks n of 3, 4, 6, 36; 0x04 raw Singles for coordinates instead of
// small integers in quarter units; 0x18 the plane: xy, xz, yz or tilted), the hole count (at most
// 5), the outline's count (at most 63), each hole's count (at most 15), then per point x and y and
// per point a flag byte; missing bytes read as 0.
//
// Each test run replays the corpus once; to fuzz for longer build the target as fuzz/length_fuzz.cpp
// tells and run build/fuzz/bin/kernel_tiling_fuzz on a copy of fuzz/corpus/kernel_tiling.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "drivers/vadozuv32/polygon_tiling.h"
#include "drivers/vadozuv32/wall_explode.h"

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

struct TRing {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

using TKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

TKey Key(const TVec3& p) {
  std::uint32_t k[3];
  std::memcpy(&k[0], &p.x, 4);
  std::memcpy(&k[1], &p.y, 4);
  std::memcpy(&k[2], &p.z, 4);
  return {k[0], k[1], k[2]};
}

struct TSeen {
  const std::set<TKey>* sources;
  TWord most;
  int tiles = 0;
};

extern "C" void SeeTile(TWord count, const TVec3* points, const std::uint8_t* flags, void* context) {
  TSeen& seen = *static_cast<TSeen*>(context);
  Check(count >= 3 && count <= seen.most && points != nullptr && flags != nullptr);
  for (TWord i = 0; i < count; ++i) Check(seen.sources->count(Key(points[i])) == 1);
  ++seen.tiles;
}

// The tiles at one size; -1 for a refusal.
int Tiles(const TRing& outline, const std::vector<TRing>& holes, TWord most, const std::set<TKey>& sources) {
  std::int32_t handle = 0;
  if (!InitPolygon(&handle, TWord(outline.points.size()), outline.points.data(), outline.flags.data(),
                   TWord(holes.size()), 400)) {
    Check(handle == 0);
    return -1;
  }
  bool ok = true;
  for (const TRing& hole : holes) {
    ok = ok && AddHoleToPolygon(handle, TWord(hole.points.size()), hole.points.data(), hole.flags.data());
  }
  TSeen seen{&sources, most};
  if (ok && !holes.empty()) ok = RemoveHoles(handle) != 0;
  if (ok) ok = KvMisc_Triangulate(handle, most, &SeeTile, &seen) != 0;
  FreePolygon(handle);
  Check(KvMisc_Triangulate(handle, most, &SeeTile, &seen) == 0);
  if (!ok) {
    Check(seen.tiles == 0);
    return -1;
  }
  Check(seen.tiles > 0);
  return seen.tiles;
}

struct TFaces {
  int count = 0;
};

extern "C" void SeeFace(TWord count, const TVec3* points, const std::uint8_t* flags, void* context) {
  Check(count >= 3 && count <= 36 && points != nullptr && flags != nullptr);
  for (TWord i = 0; i < count; ++i) {
    Check(std::isfinite(points[i].x) && std::isfinite(points[i].y) && std::isfinite(points[i].z));
  }
  ++static_cast<TFaces*>(context)->count;
}

void ExplodeRings(TBytes& in, const std::vector<TRing>& rings) {
  const std::uint8_t mode = in.Byte() & 0x03;
  TFaces faces;
  if (!KvExplodeInit(&SeeFace, &faces, 0.001f, mode == 2 ? 3 : mode)) {
    Check(mode == 2 || mode == 3);
    return;
  }
  const float low = static_cast<std::int8_t>(in.Byte()), high = static_cast<std::int8_t>(in.Byte());
  const TRing& block = rings[0];
  KvExplode_addSolidBlock(block.points.data(), block.flags.data(), TWord(block.points.size()), low, high);
  for (std::size_t h = 1; h < rings.size(); ++h) {
    const float a = static_cast<std::int8_t>(in.Byte()), b = static_cast<std::int8_t>(in.Byte());
    KvExplode_addHoleBlock(rings[h].points.data(), rings[h].flags.data(), TWord(rings[h].points.size()), a, b);
  }
  const int stretches = in.Byte() % 4;
  for (int s = 0; s < stretches; ++s) {
    const float from = static_cast<std::int8_t>(in.Byte()) * 0.25f, to = static_cast<std::int8_t>(in.Byte()) * 0.25f;
    const std::uint8_t bits = in.Byte();
    if (bits & 0x10) KvExplode_setExtraDepth(static_cast<std::int8_t>(in.Byte()));
    const int before = faces.count;
    if (!KvExplode_calcPartial(from, bits & 1, (bits >> 1) & 3, to, (bits >> 3) & 1, (bits >> 5) & 3)) {
      Check(faces.count == before);
    }
  }
  Check(KvExplodeExit() == 1);
  const int after = faces.count;
  Check(KvExplode_calcPartial(0, 0, 0, 1, 0, 0) == 0);
  Check(faces.count == after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes in{data, size};
  const std::uint8_t settings = in.Byte();
  const TWord sizes[4] = {3, 4, 6, 36};
  const TWord most = sizes[settings & 0x03];
  const bool raw = (settings & 0x04) != 0;
  const int plane = (settings >> 3) & 0x03;
  const int holeCount = in.Byte() % 6;
  std::vector<int> counts = {in.Byte() % 64};
  for (int h = 0; h < holeCount; ++h) counts.push_back(in.Byte() % 16);
  std::vector<TRing> rings;
  std::set<TKey> sources;
  for (int count : counts) {
    TRing ring;
    for (int i = 0; i < count; ++i) {
      const float x = in.Coordinate(raw), y = in.Coordinate(raw);
      TVec3 p{x, y, 1.5f};
      if (plane == 1) p = {x, 2.0f, y};
      if (plane == 2) p = {-3.0f, x, y};
      if (plane == 3) p = {x, y * 0.5f, y * 0.75f};
      ring.points.push_back(p);
      sources.insert(Key(p));
    }
    for (int i = 0; i < count; ++i) ring.flags.push_back(in.Byte() & 1);
    rings.push_back(std::move(ring));
  }
  const std::vector<TRing> holes(rings.begin() + 1, rings.end());
  const int asked = Tiles(rings[0], holes, most, sources);
  // Whether the outline can be covered does not depend on the tile size.
  const int triangles = Tiles(rings[0], holes, 3, sources);
  Check((asked < 0) == (triangles < 0));
  if (asked > 0) Check(asked <= triangles);
  ExplodeRings(in, rings);
  return 0;
}
