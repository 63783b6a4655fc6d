// Builds a roof outline from one input and generates its roof: 3 to 199 vertices, which may cross,
// repeat or lie far out (1e7), an outline open or closed, and edge attributes whose bytes come
// from the input as a damaged or hand-written drawing may hold them (any angle and height bits,
// group name lengths past the value, list counts outside 0..9, ".d" suffixes). What must hold: no
// crash, no undefined behaviour, no leak, a result of 0 or 2, and a drawing the integrity check
// finds as sound as before. The sweep's own iteration limit ends it.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target roof_generator_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/roof_generator_fuzz -max_total_time=3600 -max_len=2048 <copy> fuzz/corpus/roof_generator
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "fuzz/input_choices.h"
#include "fuzz/scratch_state.h"
#include "geometry/tolerance.h"

namespace {

using namespace kv;
using fuzz::TChoices;

void Check(bool condition) {
  if (!condition) std::abort();
}

float Coordinate(TChoices& in) {
  static constexpr float kFar[] = {1e7f, -1e7f, 0.001f, 5e6f};
  if (in.Pick(16) == 0) return in.From(kFar);
  return static_cast<float>(static_cast<int>(in.Byte()) - 128) * 2.5f;
}

std::string Bytes(TChoices& in, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(in.Byte()));
  return s;
}

void AddString(TEntityRecord& outline, const std::string& name, const std::string& value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrString);
  a.name = TShortString(name);
  a.str = TShortString(value.substr(0, kAttributeStringMax));
  if (AddAttribute(a, outline.attrHead, outline.attrTail)) UpdateEntity(outline);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::UseScratchStateFolder("roof_generator_fuzz");
  TChoices in(data, size);
  testing::TUndoFixture drawing(3);
  GeometryState().WorldPixelSize = in.Bit() ? 0.01f : 1.0f;
  static constexpr int kCounts[] = {3, 4, 5, 8, 12, 40, 199, 200};
  const int n = in.Pick(2) ? 3 + in.Pick(10) : in.From(kCounts);
  std::vector<testing::TPathPoint> points;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && in.Pick(8) == 0) {
      points.push_back(points.back());  // a repeated vertex
      continue;
    }
    testing::TPathPoint p;
    p.x = Coordinate(in);
    p.y = Coordinate(in);
    p.z = static_cast<float>(in.Pick(256));
    points.push_back(p);
  }
  const testing::TPathChain path = testing::BuildPath(points);
  TEntityRecord outline;
  outline.type = TEntityType::polyline;
  outline.pclos = in.Pick(8) != 0;
  outline.firstVertex = path.head;
  outline.lastVertex = path.tail;
  outline.base = static_cast<float>(in.Pick(5)) * 10;
  Check(AddEntity(outline, CurrentEntityStyle(), drawing.layers[0]));
  const int attributes = in.Pick(12);
  static const char* kGroups[] = {"%A", "%A.1", "%a.9", "%A.x", "%B"};
  for (int k = 0; k < attributes; ++k) {
    if (in.Pick(3) == 0) {
      AddString(outline, kGroups[in.Pick(5)], Bytes(in, in.Pick(81)));
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "~%05d", 1 + in.Pick(n + 2));
      AddString(outline, name, Bytes(in, in.Pick(81)));
    }
  }
  CheckDrawingStore();
  const int before = CheckDrawingStore();
  const std::int16_t result = in.Bit() ? GenerateRoof(outline, drawing.layers[1], drawing.layers[2], in.Bit())
                                       : StampRoofOutline(outline, drawing.layers[1], drawing.layers[2], false);
  Check(result == 0 || result == 2);
  Check(CheckDrawingStore() == before);
  GeometryState().WorldPixelSize = 1;
  return 0;
}
