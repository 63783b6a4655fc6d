// Fits a dormer outline from one input to the roof of a rectangle and cuts its opening: 3 to 200
// vertices (repeated, crossing or off the roof), a footprint sub-contour or none, and "~", "%" and
// "&HghtEve" attributes whose bytes come from the input as a damaged drawing may hold them. What
// must hold: no crash, no undefined behaviour, no leak, a code of the fit's table, and a drawing
// the integrity check finds as sound as before.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target dormer_fit_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/dormer_fit_fuzz -max_total_time=3600 -max_len=4096 <copy> fuzz/corpus/dormer_fit
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/roofgeometry/dormer_fit.h"
#include "building/roofgeometry/dormer_opening.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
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

std::string DormerBytes(TChoices& in, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(in.Byte()));
  return s;
}

bool KnownFitCode(std::int16_t code) { return (code >= 0 && code <= 11) || code == kDormerNoProfile; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::UseScratchStateFolder("dormer_fit_fuzz");
  TChoices in(data, size);
  testing::TUndoFixture drawing(3);
  GeometryState().WorldPixelSize = 0.01f;
  TEntityRecord roof;
  Check(testing::AddRoofOutline(roof, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, drawing.layers[0]));
  Check(testing::AddRoofSlopes(roof, 4, static_cast<float>(std::numbers::pi / 4)));
  Check(GenerateRoof(roof, drawing.layers[1], drawing.layers[2], false) == 0);
  Check(ReadEntity(roof, roof.addr));

  static constexpr int kCounts[] = {3, 4, 5, 8, 36, 37, 199, 200};
  const int n = in.Pick(2) ? 3 + in.Pick(6) : in.From(kCounts);
  std::vector<testing::TPathPoint> points;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && in.Pick(8) == 0) {
      points.push_back(points.back());
      continue;
    }
    testing::TPathPoint p;
    p.x = static_cast<float>(in.Byte()) / 10.0f - 2;
    p.y = static_cast<float>(in.Byte()) / 20.0f - 1;
    points.push_back(p);
  }
  TEntityRecord dormer;
  Check(testing::AddRoofOutline(dormer, points, drawing.layers[0]));
  const int attributes = in.Pick(10);
  static const char* kNames[] = {"%#DEF0001", "%#DEF0001.1", "%#DE", "&HghtEve", "%A"};
  for (int k = 0; k < attributes; ++k) {
    std::string name;
    if (in.Pick(3) == 0) {
      name = kNames[in.Pick(5)];
    } else {
      name = testing::RoofEdgeName(1 + in.Pick(n + 1));
    }
    if (name == "&HghtEve" && in.Bit()) {
      TAttributeRecord a;
      InitAttribute(a, kAttrReal);
      a.name = TShortString(name);
      float v = 0;
      const std::string b = DormerBytes(in, 4);
      std::memcpy(&v, b.data(), 4);
      a.rl = in.Bit() ? v : static_cast<float>(in.Pick(6));
      if (AddAttribute(a, dormer.attrHead, dormer.attrTail)) UpdateEntity(dormer);
      continue;
    }
    testing::TRoofBytes bytes;
    bytes.s = DormerBytes(in, in.Pick(kAttributeStringMax + 1));
    testing::AddRoofString(dormer, name, bytes);
  }
  if (in.Bit()) {
    TEntityRecord sub;
    if (AddSubContour(dormer, sub)) {
      const testing::TPathChain path = testing::BuildPath(points);
      sub.firstVertex = path.head;
      sub.lastVertex = path.tail;
      WriteSubContour(sub);
      ReadEntity(dormer, dormer.addr);
    }
  }
  const int before = CheckDrawingStore();
  const std::int16_t code = DormerFitToRoof(drawing.layers[1], roof, dormer);
  Check(KnownFitCode(code));
  Check(SelectionSetCount(kDormerFaceSet) == 0);
  if (code == kDormerFitDone && in.Bit()) GenerateRoof(dormer, drawing.layers[1], drawing.layers[2], false);
  ClearSelectionSet(3);
  ClearSelectionSet(4);
  for (int k = 1; k <= 2; ++k) {
    TLayerRecord layer;
    if (!ReadLayer(drawing.layers[k], layer)) continue;
    for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      at = r.next;
      if (r.user1 == roof.user1 && r.user2 == roof.user2) AddToSelectionSet(k == 1 ? 3 : 4, r);
    }
  }
  Check(DormerOpening(drawing.layers[1], drawing.layers[2], dormer, 3, 4));
  ClearSelectionSet(3);
  ClearSelectionSet(4);
  Check(CheckDrawingStore() == before);
  GeometryState().WorldPixelSize = 1;
  return 0;
}
