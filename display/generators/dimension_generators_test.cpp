// Dimensions through the export writer (each part an entity record of its own), through the
// drawing's callbacks, and exploded into the drawing. Every glyph of the font is 6 wide at a
// height of 10, so a blank is 6 wide too.
#include "display/generators/dimension_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/fake_ports.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "display/generators/basic_generators.h"
#include "display/generators/testing/fake_text_fonts.h"
#include "display/generators/testing/generator_record.h"
#include "display/generators/text_generators.h"
#include "display/ports/exchange.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/length_format.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

// Checks the dimension generator by running small dimension records through it and examining the
// parts that come out. A base record is adjusted per case, run with the export target as the
// fixture's default, and the recorded parts are then picked out by type and colour or searched for
// a line by its ends. Since the generator also writes its layout back into the record, several
// tests read the same record again after the run. Two tests change the target: one counts what
// reaches the drawing callbacks, the other walks the current layer and undoes the step. Expected
// coordinates follow from the base record's numbers, so changing one of those moves many
// expectations.
constexpr std::int16_t kLineColour = 1;
constexpr std::int16_t kTextColour = 4;
constexpr std::int16_t kMarkColour = 9;
constexpr float kDegree = 0.017453292f;

class TRecordedExport final : public testing::TPortFake<TExportWriterPort> {
 public:
  void ExportEntityRecord(const TEntityRecord& part) override { parts.push_back(part); }
  void ExportTextWithFace(const TEntityRecord& text, std::string_view face) override {
    // A text that arrives with a face is kept among the parts too, so counting texts works
    // whichever of the two calls brought them.
    parts.push_back(text);
    faces.emplace_back(face);
  }
  std::vector<TEntityRecord> parts;
  std::vector<std::string> faces;
};

struct TDimensionFonts : testing::TFakeFontSet {
  TDimensionFonts() : TFakeFontSet(6) { fonts.glyphs[{0, ' '}] = {8, 6, 0, 0}; }  // every character one stroke
};

// The first example: P1 (0, 0), P2 (100, 50) measured horizontally through (0, 80).
TEntityRecord Horizontal() {
  TEntityRecord d;
  d.type = TEntityType::disTxt;
  d.dmtype = 0;
  d.dmpt1 = {0, 0, 0};
  d.dmpt2 = {100, 50, 0};
  d.dmpt3 = {0, 80, 0};
  // With these gaps the extension lines begin 2 beyond the measuring points and end 3 beyond the
  // feet: from y 2 to 83 at P1, and from y 52 to 83 at P2.
  d.dmexo1 = d.dmexo2 = 2;
  d.dmexe = 3;
  // Half of this height, 5, returns in the expectations: a text centred on the line at y 80 starts
  // at y 75, and unequal tolerances sit 5 below and 5 above the measurement.
  d.dmtxtsz = 10;
  d.dmarrsz = 1;
  d.arratio = 3;
  d.dmaspt = 1;
  d.txtoff = 2;
  // The three colours must differ, as they are all that tells a barb from an extension line or a
  // text from the rest once the parts are plain records.
  d.color = kLineColour;
  d.txtclr = kTextColour;
  d.ticclr = kMarkColour;
  // Neither the line type nor the width is 1, so a part that takes the dimension's style can be
  // told from one given the plain style.
  d.linetype = 3;
  d.width = 2;
  d.dmtxtwt = 1;
  return d;
}

// The height is left out of the comparison, so expectations written with z 0 also match parts
// raised by the dimension's base; z is checked apart where it matters.
bool Near(const TVec3& p, const TVec3& q) { return std::fabs(p.x - q.x) < 1e-3f && std::fabs(p.y - q.y) < 1e-3f; }

// The order of the parts is kept, and callers rely on it: the measurement comes before its
// tolerances, and the first foot's mark before the second's.
std::vector<TEntityRecord> OfType(const std::vector<TEntityRecord>& parts, TEntityType type, std::int16_t colour) {
  std::vector<TEntityRecord> found;
  for (const TEntityRecord& p : parts) {
    if (p.type == type && p.color == colour) found.push_back(p);
  }
  return found;
}

// Either end may come first and the colour is not looked at. It tells only that such a line
// exists, so tests that must exclude extra lines count them as well.
bool HasLine(const std::vector<TEntityRecord>& parts, const TVec3& a, const TVec3& b) {
  for (const TEntityRecord& p : parts) {
    if (p.type == TEntityType::line &&
        ((Near(p.pt1, a) && Near(p.pt2, b)) || (Near(p.pt1, b) && Near(p.pt2, a)))) {
      return true;
    }
  }
  return false;
}

struct DimensionGenerators : ::testing::Test {
  testing::FreshContext fresh;
  TDimensionFonts fonts;
  TRecordedExport exported;
  testing::TGeneratorRecord record;
  // Made from the record, which therefore has to be declared, and so constructed, before it.
  TDisplayContext ctx = testing::RecordingContext(record);
  DimensionGenerators() {
    DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsExported);
    DrawingSettings().SetLengthUnitSystem(kUnitsDecimalInches);
  }
  // The exported parts.
  std::vector<TEntityRecord> Run(TEntityRecord& dimension) {
    exported.parts.clear();
    // Emptied in place rather than replaced, because the context was made from this very object.
    // Markers and segments therefore belong to the latest run only.
    record = {};
    VectoriseDimension(ctx, dimension, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
    // Returned as a copy, so a result stays valid when the next run clears the list.
    return exported.parts;
  }
  // The named parameter is an lvalue, so this calls the overload above and does not recurse. The
  // layout written back is lost with the temporary; pass a named record to read it.
  std::vector<TEntityRecord> Run(TEntityRecord&& dimension) { return Run(dimension); }
};

TEST_F(DimensionGenerators, FeetExtensionLinesBrokenLineAndWriteBack) {
  // An arbitrary value that no text part here would have, since the text lies at angle 0. Finding
  // it again after the run shows that the generator restored the setting.
  DrawingSettings().SetReal(kTextPartAngleAt, 0.25f);
  TEntityRecord d = Horizontal();
  d.base = 7;
  const std::vector<TEntityRecord> parts = Run(d);
  EXPECT_EQ(DrawingSettings().Real(kTextPartAngleAt), 0.25f);

  EXPECT_TRUE(HasLine(parts, {0, 2, 0}, {0, 83, 0}));      // from P1 past its foot (0, 80)
  EXPECT_TRUE(HasLine(parts, {100, 52, 0}, {100, 83, 0}));  // from P2 past its foot (100, 80)
  const std::vector<TEntityRecord> texts = OfType(parts, TEntityType::chars, kTextColour);
  ASSERT_EQ(texts.size(), 1u);
  const TEntityRecord& text = texts[0];
  const float w = 6.0f * text.txt.len;
  // The text centred on the line between the feet; the line broken a blank before and after it.
  EXPECT_THAT(text.start, VecNear(TVec3{50 - w / 2, 75, 7}, 1e-3f));
  EXPECT_EQ(text.ang, 0);
  EXPECT_EQ(text.txtsiz, 10);
  // For a text of four characters w would be 24, so the first half would stop at 50 - 12 - 6 = 32
  // and the second at 50 + 12 + 6 = 68.
  EXPECT_TRUE(HasLine(parts, {0, 80, 0}, {50 - w / 2 - 6, 80, 0}));
  EXPECT_TRUE(HasLine(parts, {100, 80, 0}, {50 + w / 2 + 6, 80, 0}));
  for (const TEntityRecord& p : parts) {
    if (p.type == TEntityType::line) {
      EXPECT_EQ(p.pt1.z, 7);
    }
  }

  EXPECT_EQ(d.dmdis, 100);
  EXPECT_EQ(d.dmpt3, (TVec3{0, 80, 0}));
  EXPECT_EQ(d.dmangl, 0);
  EXPECT_EQ(d.dmtang, 0);
  // The stored text position keeps z 0 although the text part was made at z 7: the base raises the
  // parts, not the layout in the record.
  EXPECT_THAT(d.dmtxtpt, VecNear(TVec3{50 - w / 2, 75, 0}, 1e-3f));

  // The parts take the dimension's style, or the current one plain when the settings say so.
  EXPECT_EQ(OfType(parts, TEntityType::line, kLineColour)[0].linetype, 3);
  DrawingSettings().SetByte(kDimensionPartsCurrentStyleAt, 1);
  // Copied out by value, because the list it is taken from ends with this statement. That it is
  // found by the dimension's colour shows that the switch changes the line type and width here,
  // not the colour.
  const TEntityRecord line = OfType(Run(Horizontal()), TEntityType::line, kLineColour)[0];
  EXPECT_EQ(line.linetype, 1);
  EXPECT_EQ(line.width, 1);
}

TEST_F(DimensionGenerators, TextAngles) {
  // Just over 91 degrees, whereas the first row lies at 91 exactly and is kept: the lower limit is
  // exclusive. The third row, at 271 degrees, is still turned, so the upper one is inclusive.
  const float turned = HalfPi + 1.001f * kDegree;
  const struct {
    float angle, normalised;
  } cases[] = {
      {HalfPi + kDegree, HalfPi + kDegree},   // kept
      {turned, turned + Pi},                  // turned
      {ThreeHalfPi + kDegree, ThreeHalfPi + kDegree + Pi},
      {-HalfPi, ThreeHalfPi + Pi},
      {TwoPi, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(NormaliseTextAngle(c.angle), c.normalised) << c.angle;
  // The exact angle is not worth pinning down at this size, where neighbouring floats lie far more
  // than a turn apart. Only the range is checked: less than a turn, plus the half turn that may be
  // added.
  const float huge = NormaliseTextAngle(1e30f);
  EXPECT_TRUE(huge >= 0 && huge < TwoPi + Pi) << huge;

  // 3.9 and 4.1 degrees straddle the limit of 4; the pair half a turn apart counts as parallel
  // because opposite directions do.
  EXPECT_TRUE(AnglesNearParallel(0.1f, 0.1f + 3.9f * kDegree));
  EXPECT_TRUE(AnglesNearParallel(0.1f, 0.1f + Pi));
  EXPECT_FALSE(AnglesNearParallel(0.1f, 0.1f + 4.1f * kDegree));
  EXPECT_TRUE(SideOfDimensionLine({5, 1, 0}, {9, 3, 0}, {0, 0, 0}, {10, 0, 0}));
  EXPECT_FALSE(SideOfDimensionLine({5, -1, 0}, {9, 3, 0}, {0, 0, 0}, {10, 0, 0}));
  // A point on the line itself is on neither side, so the answer is false.
  EXPECT_FALSE(SideOfDimensionLine({5, 0, 0}, {9, 3, 0}, {0, 0, 0}, {10, 0, 0}));

  // Aligned with P1 right of P2: the line runs from P1's foot to P2's, leftwards, and the text
  // is turned to read from the left.
  TEntityRecord aligned = Horizontal();
  aligned.dmtype = 2;
  aligned.dmpt1 = {100, 0, 0};
  aligned.dmpt2 = {0, 0, 0};
  aligned.dmpt3 = {0, 10, 0};
  const std::vector<TEntityRecord> texts = OfType(Run(aligned), TEntityType::chars, kTextColour);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_FLOAT_EQ(aligned.dmangl, Pi);
  // The line's angle of 180 degrees lies between 91 and 271, so the text gains half a turn and
  // ends at 360. It is not reduced to 0 afterwards, and the record receives the same unreduced
  // value.
  EXPECT_FLOAT_EQ(texts[0].ang, Pi + Pi);
  EXPECT_FLOAT_EQ(aligned.dmtang, Pi + Pi);
}

TEST_F(DimensionGenerators, EndMarks) {
  const struct {
    const char* what;
    std::int16_t kind;
    bool noFirst, noSecond;
    // Counts over both feet: an arrow is two barbs, a tick one line and a dot one circle, so
    // leaving out the first arrow takes the lines from 4 to 2.
    std::size_t lines, circles;
  } cases[] = {
      {"arrows", 0, false, false, 4, 0},        {"ticks", 1, false, false, 2, 0},
      {"dots", 2, false, false, 0, 2},          {"kind 3 draws none", 3, false, false, 0, 0},
      {"no first mark", 0, true, false, 2, 0},  {"no marks", 0, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    TEntityRecord d = Horizontal();
    d.dmtic = c.kind;
    d.nolftmk = c.noFirst;
    d.nortmk = c.noSecond;
    // Differs from the dimension's own width of 2, so the tick's width can only have come from
    // here.
    d.ticwgt = 3;
    const std::vector<TEntityRecord> parts = Run(d);
    const std::vector<TEntityRecord> lines = OfType(parts, TEntityType::line, kMarkColour);
    const std::vector<TEntityRecord> circles = OfType(parts, TEntityType::circle, kMarkColour);
    EXPECT_EQ(lines.size(), c.lines) << c.what;
    EXPECT_EQ(circles.size(), c.circles) << c.what;
    switch (c.kind) {
      case 0:  // barbs three mark sizes back along the line, one to each side
        if (!c.noFirst) {
          // The mark size is 5 here: the barb's far end lies 3 * 5 = 15 along the line from the
          // foot and 5 to the side. The second arrow points the other way, hence 100 - 15 = 85.
          EXPECT_TRUE(HasLine(parts, {15, 85, 0}, {0, 80, 0})) << c.what;
        }
        if (!c.noSecond) {
          EXPECT_TRUE(HasLine(parts, {85, 75, 0}, {100, 80, 0})) << c.what;
        }
        break;
      case 1:  // 45 degrees through the feet, as wide as asked
        EXPECT_TRUE(HasLine(parts, {5, 85, 0}, {-5, 75, 0}));
        EXPECT_TRUE(HasLine(parts, {105, 85, 0}, {95, 75, 0}));
        EXPECT_EQ(lines[0].width, 3);
        break;
      case 2:
        EXPECT_THAT(circles[0].Center, VecNear(TVec3{0, 80, 0}, 1e-4f));
        EXPECT_EQ(circles[0].Radius, 5);
        EXPECT_THAT(circles[1].Center, VecNear(TVec3{100, 80, 0}, 1e-4f));
        break;
      default: break;
    }
  }
}

TEST_F(DimensionGenerators, Tolerances) {
  TEntityRecord equal = Horizontal();
  equal.dmtol = true;
  equal.dmtolp = equal.dmtolm = 16;
  std::vector<TEntityRecord> texts = OfType(Run(equal), TEntityType::chars, kTextColour);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].txt.ch[0], kPlusMinusCharacter);
  EXPECT_EQ(texts[1].start.y, texts[0].start.y);
  // The tolerance follows the measurement's last character after a gap of 3, half the width of a
  // blank.
  EXPECT_FLOAT_EQ(texts[1].start.x, texts[0].start.x + 6.0f * texts[0].txt.len + 3);

  TEntityRecord different = equal;
  different.dmtolp = 32;
  texts = OfType(Run(different), TEntityType::chars, kTextColour);
  // Equal tolerances share one text behind the plus-minus character; unequal ones take a text
  // each, the lower before the upper.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].txt.ch[0], '-');
  EXPECT_EQ(texts[2].txt.ch[0], '+');
  EXPECT_FLOAT_EQ(texts[1].start.y, texts[0].start.y - 5);  // half a text height below and above
  EXPECT_FLOAT_EQ(texts[2].start.y, texts[0].start.y + 5);

  // A tolerance of 0 or less is the drawing's zero with its unit.
  const struct {
    TLengthUnitSystem system;
    bool fixed;
    std::int16_t places;
    bool noUnits;
    std::string minus;
  } zeros[] = {
      {kUnitsDecimalInches, false, 0, false, "-.0\""},
      {kUnitsDecimalInches, true, 2, false, "-.00\""},
      {kUnitsDecimalInches, true, 0, false, "-0\""},
      {kUnitsDecimalInches, true, 7, false, "-.000\""},
      {kUnitsDecimalInches, false, 0, true, "-.0"},
      {kUnitsFeetInchFraction, false, 0, false, "-0\""},
      {kUnitsMetresRaised, false, 0, false, "-.0"},
      {kUnitsCentimetres, false, 0, false, "-.0 " + MessageText(Msg(92))},
  };
  // Every row sets all four settings, so none carries over from the row before. Seven fixed places
  // still give three zeros, and fixed with no places drops the point, while the decimal rows
  // without fixed places show one zero.
  for (const auto& z : zeros) {
    DrawingSettings().SetLengthUnitSystem(z.system);
    DrawingSettings().SetByte(unit_settings_at::kFixedDecimals, z.fixed ? 1 : 0);
    DrawingSettings().SetShort(unit_settings_at::kDecimals, z.places);
    DrawingSettings().SetByte(unit_settings_at::kUnitSymbolsOff, z.noUnits ? 1 : 0);
    TEntityRecord d = different;
    // Only the lower tolerance is zero; the upper stays 32, so the two still differ and the lower
    // one remains the second of three texts.
    d.dmtolm = 0;
    texts = OfType(Run(d), TEntityType::chars, kTextColour);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].txt.Str(), z.minus) << z.system << " " << z.places;
  }
}

TEST_F(DimensionGenerators, ShortStrokesInPlaceOfExtensionLines) {
  for (const bool noFirst : {false, true}) {
    TEntityRecord d = Horizontal();
    d.dinstd = true;
    d.dmse1 = noFirst;
    const std::vector<TEntityRecord> parts = Run(d);
    EXPECT_FALSE(HasLine(parts, {0, 2, 0}, {0, 83, 0}));
    EXPECT_FALSE(HasLine(parts, {100, 52, 0}, {100, 83, 0}));
    // Each stroke reaches 3, the extension's overshoot, to either side of the foot at y 80: to 83
    // and to 77. Suppressing the first extension line takes away its strokes as well.
    EXPECT_EQ(HasLine(parts, {0, 83, 0}, {0, 80, 0}) && HasLine(parts, {0, 77, 0}, {0, 80, 0}), !noFirst);
    EXPECT_TRUE(HasLine(parts, {100, 83, 0}, {100, 80, 0}) && HasLine(parts, {100, 77, 0}, {100, 80, 0}));
  }
}

TEST_F(DimensionGenerators, TheLineWhenTheTextDoesNotFit) {
  const struct {
    const char* what;
    bool noFirst, noSecond, manual;
    std::vector<std::pair<TVec3, TVec3>> lines;  // of the dimension line at y = 30
  } cases[] = {
      {"both marks", false, false, false, {{{0, 30, 0}, {20, 30, 0}}}},
      {"no first mark", true, false, false, {{{20, 30, 0}, {10, 30, 0}}}},
      {"no second mark", false, true, false, {{{0, 30, 0}, {10, 30, 0}}}},
      {"no marks", true, true, false, {}},
      {"manual text", true, true, true, {{{0, 30, 0}, {20, 30, 0}}}},
  };
  for (const auto& c : cases) {
    TEntityRecord d = Horizontal();
    // The feet are now (0, 30) and (20, 30), only 20 apart, and the middle is at 10. With one mark
    // left out, only the half on the side of the remaining mark is drawn.
    d.dmpt2 = {20, 0, 0};
    d.dmpt3 = {0, 30, 0};
    d.nolftmk = c.noFirst;
    d.nortmk = c.noSecond;
    d.dmman = c.manual;
    d.dmtxtpt = {-50, -50, 0};
    d.dmtang = 0.5f;
    std::size_t onLine = 0;
    const std::vector<TEntityRecord> parts = Run(d);
    for (const TEntityRecord& p : OfType(parts, TEntityType::line, kLineColour)) {
      // Both ends must lie at y 30, which leaves out the extension lines: they have the same
      // colour but only cross that height.
      onLine += p.pt1.y == 30 && p.pt2.y == 30;
    }
    // The count comes with the search below because the search alone would not notice a stray
    // extra stretch.
    EXPECT_EQ(onLine, c.lines.size()) << c.what;
    for (const auto& [a, b] : c.lines) EXPECT_TRUE(HasLine(parts, a, b)) << c.what;
    if (c.manual) {
      EXPECT_EQ(d.dmtxtpt, (TVec3{-50, -50, 0}));
      EXPECT_EQ(d.dmtang, 0.5f);
    }
  }
}

// A text placed by hand is drawn where it was put and at its angle, whether texts stand above the
// line or break it; the dimension line is drawn whole beneath or beside it.
TEST_F(DimensionGenerators, AManualTextStaysWhereItWasPut) {
  for (const bool above : {false, true}) {
    SCOPED_TRACE(above);
    TEntityRecord d = Horizontal();
    d.dmtad = above;
    d.dmman = true;
    d.dmtxtpt = {-50, -50, 0};
    d.dmtang = 0.5f;
    const std::vector<TEntityRecord> parts = Run(d);
    const std::vector<TEntityRecord> texts = OfType(parts, TEntityType::chars, kTextColour);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(texts[0].start, VecNear(TVec3{-50, -50, 0}, 1e-4f));
    EXPECT_FLOAT_EQ(texts[0].ang, 0.5f);
    // An automatic text would have broken this line around its middle; one placed by hand leaves
    // it in a single piece from foot to foot.
    EXPECT_TRUE(HasLine(parts, {0, 80, 0}, {100, 80, 0}));
    EXPECT_EQ(d.dmtxtpt, (TVec3{-50, -50, 0}));
    EXPECT_EQ(d.dmtang, 0.5f);
  }
}

TEST_F(DimensionGenerators, Leaders) {
  TEntityRecord d = Horizontal();
  d.dmldr = true;
  d.dmlpts = 3;
  d.dmldrpt[0] = {200, 200, 0};
  d.dmldrpt[1] = {250, 250, 0};
  d.dmldrpt[2] = {300, 250, 0};
  // The dimension itself ends near x 100 and the leader starts at 200, so a limit of 190 separates
  // their lines without looking at colours.
  const auto leaderLines = [](const std::vector<TEntityRecord>& parts) {
    std::size_t n = 0;
    for (const TEntityRecord& p : parts) n += p.type == TEntityType::line && p.pt1.x >= 190 && p.pt2.x >= 190;
    return n;
  };
  // Two segments, a shoulder of half an arrow to the right, an arrow at the first point.
  std::vector<TEntityRecord> parts = Run(d);
  // Two segments, one shoulder and two barbs. The shoulder runs 15 on from x 300, and the text
  // starts a blank later, at 315 + 6 = 321.
  EXPECT_EQ(leaderLines(parts), 5u);
  EXPECT_TRUE(HasLine(parts, {300, 250, 0}, {315, 250, 0}));
  const float a = Pi / 4;
  EXPECT_TRUE(HasLine(parts, {200 + 15 * std::cos(a) - 5 * std::sin(a), 200 + 15 * std::sin(a) + 5 * std::cos(a), 0},
                      {200, 200, 0}));
  EXPECT_THAT(d.dmtxtpt, VecNear(TVec3{321, 250, 0}, 1e-3f));
  EXPECT_EQ(d.dmtang, 0);

  // A horizontal text needs no shoulder on a level end.
  d.dmtoh = true;
  EXPECT_EQ(leaderLines(Run(d)), 4u);
  EXPECT_THAT(d.dmtxtpt, VecNear(TVec3{306, 250, 0}, 1e-3f));

  // Fewer than two points: no leader, shoulder or arrow; the text stays where it was.
  d.dmlpts = 1;
  d.dmtxtpt = {400, 400, 0};
  EXPECT_EQ(leaderLines(Run(d)), 0u);
  EXPECT_EQ(d.dmtxtpt, (TVec3{400, 400, 0}));

  // More points than the record holds are the record's nine.
  for (int i = 0; i < kMaxLeaderPoints; ++i) d.dmldrpt[i] = {200.0f + 10 * i, 200.0f + 10 * (i % 2), 0};
  d.dmlpts = 40;
  d.dmtoh = false;
  // Eight segments between nine points, one shoulder and two barbs make 11, although the record
  // asks for 40 points.
  EXPECT_EQ(leaderLines(Run(d)), kMaxLeaderPoints - 1 + 1 + 2u);

  // A stored angle far beyond a turn ends like any other.
  d.dmtype = 3;
  d.dmang = 1e30f;
  Run(d);
  EXPECT_TRUE(std::isfinite(d.dmtang));
}

TEST_F(DimensionGenerators, DrawnThroughTheCallbacksWhileDimensionsAreShown) {
  DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsDrawn);
  // Drawn parts are records of their own that need their generators to become segments, so lines
  // and texts are registered first.
  RegisterBasicGenerators();
  RegisterTextGenerators();
  ctx.drawingFlagG = 1;
  TEntityRecord d = Horizontal();
  // With the first extension line suppressed its measuring point gets no marker either, which
  // leaves one.
  d.dmse1 = true;
  ctx.drawingFlagD = 1;
  Run(d);
  ASSERT_EQ(record.markers.size(), 1u);  // the second measuring point
  EXPECT_THAT(record.markers[0].point, VecNear(TVec3{100, 50, 0}, 1e-6f));
  std::size_t marks = 0, texts = 0;
  for (const auto& s : record.segments) {
    marks += s.attributes.color == kMarkColour;
    // Only the presence of text strokes is asked for below, as their number depends on how the
    // length is written; the four mark segments are two barbs at each foot.
    texts += s.attributes.color == kTextColour;
  }
  EXPECT_EQ(marks, 4u);
  EXPECT_GT(texts, 0u);
  EXPECT_TRUE(exported.parts.empty());

  ctx.drawingFlagD = 0;
  // An impossible length, so that a fresh measurement shows. With only the drawing flag off it
  // becomes 100 again; without drawContents it stays at -1, since the run stops after the markers.
  d.dmdis = -1;
  Run(d);
  EXPECT_TRUE(record.segments.empty());
  EXPECT_EQ(d.dmdis, 100);  // still measured

  ctx.drawContents = 0;
  ctx.drawingFlagD = 1;
  d.dmdis = -1;
  Run(d);
  EXPECT_TRUE(record.segments.empty());
  EXPECT_EQ(record.markers.size(), 1u);
  EXPECT_EQ(d.dmdis, -1);
}

TEST(DimensionExplode, PartsJoinTheCurrentLayerInTheCallersUndoStep) {
  for (const std::int16_t target : {kDimensionPartsAdded, kDimensionPartsAddedWithoutTexts}) {
    testing::TUndoFixture u;
    TDimensionFonts fonts;
    DrawingSettings().SetShort(kDimensionTargetAt, target);
    testing::TGeneratorRecord record;
    TDisplayContext ctx = testing::RecordingContext(record);
    TEntityRecord d = Horizontal();
    BeginUndoStep();
    // The undo step is opened and closed by the caller, and the parts are journalled within it.
    // The callbacks may be null, since the layer's records are what this test reads.
    VectoriseDimension(ctx, d, 1, nullptr, nullptr, IdentityMatrix);
    EndUndoStep(Msg(3279));
    std::size_t lines = 0, texts = 0;
    TEntityRecord e;
    // Follows the layer's chain from its first entity by each record's next address, and ends when
    // a read fails.
    for (TEntityAddress at = u.Layer(u.layers[0]).first; ReadEntity(e, at); at = e.next) {
      lines += e.type == TEntityType::line;
      texts += e.type == TEntityType::chars;
    }
    // Two extension lines, two halves of the line, two arrows of two barbs.
    EXPECT_EQ(lines, 8u) << target;
    EXPECT_EQ(texts, target == kDimensionPartsAdded ? 1u : 0u) << target;
    // The layer holds nothing besides these lines and texts, so no part of another type was added.
    EXPECT_EQ(u.Layer(u.layers[0]).cnt, static_cast<std::int32_t>(lines + texts));
    // One undo must empty the layer, which shows that all the parts were journalled in the single
    // step opened above.
    Undo();
    EXPECT_EQ(u.Layer(u.layers[0]).cnt, 0) << target;
  }
}

}  // namespace
}  // namespace kv
