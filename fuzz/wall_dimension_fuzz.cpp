// Wall dimensions (type 35) made on a wall with junctions and openings, then damaged as a stale or
// broken drawing may hold them: point chains running round a cycle or without their end record,
// positions that are not numbers, a Size of 0 or not a number, kinds, row types, delimiters and
// text flags out of range, an arc or straight axis. Each goes through the generator (to the export
// writer and through the drawing's callbacks), the probe and the rebuild from its wall. What must
// hold: no crash, no undefined behaviour, a bounded number of parts.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target wall_dimension_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/wall_dimension_fuzz -max_total_time=3600 -max_len=256 <copy> fuzz/corpus/wall_dimension
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "annotation/wall_dimensions/wall_dim_association.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "display/display_services.h"
#include "display/generators/dimension_generators.h"
#include "display/generators/testing/generator_record.h"
#include "display/generators/wall_dimension_generator.h"
#include "display/generators/wall_dimension_layout.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/exchange.h"
#include "fuzz/input_choices.h"
#include "geometry/constants.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace {

using namespace kv;
using fuzz::TChoices;
using testing::TWallFixture;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class TCountedExport final : public testing::TPortFake<TExportWriterPort> {
 public:
  void ExportEntityRecord(const TEntityRecord&) override { ++parts; }
  void ExportTextWithFace(const TEntityRecord&, std::string_view) override { ++parts; }
  std::size_t parts = 0;
};

void CountProbe(TDisplayContext& ctx, const TVec3&, const TMat4&, std::int16_t) {
  ++*static_cast<std::size_t*>(ctx.targetData);
}

TWallAxis Axis(TChoices& in) {
  TWallAxis axis = InitAxis();
  if (in.Pick(3) == 2) {
    static constexpr float kSweeps[] = {Pi / 2, -Pi / 2, Pi, 2 * Pi};
    MakeArcAxis(axis, {0, 0, 0}, static_cast<float>(200 + 100 * in.Pick(3)), 0, in.From(kSweeps));
  } else {
    MakeLineAxis(axis, {0, 0, 0}, {static_cast<float>(100 * (1 + in.Pick(10))), static_cast<float>(50 * in.Pick(3)), 0});
  }
  static constexpr float kWidths[] = {30, 10, 0, 1};
  axis.width = in.From(kWidths);
  axis.hite = 250;
  return axis;
}

float Damaged(TChoices& in, float value) {
  switch (in.Pick(8)) {
    case 0: return kNaN;
    case 1: return -value;
    case 2: return std::numeric_limits<float>::infinity();
    default: return value;
  }
}

void Damage(TChoices& in, TEntityRecord& dim) {
  static constexpr float kSizes[] = {10, 0, -5, 1e-7f, 1e7f};
  dim.Size = in.Bit() ? kNaN : in.From(kSizes);
  dim.Typ = static_cast<std::int16_t>(in.Pick(8) - 2);
  dim.InnerType = static_cast<std::int16_t>(in.Pick(6) - 1);
  dim.PartsType = static_cast<std::int16_t>(in.Pick(6) - 1);
  dim.OuterType = static_cast<std::int16_t>(in.Pick(6) - 1);
  dim.MidType = static_cast<std::int16_t>(in.Byte());
  dim.ExtDIN = static_cast<std::int16_t>(in.Byte());
  dim.ExtType = static_cast<std::int16_t>(in.Byte());
  dim.DelimType = static_cast<std::int16_t>(in.Pick(9));
  dim.TextType = static_cast<std::int16_t>(in.Pick(5) - 1);
  dim.WallAlign = static_cast<std::int16_t>(in.Byte());
  dim.Orientation = static_cast<std::int16_t>(in.Pick(4));
  dim.ManText = static_cast<std::int16_t>(in.Pick(8));
  dim.TextRatio = Damaged(in, in.Bit() ? 0 : 1);
  dim.TextSize = Damaged(in, 10);
  dim.DelimSize = Damaged(in, 0.75f);
  dim.ArrowFactor = Damaged(in, 2);
  dim.Overshut = Damaged(in, 1);
  dim.Normal = {Damaged(in, in.Bit() ? 1.0f : -1.0f), Damaged(in, 0), 0};
  dim.Bound.back = Damaged(in, dim.Bound.back);
  dim.Bound.front = Damaged(in, dim.Bound.front);
}

// Points damaged in place: kinds, flags and positions; the chain may end without its end record
// or come round again.
void DamageChain(TChoices& in, TEntityAddress& head, TEntityAddress& tail) {
  std::vector<TWallDimSub> points;
  TEntityAddress at = head;
  for (int i = 0; i < 64 && !IsNilAddress(at); ++i) {
    TWallDimSub p;
    InitWallDimSub(p);
    if (!ReadWallDimSub(p, at)) break;
    points.push_back(p);
    at = p.Next();
  }
  for (TWallDimSub& p : points) {
    if (in.Pick(3) != 0) continue;
    p.SetKind(static_cast<std::int16_t>(in.Pick(12) - 2));
    p.SetStartPos(Damaged(in, p.StartPos()));
    p.SetEndPos(Damaged(in, p.EndPos()));
    p.SetDepth(Damaged(in, 20));
    p.SetRecess(static_cast<std::int16_t>(in.Byte()));
    p.SetDimensioned(static_cast<std::int16_t>(in.Pick(3)));
    for (int slot = 1; slot <= kWallDimSlots; ++slot) p.SetSlotFlags(slot, static_cast<std::int16_t>(in.Pick(8)));
    p.SetSlotOffset(4, {Damaged(in, 5), Damaged(in, 5), 0});
    WriteWallDimSub(p);
  }
  if (points.empty()) return;
  switch (in.Pick(4)) {
    case 0: {  // round again
      TWallDimSub last = points.back();
      last.SetNext(head);
      WriteWallDimSub(last);
      break;
    }
    case 1:  // the end record lost
      if (points.size() > 1) {
        TWallDimSub before = points[points.size() - 2];
        before.SetNext(NoRecord());
        WriteWallDimSub(before);
        tail = before.Own();
      }
      break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TChoices in(data, size);
  TWallFixture drawing;
  Check(drawing.ready);
  InstallWallServices();
  InstallPort<TWallDimLayoutPort>(&WallDimLayoutService());
  RegisterDisplayGenerators();
  TCountedExport exported;

  TEntityRecord wall = drawing.AddWall(Axis(in));
  const int items = in.Pick(6);
  for (int i = 0; i < items; ++i) {
    const float back = wall.Bound.back + (wall.Bound.front - wall.Bound.back) * static_cast<float>(in.Pick(10)) / 10;
    if (in.Bit()) {
      TEntityRecord opening = TWallFixture::Opening(wall, static_cast<std::int16_t>(in.Pick(8)), back, 40);
      opening.Depth = static_cast<float>(in.Pick(40));
      opening.Bound.hinge = static_cast<std::uint16_t>(in.Pick(4));
      drawing.AddItem(wall, opening);
    } else {
      drawing.AddItem(wall, TWallFixture::Junction(wall, static_cast<std::int16_t>(in.Pick(6)),
                                                   static_cast<std::uint16_t>(in.Pick(4)), back, back + 30));
    }
  }
  wall = testing::Fresh(wall);
  TWallDimRequest request;
  InitEntityRecord(request.style, TEntityType::wallDim);
  request.style.WallAlign = static_cast<std::int16_t>(in.Byte());
  request.style.ExtType = static_cast<std::int16_t>(in.Byte());
  request.plusSide = in.Bit();
  TEntityRecord dim;
  BeginUndoStep();
  const bool made = CreateWallDimension(wall, request, dim);
  EndUndoStep(3279);
  if (!made) return 0;
  dim = testing::Fresh(dim);
  Damage(in, dim);
  DamageChain(in, PartsChainHead(dim), PartsChainTail(dim));
  DamageChain(in, InnerChainHead(dim), InnerChainTail(dim));
  UpdateEntity(dim);

  // Every part a chain's walk limit of points can give is bounded.
  const std::size_t bound = 64 * static_cast<std::size_t>(StoreWalkLimit(DrawingStore())) + 64;
  DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsExported);
  TDisplayContext exportContext;
  VectoriseWallDimension(exportContext, dim, 1, nullptr, nullptr, IdentityMatrix);
  Check(exported.parts <= bound);

  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  ctx.drawingFlagD = 1;
  DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsDrawn);
  VectoriseWallDimension(ctx, dim, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);

  std::size_t probed = 0;
  TDisplayContext probe;
  probe.targetData = &probed;
  ProbeEntity(probe, dim, 1, CountProbe, IdentityMatrix);
  Check(probed <= bound);

  BeginUndoStep();
  bool deleted = false;
  UpdateWallDimension(dim, deleted);
  EndUndoStep(3279);
  return 0;
}
