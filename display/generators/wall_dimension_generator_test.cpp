// Wall dimensions through the export writer, each part a record of its own, compared with golden
// lists (display/testdata/wall_dimension_*.txt; KV_WRITE_GOLDEN writes them anew). Every glyph of
// the font is 6 wide at a height of 10.
#include "display/generators/wall_dimension_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/wall_dim_subs.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "display/display_services.h"
#include "display/generators/dimension_generators.h"
#include "display/generators/testing/fake_text_fonts.h"
#include "display/generators/testing/generator_record.h"
#include "display/generators/wall_dimension_layout.h"
#include "display/ports/exchange.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/length_format.h"
#include "geometry/constants.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

// Collects the exported records as copies, texts with a face name in the same list as the rest, so
// the list keeps the order in which the generator handed its parts on. The face name is dropped
// and plays no part in the comparisons.
class TExportedParts final : public testing::TPortFake<TExportWriterPort> {
 public:
  void ExportEntityRecord(const TEntityRecord& part) override { parts.push_back(part); }
  void ExportTextWithFace(const TEntityRecord& text, std::string_view) override { parts.push_back(text); }
  std::vector<TEntityRecord> parts;
};

// One point of a chain: its positions, kind, heights and what differs from the defaults.
struct TPoint {
  float start, end;
  std::int16_t kind = 1;
  float bottom = 0, top = 200;
  // Called by Chain after all defaults are set and just before the point is inserted, so it can
  // override any of them, such as the flags of slot 4.
  std::function<void(TWallDimSub&)> more = nullptr;
};

// Values that would round to zero are printed as 0.00, so that a tiny negative result such as
// -0.004 does not come out as -0.00 and differ from a golden line.
std::string Number(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
  return s;
}

// One line per part: L colour x1 y1 x2 y2, A colour cx cy r start end, T colour x y angle "text".
std::string Dump(const std::vector<TEntityRecord>& parts) {
  std::ostringstream out;
  for (const TEntityRecord& p : parts) {
    switch (p.type) {
      case TEntityType::line:
        out << "L " << p.color << ' ' << Number(p.pt1.x) << ' ' << Number(p.pt1.y) << ' ' << Number(p.pt2.x) << ' '
            << Number(p.pt2.y) << '\n';
        break;
      case TEntityType::arc:
        out << "A " << p.color << ' ' << Number(p.Center.x) << ' ' << Number(p.Center.y) << ' ' << Number(p.Radius)
            << ' ' << Number(p.Startang) << ' ' << Number(p.Endang) << '\n';
        break;
      case TEntityType::chars:
        out << "T " << p.color << ' ' << Number(p.start.x) << ' ' << Number(p.start.y) << ' ' << Number(p.ang) << " \""
            << p.txt.Str() << "\"\n";
        break;
      // A record of another type still leaves a line, so an unexpected part shows up as a
      // difference from the golden list.
      default: out << "? " << static_cast<int>(p.type) << '\n'; break;
    }
  }
  return out.str();
}

std::string GoldenPath(const std::string& name) {
  return testing::SourceDir() + "/display/testdata/wall_dimension_" + name + ".txt";
}

// With the variable set, the file is written first and then read back, so that run compares the
// dump with itself. The writing stream is a temporary, closed at the end of its statement and thus
// complete before the read. Without the file the golden text is empty, and a dump with any part in
// it fails.
void CheckGolden(const std::string& name, const std::string& dump) {
  if (std::getenv("KV_WRITE_GOLDEN")) std::ofstream(GoldenPath(name)) << dump;
  std::ifstream in(GoldenPath(name));
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(golden.str(), dump) << name;
}

// Each test gets its own drawing, fonts and sinks. The context is built from the record, so the
// record has to be declared before it.
struct WallDimensionGenerator : ::testing::Test {
  testing::TUndoFixture d{1};
  testing::TFakeFontSet fonts{6};
  TExportedParts exported;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);

  WallDimensionGenerator() {
    RegisterDisplayGenerators();
    // Sends the parts to the export writer, where Run picks them up. A test that changes the
    // target gets nothing from Run until it sets this value again.
    DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsExported);
    DrawingSettings().SetLengthUnitSystem(kUnitsDecimalInches);
  }

  // A dimension of the face at y = -15 of a wall along x from 0 to 1000, 30 wide: rows below it,
  // arrows, texts 10 high, S = 10.
  static TEntityRecord Straight() {
    TEntityRecord dim;
    InitEntityRecord(dim, TEntityType::wallDim);
    dim.Bound = InitAxis();
    MakeLineAxis(dim.Bound, {0, 0, 0}, {1000, 0, 250});
    dim.Bound.width = 30;
    dim.Normal = {0, -1, 0};
    dim.Size = 10;
    // Text type 0 takes TextSize as the height itself, so these texts are 10 high whatever the
    // zoom or plot scale is.
    dim.TextType = 0;
    dim.TextSize = 10;
    dim.TextOffset = 0.5f;
    dim.Overshut = 1;
    dim.color = 1;
    dim.WidthColor = 4;
    dim.HeightColor = 5;
    dim.DelimColor = 6;
    dim.BRHColor = 7;
    dim.RecessColor = 8;
    // Bit 1 without bit 2 makes the row texts give the length along the wall face instead of the
    // distance between the row points.
    dim.WallAlign = 1;
    dim.MidType = 0;
    return dim;
  }
  static TEntityRecord ArcWall() {
    TEntityRecord dim = Straight();
    // A fresh axis discards the straight one together with its width, so width and height are set
    // again below.
    dim.Bound = InitAxis();
    MakeArcAxis(dim.Bound, {0, 0, 0}, 500, 0, 1.5f);
    dim.Bound.width = 30;
    dim.Bound.hite = 250;
    // On an arc wall only the sign of Normal.x matters: it chooses the side of the wall on which
    // the rows lie.
    dim.Normal = {1, 0, 0};
    dim.Orientation = 2;
    return dim;
  }

  // The chain's points and its end record (slot 5 shown).
  static void Chain(TEntityAddress& head, TEntityAddress& tail, const std::vector<TPoint>& points,
                    std::int32_t endItem = 0) {
    // Both ends start as nil, so a chain built earlier on the same record is no longer reached
    // from it.
    SetNilAddress(head);
    SetNilAddress(tail);
    std::int32_t number = 1;
    for (const TPoint& p : points) {
      TWallDimSub s;
      InitWallDimSub(s);
      s.SetStartPos(p.start);
      s.SetEndPos(p.end);
      s.SetKind(p.kind);
      s.SetBottom(p.bottom);
      s.SetTop(p.top);
      s.SetDimensioned(1);
      // Items are numbered from 1 in the order of the list, while the insertion sorts the points
      // in the chain.
      s.SetItemNumber(number++);
      for (int slot = 1; slot <= kWallDimSlots; ++slot) s.SetSlotFlags(slot, 1);
      s.SetSlotFlags(4, 2);
      s.SetLineInset(20);
      s.SetSillTextGap(20);
      if (p.more) p.more(s);
      EXPECT_TRUE(InsertWallDimSubSorted(s, head, tail));
    }
    // The end record is added after all points and also when there are none. An empty list
    // therefore gives a chain of one record, which still makes one segment.
    TWallDimSub end;
    InitWallDimSub(end);
    end.SetSlotFlags(5, 1);
    end.SetEndItemNumber(endItem);
    EXPECT_TRUE(AddWallDimSub(end, head, tail));
  }

  std::vector<TEntityRecord> Run(const TEntityRecord& dim) {
    // Cleared first so that the result holds the parts of this walk alone. It is returned as a
    // copy, which a later Run leaves as it is.
    exported.parts.clear();
    VectoriseWallDimension(ctx, dim, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
    return exported.parts;
  }
};

// The layout's table: extension lengths, row distances, text heights and the arc's sides.
TEST_F(WallDimensionGenerator, LayoutTable) {
  TEntityRecord dim = Straight();
  dim.ExtDIN = 1;
  dim.ExtExtend = 1;
  dim.Typ = 1;
  dim.InnerType = dim.PartsType = dim.OuterType = 1;
  dim.InnerDist = 1;
  dim.PartsDist = 2;
  dim.OuterDist = 3;
  // With a size of 10, e1 is 1 * 10 = 10 and the ExtDIN bit makes e2 = 10 and e3 = 20. The inner
  // row wants 10 but is held at e3, so 20; parts adds 2 * 10 to give 40 and outer 3 * 10 to give
  // 70.
  TWallDimLayout l = WallDimLayout(dim, false);
  EXPECT_EQ(l.e1, 10);
  EXPECT_EQ(l.e2, 10);
  EXPECT_EQ(l.e3, 20);
  EXPECT_EQ(l.inner, 20);
  EXPECT_EQ(l.parts, 40);
  EXPECT_EQ(l.outer, 70);

  // Now the parts row is the nearest: type 2 takes 2 * 10 = 20 without looking at e3, the inner
  // row adds 10 to give 30, and the outer row is switched off and stays at 0.
  dim.Typ = 2;
  dim.PartsType = 2;
  dim.OuterType = 0;
  l = WallDimLayout(dim, false);
  EXPECT_EQ(l.parts, 20);
  EXPECT_EQ(l.inner, 30);
  EXPECT_EQ(l.outer, 0);

  dim.TextType = 2;
  DrawingSettings().SetShort(settings_at::kPlotScaleIndex, 1);
  // The scale is the inverse scale over 32. 1600 gives 50, still on the larger factor: 8.82 * 50 =
  // 441. 3200 gives 100 and 4.41 * 100 = 441; 1920 gives 60 and 4.41 * 60 = 264.6.
  const struct {
    float inverse, height;
  } heights[] = {{1600, 441}, {3200, 441}, {1920, 264.6f}};
  for (const auto& c : heights) {
    ZoomTable().SetInverseScale(1, c.inverse);
    EXPECT_NEAR(WallDimLayout(dim, true).height, c.height, 1e-3) << c.inverse;
  }

  TEntityRecord arc = ArcWall();
  arc.Typ = 1;
  arc.InnerType = arc.PartsType = arc.OuterType = 1;
  arc.InnerDist = 1;
  arc.PartsDist = 2;
  arc.OuterDist = 3;
  arc.ExtExtend = 1;
  arc.ExtDIN = 1;
  const struct {
    // The axis has a positive dis, so only a negative Normal.x turns the distances round, to -20
    // and -70. A Normal.x of 0 leaves them positive.
    float normalX;
    float sign;
  } sides[] = {{-1, -1}, {0, 1}, {1, 1}};
  for (const auto& c : sides) {
    arc.Normal.x = c.normalX;
    l = WallDimLayout(arc, false);
    EXPECT_EQ(l.inner, 20 * c.sign);
    EXPECT_EQ(l.outer, 70 * c.sign);
  }

  // A Size of 0 has no layout; a text ratio of 0 counts as 1.
  dim.Size = 0;
  EXPECT_FALSE(WallDimLayout(dim, false).laidOut);
  dim.Size = 10;
  dim.TextRatio = 0;
  EXPECT_EQ(WallDimLayout(dim, false).ratio, 1);
}

// A door and two windows, edge to edge and centre to centre, an arc wall, recesses of kinds 4 to 7
// with labels and depth dimensions, and sill texts.
TEST_F(WallDimensionGenerator, GoldenParts) {
  const std::vector<TPoint> openings = {
      {100, 200, 2, 0, 210},
      {400, 520, 1, 90, 240, [](TWallDimSub& s) {
         // A sill level of 0 does not lie above the bottom of 90, so WallDimOpeningHeight measures
         // from the bottom: 240 - 90 = 150.
         s.SetSlotFlags(4, 1);
         s.SetSillLevel(0);
       }},
      {700, 820, 1, 90, 240},
  };
  const std::vector<TPoint> junctions = {{300, 330, 4}};
  TEntityRecord dim = Straight();
  dim.Typ = 1;
  dim.InnerType = dim.PartsType = dim.OuterType = 2;
  // Type 2 and a size of 10 put the rows at 30, 60 and 90, each 30 beyond the one before.
  dim.InnerDist = 3;
  dim.PartsDist = 3;
  dim.OuterDist = 3;
  dim.ExtExtend = 1;
  dim.BRHString = "BRH";
  Chain(PartsChainHead(dim), PartsChainTail(dim), openings);
  Chain(InnerChainHead(dim), InnerChainTail(dim), junctions);
  CheckGolden("straight", Dump(Run(dim)));
  // The same drawn: every part through the walk's callbacks, its segments in order.
  {
    DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsDrawn);
    // The recorder is emptied in place, so the context built from it stays valid and the list
    // holds the segments of this walk only.
    record = {};
    // The drawn target sends parts to the callbacks only while this flag is set; without it the
    // segment list would stay empty.
    ctx.drawingFlagD = 1;
    VectoriseWallDimension(ctx, dim, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
    std::ostringstream segments;
    for (const auto& s : record.segments) {
      segments << Number(s.from.x) << ' ' << Number(s.from.y) << ' ' << Number(s.to.x) << ' ' << Number(s.to.y)
               << '\n';
    }
    CheckGolden("straight_segments", segments.str());
    // Back to the exported target, since the later dumps in this test are read from the export
    // writer.
    DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsExported);
  }

  // Both bits raise e3 only when the parts row is the nearest. Typ is 1 here, so the rows stay at
  // 30, 60 and 90.
  dim.MidType = 1 | 2;
  dim.DelimType = 1;
  CheckGolden("centres", Dump(Run(dim)));

  TEntityRecord arc = ArcWall();
  arc.Typ = 1;
  arc.InnerType = arc.PartsType = arc.OuterType = 2;
  arc.InnerDist = arc.PartsDist = arc.OuterDist = 3;
  arc.ExtExtend = 1;
  arc.DelimType = 2;
  Chain(PartsChainHead(arc), PartsChainTail(arc), {{100, 200, 1, 90, 240}, {400, 450, 2, 0, 210}});
  // No junctions, but the chain's end record still gives the inner row its single segment.
  Chain(InnerChainHead(arc), InnerChainTail(arc), {});
  CheckGolden("arc", Dump(Run(arc)));

  TEntityRecord recesses = Straight();
  // Only the parts row is drawn, at 3 * 10 = 30, which leaves the recesses' own dimensions and
  // labels easy to tell apart in the golden list.
  recesses.Typ = 2;
  recesses.PartsType = 2;
  recesses.InnerType = recesses.OuterType = 0;
  recesses.PartsDist = 3;
  recesses.ExtExtend = 1;
  recesses.VertRecStr = "V";
  recesses.HorzRecStr = "H";
  recesses.VoidRecStr = "O";
  recesses.NormRecStr = "N";
  recesses.CeilRecStr = "C";
  recesses.LowRecStr = "L";
  recesses.HighRecStr = "R";
  recesses.FlorRecStr = "F";
  const auto recess = [](std::int16_t kind, std::int16_t bits, float depth) {
    // The values are captured by copy because the function is kept in the point and runs later, in
    // Chain, after this call has returned.
    return [=](TWallDimSub& s) {
      s.SetKind(kind);
      s.SetRecess(bits);
      s.SetDepth(depth);
      s.SetSlotFlags(4, 1);
    };
  };
  Chain(PartsChainHead(recesses), PartsChainTail(recesses),
        {{100, 140, 4, 0, 100, recess(4, 16 | 32, 10)},
         {300, 500, 5, 50, 80, recess(5, 2 | 64, -8)},
         {600, 640, 6, 0, 250, recess(6, 8, 30)},
         {800, 820, 7, 100, 250, recess(7, 4 | 128, 12)}});
  CheckGolden("recesses", Dump(Run(recesses)));
}

TEST_F(WallDimensionGenerator, OneSegmentForATailAloneAndACircleWithoutRows) {
  TEntityRecord dim = Straight();
  dim.Typ = 1;
  dim.InnerType = 2;
  dim.PartsType = dim.OuterType = 0;
  dim.InnerDist = 3;
  Chain(InnerChainHead(dim), InnerChainTail(dim), {});
  int texts = 0;
  for (const TEntityRecord& p : Run(dim)) texts += p.type == TEntityType::chars ? 1 : 0;
  EXPECT_EQ(texts, 1);

  // The last row is now off. The list below takes its copy of dim after this, so its two cases are
  // a record with a size but no rows and one without a size; each has to yield just one full
  // circle.
  dim.InnerType = 0;
  for (const TEntityRecord& marked : {dim, [&] {
         TEntityRecord noSize = Straight();
         noSize.Size = 0;
         noSize.TextRatio = 0;
         return noSize;
       }()}) {
    const std::vector<TEntityRecord> parts = Run(marked);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].type, TEntityType::arc);
    EXPECT_EQ(parts[0].color, marked.DelimColor);
    EXPECT_FLOAT_EQ(parts[0].Endang, TwoPi);
  }
}

// Target 3: the parts are added to the current layer inside the caller's undo step, which takes
// them away again.
TEST_F(WallDimensionGenerator, AddedPartsAreUndoneWithTheStep) {
  TEntityRecord dim = Straight();
  dim.Typ = 3;
  // Typ 3 has the outer row alone, 3 * 10 = 30 from the face. Its end comes from the inner chain,
  // which holds nothing but the end record.
  dim.OuterType = 2;
  dim.OuterDist = 3;
  Chain(InnerChainHead(dim), InnerChainTail(dim), {});
  DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsAddedWithoutTexts);
  // The layer is counted before and after, so the test does not depend on what the fixture has
  // already put there.
  const std::size_t before = d.Chain(d.layers[0]).size();
  BeginUndoStep();
  Run(dim);
  EndUndoStep(3279);
  const std::size_t added = d.Chain(d.layers[0]).size() - before;
  EXPECT_GE(added, 5u);  // base line, two arrows of two lines, two extension lines, the text
  Undo();
  EXPECT_EQ(d.Chain(d.layers[0]).size(), before);
}

}  // namespace
}  // namespace kv
