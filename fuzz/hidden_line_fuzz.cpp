// Faces and edge lines from bytes through the face preparation, the face store and the
// visibility test: each record of the input is a kind byte (0 edge line, 1 face, 2 hole), a count
// byte and up to 36 points of three Singles, so that NaN, huge and degenerate coordinates,
// coplanar and 36-point faces all reach them. What must hold for any input: no crash, no undefined
// behaviour, a run that ends within its work budget, and only finite output.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target hidden_line_fuzz and
// build/fuzz/bin/hidden_line_fuzz -max_total_time=3600 <copy> fuzz/corpus/hidden_line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "database/testing/store_fixture.h"
#include "geometry/matrices.h"
#include "render/faces/face_sink.h"
#include "render/faces/face_store.h"
#include "render/hidden/hidden_lines.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TStoreFixture fixture(64);
  TFaceStore store;
  Check(store.Create(fixture.Folder().Path("")));
  store.SetPieceLimit(4000);
  TMat4 matrix = NormalToZRotation(1, -1, 1);
  TFaceSinkSettings sinkSettings;
  // A first byte with its top bit set cuts everything by a section box as well.
  if (size > 0 && (data[0] & 0x80) != 0) {
    sinkSettings.sectionBox = true;
    sinkSettings.boxMin = TVec3{-1000, -1000, -1000};
    sinkSettings.boxMax = TVec3{1000, 1000, 1000};
    sinkSettings.viewMatrix = matrix;
    Check(InvertMatrix(matrix, sinkSettings.viewInverse));
  }
  TFaceSink sink(store, sinkSettings);
  TEntityRecord entity;
  entity.addr = TEntityAddress{1, 1};
  std::size_t at = 0;
  int records = 0;
  while (at + 2 <= size && records < 64 && !store.run.stop) {
    TEntityRecord polygon;
    polygon.type = TEntityType::polygon;
    polygon.user0 = static_cast<std::int16_t>(data[at] % 3);
    polygon.user1 = static_cast<std::int16_t>((data[at] >> 2) & 1);
    const int count = data[at + 1] % (kMaxPolygonVertices + 1);
    at += 2;
    int n = 0;
    for (; n < count && at + 12 <= size; ++n, at += 12) {
      float xyz[3];
      std::memcpy(xyz, data + at, 12);
      polygon.poly[n] = TVec3{xyz[0], xyz[1], xyz[2]};
      polygon.isln[n] = (data[at] & 1) != 0;
    }
    polygon.npnts = static_cast<std::int16_t>(polygon.user0 == 0 && polygon.user1 == 1 && n > 0 ? n - 1 : n);
    sink.BeginFaceEntity(entity, false);
    sink.Accept(polygon, matrix);
    sink.FinishFaceEntity();
    ++records;
  }
  THiddenLineSettings settings;
  settings.workBudget = 20000;
  settings.hiddenToo = size % 2 == 1;
  RemoveHiddenLines(store, settings, [](const TVec3& s, const TVec3& e, bool, const TEntityAddress&) {
    Check(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(e.x) && std::isfinite(e.y));
    return true;
  });
  return 0;
}
