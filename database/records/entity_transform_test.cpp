/*
 * Checks that moving, turning, scaling and matrix transforms change entity records, and the child
 * records hanging on them, as worked out by hand. Childless records run through a table: each case
 * copies a starting record, applies one operation, and compares text descriptions of the result
 * and the expected record with a rounding tolerance. Entities with outlines, wall items, holes,
 * attributes or hatching are first added to a drawing, then read back from its store after the
 * operation. Fakes stand in for fonts, building heights and hatch headers, so text widths are
 * predictable and service calls can be inspected.
 */
#include "database/records/entity_transform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/entity_describe.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::DescribeEntity;
using testing::ReadPath;
using testing::TDrawingFixture;
using testing::TPathChain;

// Index of the drawing flag that MirroredTextsReadableWhenAsked switches on.
constexpr int kReadableMirroredTexts = 79;

// The numbers of a description line.
std::vector<double> Numbers(const std::string& line) {
  std::vector<double> numbers;
  // Starts after the first '='. Without one, find gives npos, and npos + 1 wraps to 0, so the
  // whole line is scanned.
  const char* p = line.c_str() + line.find('=') + 1;
  while (*p) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod leaves end at p when nothing parses. Skipping one character then steps over
    // separators and words and guarantees that the loop advances: "a=1, 2" yields 1 and 2.
    if (end != p) {
      numbers.push_back(v);
      p = end;
    } else {
      ++p;
    }
  }
  return numbers;
}

// The lines of the two descriptions that differ by more than rounding: empty when the records
// agree.
std::string Differences(const TEntityRecord& actual, const TEntityRecord& expected) {
  std::istringstream a(DescribeEntity(actual)), e(DescribeEntity(expected));
  std::string la, le, differences;
  while (std::getline(a, la) && std::getline(e, le)) {
    if (la == le) continue;
    const std::vector<double> na = Numbers(la), ne = Numbers(le);
    // Rounding is forgiven only if the labels before '=' match and both lines hold the same,
    // non-zero count of numbers. Lines without numbers must be identical.
    bool close = la.substr(0, la.find('=')) == le.substr(0, le.find('=')) && na.size() == ne.size() && !na.empty();
    for (std::size_t i = 0; close && i < na.size(); ++i) {
      // The tolerance is relative above 1 and absolute below it: an expected 100 accepts an error
      // of 0.02, an expected 0 accepts 0.0002.
      close = std::fabs(na[i] - ne[i]) <= 2e-4 * std::max(1.0, std::fabs(ne[i]));
    }
    if (!close) differences += "  got " + la + "\n  not " + le + "\n";
  }
  return differences;
}

// Starts from the defaults of InitEntityRecord, so a case spells out only the fields it cares
// about.
TEntityRecord New(TEntityType type) {
  TEntityRecord r;
  InitEntityRecord(r, type);
  return r;
}

// Takes the record by value, so the one passed in stays unchanged. Cases use this to write the
// expected record as the starting record plus its differences.
TEntityRecord With(TEntityRecord r, const std::function<void(TEntityRecord&)>& change) {
  change(r);
  return r;
}

TMat4 MirrorX() { return MakeScale(-1, 1, 1); }  // about the y axis
TMat4 MirrorY() { return MakeScale(1, -1, 1); }  // about the x axis

// The operation factories capture their arguments by value, because the returned lambdas run
// later, from the case table.
auto Move(TVec3 d) {
  return [d](TEntityRecord& r) { return MoveEntity(r, d); };
}
// Sets nothing but centre and angle, in radians. The turning cases therefore also require
// RotateEntity to work from these two alone.
auto Rotate(TVec3 centre, float angle) {
  return [centre, angle](TEntityRecord& r) {
    TEntityRotation rotation;
    rotation.centre = centre;
    rotation.angle = angle;
    return RotateEntity(r, rotation);
  };
}
auto Scale(TVec3 base, TVec3 factors) {
  return [base, factors](TEntityRecord& r) { return ScaleEntity(r, base, factors); };
}
// With both flags false the record is changed in memory, neither written back nor followed by its
// attributes.
auto Transform(TMat4 m) {
  return [m](TEntityRecord& r) { return TransformEntity(r, m, false, false); };
}
// Takes the second route to the same result: the matrix is first split into a descriptor, which is
// then applied.
auto Descriptor(TMat4 m) {
  return [m](TEntityRecord& r) {
    TTransformDescriptor d;
    MakeTransformDescriptor(d, m, false, false);
    return ApplyTransformDescriptor(r, d);
  };
}

// One table row. The name is printed on failure, and the operation's return value is checked as
// well as the record.
struct TCase {
  const char* name;
  TEntityRecord before;
  std::function<bool(TEntityRecord&)> operation;
  TEntityRecord expected;
};

// Records without children, by type and operation. Texts are measured in a font whose glyphs are
// as wide as its cell is high: "ABCD" 5 high is 20 long.
class RecordTransforms : public ::testing::Test {
 protected:
  // Name "f" and number 1 must match what Text puts in font and fontNum. A glyph 10 wide in a cell
  // 10 high is 5 wide at size 5, hence 20 for four letters.
  RecordTransforms() {
    fonts.fonts["f"] = 1;
    fonts.widths[1] = 10;
    fonts.cellHeight = 10;
  }
  static TEntityRecord Text(float x, float y, float angle) {
    return With(New(TEntityType::chars), [&](TEntityRecord& t) {
      t.start = {x, y, 0};
      t.ang = angle;
      t.txtsiz = 5;
      t.txt = "ABCD";
      t.font = "f";
      t.fontNum = 1;
    });
  }
  static void Run(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) {
      // Works on a copy, since the table is const. EXPECT rather than ASSERT lets the remaining
      // cases run after a failure.
      TEntityRecord r = c.before;
      EXPECT_TRUE(c.operation(r)) << c.name;
      EXPECT_EQ(Differences(r, c.expected), "") << c.name;
    }
  }
  TDrawingFixture d{1};
  testing::FakeVectorFonts fonts;
};

TEST_F(RecordTransforms, ByTypeAndOperation) {
  const TEntityRecord line = With(New(TEntityType::line), [](TEntityRecord& r) {
    r.pt1 = {0, 0, 0};
    r.pt2 = {1, 1, 4};
  });
  const TEntityRecord circle = With(New(TEntityType::circle), [](TEntityRecord& r) {
    r.Center = {1, 2, 0};
    r.Radius = 3;
    r.base = 1;
    r.hite = 2;
  });
  // The angles stay as InitEntityRecord sets them. The expected result shows that they span a full
  // turn.
  const TEntityRecord fullArc = With(New(TEntityType::arc), [](TEntityRecord& r) {
    r.Center = {1, 2, 0};
    r.Radius = 3;
  });
  // Startang keeps its default, so the arc runs from 0 to a quarter turn and its ends can be told
  // apart after mirroring.
  const TEntityRecord quarterArc = With(New(TEntityType::arc), [](TEntityRecord& r) {
    r.Center = {10, 0, 0};
    r.Radius = 5;
    r.Endang = HalfPi;
  });
  const TEntityRecord ellipse = With(New(TEntityType::ellipse), [](TEntityRecord& r) {
    r.cent = {10, 0, 0};
    r.rads = {5, 2, 0};
    r.ang1 = 0.5f;
    r.ang2 = 2;
  });
  // The control points are (0,0), (1,1), (2,4) and (3,9), uneven enough to show a swapped axis or
  // a wrong sign.
  const TEntityRecord bezier = With(New(TEntityType::bezier), [](TEntityRecord& r) {
    r.num = 4;
    for (int i = 0; i < 4; ++i) r.control[i] = {float(i), float(i * i), 0};
    r.base = 10;
    r.hite = 20;
  });
  const TEntityRecord dimension = With(New(TEntityType::disTxt), [](TEntityRecord& r) {
    r.dmtype = 0;
    r.dmpt2 = {10, 0, 0};
    r.dmpt3 = {0, 5, 0};
    r.dmtxtpt = {5, 5, 0};
    r.dmtad = true;
    r.dmtxtsz = 10;
    r.dmexo1 = 1;
    r.dmexo2 = 2;
    r.dmexe = 3;
    r.dmdli = 4;
    r.dmovr = 5;
    r.txtoff = 6;
  });
  const TEntityRecord polygon = With(New(TEntityType::polygon), [](TEntityRecord& r) {
    r.npnts = 3;
    r.poly[1] = {4, 0, 0};
    r.poly[2] = {0, 4, 0};
    r.thick = {0, 0, 10};
  });
  const TEntityRecord insert = With(New(TEntityType::symbol), [](TEntityRecord& r) { r.modmat = MakeScale(2, 2, 2); });
  // The four cases with this record expect success together with no change, so a refusal would
  // fail them too.
  const TEntityRecord wallDimension = New(TEntityType::wallDim);
  TMat4 similarity = MakeScale(2, 2, 2);  // scaled, turned a quarter, moved
  // Each call adds its step after those already in the matrix, so the order matters: (1, 2) scales
  // to (2, 4), turns to (-4, 2) and moves to (6, 2).
  RotateMatrix(similarity, 2, HalfPi);
  TranslateMatrix(similarity, 10, 0, 5);

  // Expected texts cover the mirror image of the original box. "ABCD" at (10, 5) spans x 10 to 30
  // and y 5 to 10; mirrored in y it spans y -5 to -10, which a text starting at (30, -5) and
  // turned by Pi fills. Mirrored in x it spans -30 to -10, so it starts at (-30, 5) unturned.
  Run({
      {"line moved", line, Move({1, 2, 3}), With(line, [](TEntityRecord& r) {
         r.pt1 = {1, 2, 3};
         r.pt2 = {2, 3, 7};
       })},
      {"line through a matrix: its heights along z", line, Transform(MakeTranslation(1, 2, 3)),
       With(line, [](TEntityRecord& r) {
         r.pt1 = {1, 2, 3};
         r.pt2 = {2, 3, 7};
       })},
      {"circle moved", circle, Move({1, 1, 1}), With(circle, [](TEntityRecord& r) {
         // The centre keeps z = 0. The z shift goes to the two heights instead: 1 + 1 = 2 and 2 +
         // 1 = 3.
         r.Center = {2, 3, 0};
         r.base = 2;
         r.hite = 3;
       })},
      {"circle scaled by the plan, not by z", circle, Transform(MakeScale(2, 2, 3)), With(circle, [](TEntityRecord& r) {
         // The radius takes the plan factor, 3 * 2 = 6, while the heights take the z factor: 1 * 3
         // = 3 and 2 * 3 = 6.
         r.Center = {2, 4, 0};
         r.Radius = 6;
         r.base = 3;
         r.hite = 6;
       })},
      {"full arc through a matrix stays whole", fullArc, Transform(similarity), With(fullArc, [](TEntityRecord& r) {
         // The centre (1, 2) lands on (6, 2). Both angles gain the quarter turn, keeping the end a
         // whole turn past the start; reducing them separately would collapse the circle to
         // nothing. The heights become 0 * 2 + 5 = 5.
         r.Center = {6, 2, 0};
         r.Radius = 6;
         r.Startang = HalfPi;
         r.Endang = HalfPi + TwoPi;
         r.base = r.hite = 5;
       })},
      {"arc mirrored keeps its points, start and end swapped", quarterArc, Transform(MirrorX()),
       With(quarterArc, [](TEntityRecord& r) {
         // Mirroring in x maps an angle a to Pi - a, which reverses the direction. Swapping the
         // ends restores it: 0 to HalfPi becomes HalfPi to Pi.
         r.Center = {-10, 0, 0};
         r.Startang = HalfPi;
         r.Endang = Pi;
       })},
      {"arc turned past a full turn", With(quarterArc, [](TEntityRecord& r) { r.Startang = ThreeHalfPi; }),
       Rotate({10, 0, 0}, HalfPi), With(quarterArc, [](TEntityRecord& r) {
         // The start reaches 3/4 + 1/4 of a turn and wraps to 0, while the end goes from HalfPi to
         // Pi.
         r.Startang = 0;
         r.Endang = Pi;
       })},
      {"arc turned below zero", quarterArc, Rotate({10, 0, 0}, -HalfPi), With(quarterArc, [](TEntityRecord& r) {
         // Negative angles are not wrapped: 0 to HalfPi becomes -HalfPi to 0.
         r.Startang = -HalfPi;
         r.Endang = 0;
       })},
      {"ellipse mirrored", ellipse, Transform(MirrorX()), With(ellipse, [](TEntityRecord& r) {
         // A half turn of the axes plus negated angles equals the mirror in x. An angle t becomes
         // TwoPi - t, and the ends swap, so 0.5 to 2 becomes TwoPi - 2 to TwoPi - 0.5.
         r.cent = {-10, 0, 0};
         r.ang3 = Pi;
         r.ang1 = TwoPi - 2;
         r.ang2 = TwoPi - 0.5f;
       })},
      {"ellipse turned by a matrix", ellipse, Transform(MakeRotation(2, HalfPi)), With(ellipse, [](TEntityRecord& r) {
         // ang1 and ang2 are measured from the ellipse's own axis, so a turn shows up in ang3
         // alone.
         r.cent = {0, 10, 0};
         r.ang3 = HalfPi;
       })},
      {"text turned", Text(10, 0, 0), Rotate({0, 0, 0}, HalfPi), Text(0, 10, HalfPi)},
      {"text through a matrix", Text(10, 0, 0), Transform(MakeRotation(2, HalfPi)), Text(0, 10, HalfPi)},
      {"text mirrored upside down", Text(10, 5, 0), Transform(MirrorY()), Text(30, -5, Pi)},
      {"text mirrored across", Text(10, 5, 0), Transform(MirrorX()), Text(-30, 5, 0)},
      {"Bezier curve scaled in z once", bezier, Scale({0, 0, 0}, {1, 1, 2}), With(bezier, [](TEntityRecord& r) {
         // Applying the factor a second time would give 40 and 80.
         r.base = 20;
         r.hite = 40;
       })},
      {"Bezier curve not through a matrix", bezier, Transform(MakeTranslation(5, 0, 0)), bezier},
      {"Bezier curve through a descriptor", bezier, Descriptor(similarity), With(bezier, [](TEntityRecord& r) {
         // Scaling, turning and moving take (i, i*i) to (2i, 2i*i), then (-2i*i, 2i), then (10 -
         // 2i*i, 2i). The heights become 10 * 2 + 5 and 20 * 2 + 5. TransformEntity, in the case
         // before, reports success but leaves the curve alone, so the two routes are not
         // interchangeable for this type.
         for (int i = 0; i < 4; ++i) r.control[i] = {10 - 2 * float(i * i), 2 * float(i), 0};
         r.base = 25;
         r.hite = 45;
       })},
      {"dimension turned becomes aligned", dimension, Rotate({0, 0, 0}, HalfPi),
       With(dimension, [](TEntityRecord& r) {
         // A turned dimension also changes its type and records the angle. dmpt1 lies on the
         // centre and stays put, while (10, 0) goes to (0, 10) and (0, 5) to (-5, 0).
         r.dmtype = 3;
         r.dmang = HalfPi;
         r.dmtang = HalfPi;
         r.dmpt2 = {0, 10, 0};
         r.dmpt3 = {-5, 0, 0};
         r.dmtxtpt = {-5, 5, 0};
         r.dmman = true;
       })},
      {"dimension scaled", dimension, Scale({0, 0, 0}, {2, 4, 1}), With(dimension, [](TEntityRecord& r) {
         // Points take the factor of their own axis. The sizes have no axis and take the mean of
         // the x and y factors, (2 + 4) / 2 = 3, so the text size goes from 10 to 30.
         r.dmpt2 = {20, 0, 0};
         r.dmpt3 = {0, 20, 0};
         r.dmtxtpt = {10, 20, 0};
         for (float* v : {&r.dmtxtsz, &r.dmexo1, &r.dmexo2, &r.dmexe, &r.dmdli, &r.dmovr, &r.txtoff}) *v *= 3;
       })},
      {"polygon moved with its extrusion", polygon, Move({1, 2, 3}), With(polygon, [](TEntityRecord& r) {
         // thick is a point, not a vector: it moves along with the vertices, which keeps its
         // offset from poly[0] at (0, 0, 10).
         r.poly[0] = {1, 2, 3};
         r.poly[1] = {5, 2, 3};
         r.poly[2] = {1, 6, 3};
         r.thick = {1, 2, 13};
       })},
      {"insert carried by its matrix", insert, Transform(MakeTranslation(1, 2, 3)),
       With(insert, [](TEntityRecord& r) { TranslateMatrix(r.modmat, 1, 2, 3); })},
      {"wall dimension not moved", wallDimension, Move({1, 2, 3}), wallDimension},
      {"wall dimension not turned", wallDimension, Rotate({1, 2, 3}, 1), wallDimension},
      {"wall dimension not scaled", wallDimension, Scale({1, 2, 3}, {2, 2, 2}), wallDimension},
      {"wall dimension not transformed", wallDimension, Transform(MirrorX()), wallDimension},
  });
}

// Mirrored texts that would run leftwards read from left to right when the setting asks for it:
// they start at the image of their start, below the baseline by their height.
TEST_F(RecordTransforms, MirroredTextsReadableWhenAsked) {
  DrawingSettings().SetFlag(kReadableMirroredTexts, true);
  // cos(Pi / 3) is 0.5, so the text drops 5 * 0.5 = 2.5 below the mirrored start at y = -5, to
  // -7.5.
  TEntityRecord slanted = Text(10, 5, 0);
  slanted.slant = Pi / 3;  // the drop is the height times cos(slant)
  // In the first case the start (10, 5) maps to (10, -5) and drops by the height 5 to y = -10,
  // keeping angle 0 instead of Pi. The upright text fills x -5 to 0 and its image 0 to 5; read
  // upwards, that box starts at x = 5.
  Run({
      {"text mirrored upside down, turned", Text(10, 5, 0), Transform(MirrorY()), Text(10, -10, 0)},
      {"slanted", slanted, Transform(MirrorY()), With(Text(10, -7.5f, 0), [](TEntityRecord& t) { t.slant = Pi / 3; })},
      {"text mirrored across, already readable", Text(10, 5, 0), Transform(MirrorX()), Text(-30, 5, 0)},
      {"upright text mirrored across, turned", Text(0, 10, HalfPi), Transform(MirrorX()), Text(5, 10, HalfPi)},
  });
}

// The heights of planar types pass through the building parts' service.
TEST_F(RecordTransforms, HeightsGoThroughTheirService) {
  testing::FakeEntityHeights heights;
  TEntityRecord text = Text(0, 0, 0);
  text.base = 1;
  text.hite = 2;
  ASSERT_TRUE(TransformEntity(text, MakeTranslation(0, 0, 10), false, false));
  // The log fixes the order as well as the values: both heights are read before either is written,
  // then stored as 1 + 10 and 2 + 10.
  EXPECT_EQ(heights.calls,
            (std::vector<std::string>{"get base 7", "get top 7", "set base 7 11", "set top 7 12"}));
}

// A matrix taken apart: scales, a turn while z stays vertical, the translation.
TEST(TransformDescriptor, TakesTheMatrixApart) {
  TMat4 m = MakeScale(2, 3, 4);
  // The parts come back unchanged only because the matrix is built as scale, then turn, then move.
  // Another order would mix the turn or the scales into the translation.
  RotateMatrix(m, 2, 0.5f);
  TranslateMatrix(m, 7, 8, 9);
  TTransformDescriptor d;
  MakeTransformDescriptor(d, m, true, false);
  EXPECT_NEAR(d.scales.x, 2, 1e-6);
  EXPECT_NEAR(d.scales.y, 3, 1e-6);
  EXPECT_NEAR(d.scales.z, 4, 1e-6);
  EXPECT_NEAR(d.rotation.angle, 0.5, 1e-6);
  EXPECT_NEAR(d.rotation.cosine, std::cos(0.5), 1e-6);
  EXPECT_EQ(d.translation, (TVec3{7, 8, 9}));
  EXPECT_TRUE(d.storeAfter);
  EXPECT_FALSE(d.withAttributes);
  RotateMatrix(m, 0, 0.25f);  // the z axis tilts: no turn about z
  // Uses the same descriptor again, so the angle 0.5 left from the first call has to be reset to
  // exactly 0.
  MakeTransformDescriptor(d, m, false, false);
  EXPECT_EQ(d.rotation.angle, 0.0f);
}

// Child chains, attributes and hatching that follow, on a drawing.
class StoredTransforms : public ::testing::Test {
 protected:
  // Goes to the store, so tests see what was written and not what the caller's record holds. A
  // failed read is reported here but does not stop the test.
  TEntityRecord Read(TEntityAddress a) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, a));
    return r;
  }
  TAttributeRecord Attribute(TEntityAddress a) {
    TAttributeRecord r;
    EXPECT_TRUE(ReadAttribute(r, a));
    return r;
  }
  // A closed square polyline of side 10 at the origin, its second segment an arc, with a square
  // void inside.
  TEntityRecord Polyline() {
    TEntityRecord r = New(TEntityType::polyline);
    // A vertex is x, y, bulge, z, with the last two optional. The outer outline lies at z 0 and
    // the void at z 1.
    const TPathChain path = BuildPath({{0, 0}, {10, 0, 0.5f}, {10, 10}, {0, 10}});
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    // The polyline is added first, so that the void is attached to an entity already in the store.
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    TEntityRecord sub;
    EXPECT_TRUE(AddSubContour(r, sub));
    const TPathChain inner = BuildPath({{2, 2, 0, 1}, {4, 2, -1, 1}, {4, 4, 0, 1}});
    sub.firstVertex = inner.head;
    sub.lastVertex = inner.tail;
    // The path is set after AddSubContour, so the sub-contour has to be written again to keep it.
    EXPECT_TRUE(WriteSubContour(sub));
    return Read(r.addr);
  }
  // Every vertex of every outline as "x y z bulge".
  std::string Vertices(const TEntityRecord& polyline) {
    std::string text;
    TEntityAddress at = polyline.addr, head, tail;
    // NextContourPath goes from one outline to the next. The length limit ends the loop if a
    // broken chain never does.
    while (text.size() < 4000 && NextContourPath(polyline, at, head, tail)) {
      for (const TPathCursor& c : ReadPath(head)) {
        char line[96];
        std::snprintf(line, sizeof line, "%g %g %g %g|", double{c.pnt.x}, double{c.pnt.y}, double{c.pnt.z},
                      double{c.bulge});
        text += line;
      }
      text += "\n";
    }
    return text;
  }
  // Adding changes attrHead and attrTail in the owner's record in memory. The callers store the
  // owner with UpdateEntity afterwards.
  TEntityAddress AddVisible(TEntityRecord& owner, std::int16_t kind, TVec3 at) {
    TAttributeRecord a;
    InitAttribute(a, kind);
    a.name = "V";
    a.visible = 1;
    a.positn = at;
    a.txtsize = 5;
    a.txtaspect = 1;
    a.str = "ABCD";
    EXPECT_TRUE(AddAttribute(a, owner.attrHead, owner.attrTail));
    return a.addr;
  }
  TDrawingFixture d{2};
};

TEST_F(StoredTransforms, PolylineOutlinesFollowAndMirrorTheirArcs) {
  TEntityRecord r = Polyline();
  ASSERT_TRUE(MoveEntity(r, {1, 2, 3}));
  // The void started at z 1, hence 4 after the move, against 3 for the outer outline.
  EXPECT_EQ(Vertices(r), "1 2 3 0|11 2 3 0.5|11 12 3 0|1 12 3 0|\n3 4 4 0|5 4 4 -1|5 6 4 0|\n");
  // The vertices are records of their own and change in the store although the store-after flag is
  // false. Mirroring reverses the side an arc bends to, so the bulges change sign: 0.5 to -0.5 and
  // -1 to 1.
  ASSERT_TRUE(TransformEntity(r, MirrorX(), false, false));
  EXPECT_EQ(Vertices(r), "-1 2 3 0|-11 2 3 -0.5|-11 12 3 0|-1 12 3 0|\n-3 4 4 0|-5 4 4 1|-5 6 4 0|\n");
  // Unequal plan factors still leave the bulges as they are; only the coordinates are multiplied,
  // such as -11 * 2 = -22.
  ASSERT_TRUE(ScaleEntity(r, {0, 0, 0}, {2, 1, 2}));
  EXPECT_EQ(Vertices(r), "-2 2 6 0|-22 2 6 -0.5|-22 12 6 0|-2 12 6 0|\n-6 4 8 0|-10 4 8 1|-10 6 8 0|\n");
  TEntityRotation half;
  half.angle = Pi;
  // The centre is left at its default, the origin, so (-22, 2) goes to (22, -2). The check allows
  // a tolerance, as sine and cosine of Pi are rounded.
  ASSERT_TRUE(RotateEntity(r, half));
  TEntityRecord back = Read(r.addr);
  TEntityAddress at = back.addr, head, tail;
  ASSERT_TRUE(NextContourPath(back, at, head, tail));
  EXPECT_NEAR(ReadPath(head)[1].pnt.x, 22, 1e-5);
  EXPECT_NEAR(ReadPath(head)[1].pnt.y, -2, 1e-5);
}

// Openings and junctions go with their wall; dimension links stay as they are.
TEST_F(StoredTransforms, WallItemsGoWithTheirWall) {
  TEntityRecord wall = New(TEntityType::wall);
  MakeLineAxis(wall.Bound, {0, 0, 0}, {1000, 0, 250});
  SetAxisWidth(wall.Bound, 30);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord opening = New(TEntityType::wallOpen);
  // The opening shares the wall's axis and is then cut down to the stretch from 100 to 200 along
  // it.
  opening.Bound = wall.Bound;
  SetAxisStart(opening.Bound, 100);
  SetAxisEnd(opening.Bound, 200);
  TEntityRecord junction = New(TEntityType::walljunc);
  junction.Bound = wall.Bound;
  SetAxisStart(junction.Bound, 500);
  // A junction carries a second axis, which has to follow the wall as well.
  junction.Surf = junction.Bound;
  TEntityRecord link = New(TEntityType::wallDimLink);
  // The name is a fixed-length field padded with blanks and copied without relying on a
  // terminator.
  std::memcpy(link.LyrNm, "DIMS    ", kLayerNameLength);
  link.Index = 4;
  for (TEntityRecord* item : {&opening, &junction, &link}) ASSERT_TRUE(AddWallItem(*item, wall));
  // Stores the wall record again now that the items have been added to it.
  ASSERT_TRUE(UpdateEntity(wall));
  const std::string linkBefore = DescribeEntity(Read(link.addr));

  // Expected records start from what the store returns, so differences caused by storing are not
  // taken for effects of the move.
  const TEntityRecord openingBefore = Read(opening.addr), junctionBefore = Read(junction.addr);
  const TVec3 d3{5, 6, 7};
  ASSERT_TRUE(MoveEntity(wall, d3));
  const TEntityRecord openingMoved = Read(opening.addr);
  EXPECT_EQ(Differences(openingMoved, With(openingBefore, [&](TEntityRecord& r) {
              r.Bound = TranslateAxis(r.Bound, d3);
            })),
            "");
  EXPECT_EQ(Differences(Read(junction.addr), With(junctionBefore, [&](TEntityRecord& r) {
              r.Bound = TranslateAxis(r.Bound, d3);
              r.Surf = TranslateAxis(r.Surf, d3);
            })),
            "");
  EXPECT_EQ(openingMoved.Bound.base, 7.0f);
  EXPECT_EQ(DescribeEntity(Read(link.addr)), linkBefore);

  // Turned a quarter by a matrix: the opening runs along y now.
  ASSERT_TRUE(TransformEntity(wall, MakeRotation(2, HalfPi), false, false));
  EXPECT_EQ(Differences(Read(opening.addr), With(openingMoved, [&](TEntityRecord& r) {
              r.Bound = TransformAxis(r.Bound, MakeRotation(2, HalfPi));
            })),
            "");
  TVec3 start, end;
  GetAxisEndPoints(Read(opening.addr).Bound, start, end);
  // Worked out without TransformAxis, so that an error in that function cannot cancel itself out:
  // the start (100, 0) moves to (105, 6) and turns to (-6, 105).
  EXPECT_NEAR(start.x, -6, 1e-3);
  EXPECT_NEAR(start.y, 105, 1e-3);
  EXPECT_EQ(DescribeEntity(Read(link.addr)), linkBefore);
}

TEST_F(StoredTransforms, PolygonHolesFollowTheMatrix) {
  TEntityRecord polygon = New(TEntityType::polygon);
  polygon.npnts = 3;
  polygon.poly[1] = {10, 0, 0};
  polygon.poly[2] = {0, 10, 0};
  polygon.thick = {0, 0, 5};
  ASSERT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord hole;
  hole.npnts = 3;
  hole.poly[0] = {1, 1, 0};
  hole.poly[1] = {2, 1, 0};
  hole.poly[2] = {1, 2, 0};
  // Adding also fills hole.thick from the polygon's extrusion: (1, 1, 0) + (0, 0, 5) = (1, 1, 5).
  // The last check relies on this value.
  ASSERT_TRUE(AddHoleRecord(polygon, hole));
  // Store-after is true because the polygon itself is read back below.
  ASSERT_TRUE(TransformEntity(polygon, MakeTranslation(1, 2, 3), true, false));
  TEntityRecord stored = Read(polygon.addr);
  EXPECT_EQ(stored.poly[1], (TVec3{11, 2, 3}));
  EXPECT_EQ(stored.thick, (TVec3{1, 2, 8}));
  TEntityRecord read;
  ASSERT_TRUE(ReadHoleRecord(read, stored.firstHole, DrawingStore()));
  EXPECT_EQ(read.poly[2], (TVec3{2, 4, 3}));
  EXPECT_EQ(read.thick, (TVec3{hole.thick.x + 1, hole.thick.y + 2, hole.thick.z + 3}));
}

// Visible attributes follow every operation (hidden ones stay); the hatch header follows the same
// matrix.
TEST_F(StoredTransforms, VisibleAttributesAndHatchFollow) {
  testing::FakeHatchHeaders hatch;
  testing::FakeVectorFonts fonts;
  // AddVisible chooses no font, and its texts are measured with the width given for number 0.
  fonts.widths[0] = 10;
  fonts.cellHeight = 10;
  TEntityRecord line = New(TEntityType::line);
  line.pt2 = {10, 0, 0};
  line.hatched = true;
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), d.layers[0]));
  const TEntityAddress shown = AddVisible(line, kAttrString, {10, 5, 0});
  TAttributeRecord hidden;
  InitAttribute(hidden, kAttrPoint);
  hidden.name = "H";
  hidden.positn = {1, 1, 1};
  ASSERT_TRUE(AddAttribute(hidden, line.attrHead, line.attrTail));
  ASSERT_TRUE(UpdateEntity(line));
  const TAttributeRecord hiddenBefore = Attribute(hidden.addr);

  ASSERT_TRUE(MoveEntity(line, {1, 2, 3}));
  EXPECT_EQ(Attribute(shown).positn, (TVec3{11, 7, 3}));
  TEntityRotation quarter;
  quarter.angle = HalfPi;
  ASSERT_TRUE(RotateEntity(line, quarter));
  // A quarter turn about the origin takes (11, 7) to (-7, 11), and the text angle gains the same
  // quarter.
  EXPECT_NEAR(Attribute(shown).positn.x, -7, 1e-5);
  EXPECT_NEAR(Attribute(shown).positn.y, 11, 1e-5);
  EXPECT_NEAR(Attribute(shown).txtang, HalfPi, 1e-6);
  ASSERT_TRUE(ScaleEntity(line, {0, 0, 0}, {2, 3, 4}));
  EXPECT_NEAR(Attribute(shown).positn.x, -14, 1e-5);
  EXPECT_NEAR(Attribute(shown).positn.y, 33, 1e-5);
  // Scaling moves the position in the plan only: z stays 3 despite the factor 4. The text size
  // takes the x factor, 5 * 2 = 10.
  EXPECT_EQ(Attribute(shown).positn.z, 3.0f);
  EXPECT_EQ(Attribute(shown).txtsize, 10.0f);
  ASSERT_TRUE(TransformEntity(line, MakeTranslation(1, 1, 1), false, false));  // without attributes
  EXPECT_NEAR(Attribute(shown).positn.x, -14, 1e-5);
  ASSERT_TRUE(TransformEntity(line, MakeTranslation(1, 1, 1), false, true));
  EXPECT_NEAR(Attribute(shown).positn.x, -13, 1e-5);
  EXPECT_EQ(Attribute(shown).positn.z, 4.0f);
  EXPECT_EQ(Attribute(hidden.addr).positn, hiddenBefore.positn);
  // Four calls are expected from the five operations above, so do not count on one call per
  // operation.
  EXPECT_EQ(hatch.types, (std::vector<int>{1, 1, 1, 1}));
  ASSERT_EQ(hatch.matrices.size(), 4u);
  // Element 14 of the first matrix holds the z shift of the move.
  EXPECT_EQ(hatch.matrices[0].m[14], 3.0f);

  // Mirrored, a visible attribute is placed as its text would be: "ABCD" 10 high is 40 long.
  TAttributeRecord a = Attribute(shown);
  // Fresh values make the result easy to follow: the text spans x 10 to 50 at y 5, so its mirror
  // image, turned by Pi, starts at (50, -5).
  a.positn = {10, 5, 0};
  a.txtang = 0;
  a.txtsize = 10;
  ASSERT_TRUE(WriteAttribute(a));
  ASSERT_TRUE(TransformEntity(line, MirrorY(), false, true));
  EXPECT_EQ(Attribute(shown).positn, (TVec3{50, -5, 0}));
  EXPECT_NEAR(Attribute(shown).txtang, Pi, 1e-6);
}

// On a layer that may not be edited nothing changes: not the record, its vertices, its
// attributes or its hatch.
TEST_F(StoredTransforms, ALockedLayerRefusesEveryOperation) {
  testing::FakeHatchHeaders hatch;
  TEntityRecord r = Polyline();
  r.hatched = true;
  AddVisible(r, kAttrPoint, {1, 1, 0});
  ASSERT_TRUE(UpdateEntity(r));
  TLayerRecord layer = d.Layer(d.layers[0]);
  layer.owneratr = true;
  // The layer is locked only after the entity and its children exist, and the change is written
  // before the operations run.
  ASSERT_TRUE(WriteLayer(layer));
  const std::string vertices = Vertices(r);
  const TAttributeRecord attribute = Attribute(r.attrHead);
  const std::string record = DescribeEntity(r);
  TEntityRotation rotation;
  rotation.angle = 1;
  TTransformDescriptor descriptor;
  // Both flags are set, so the refusal has to hold back the write and the attributes too.
  MakeTransformDescriptor(descriptor, MakeTranslation(1, 0, 0), true, true);
  EXPECT_FALSE(MoveEntity(r, {1, 2, 3}));
  EXPECT_FALSE(RotateEntity(r, rotation));
  EXPECT_FALSE(ScaleEntity(r, {0, 0, 0}, {2, 2, 2}));
  EXPECT_FALSE(TransformEntity(r, MirrorX(), true, true));
  EXPECT_FALSE(ApplyTransformDescriptor(r, descriptor));
  // Compares the caller's record in memory as well: a refused operation may not leave it half
  // changed.
  EXPECT_EQ(DescribeEntity(r), record);
  EXPECT_EQ(Vertices(r), vertices);
  EXPECT_EQ(Attribute(r.attrHead).positn, attribute.positn);
  EXPECT_TRUE(hatch.types.empty());
  // The same entity on an editable layer moves.
  layer.owneratr = false;
  ASSERT_TRUE(WriteLayer(layer));
  // Shows that the layer flag caused the refusals above, and not something in the entity.
  EXPECT_TRUE(MoveEntity(r, {1, 2, 3}));
  EXPECT_NE(Vertices(r), vertices);
}

// With the store-after flag the record is written back.
TEST_F(StoredTransforms, StoreAfterWritesTheRecord) {
  TEntityRecord circle = New(TEntityType::circle);
  circle.Radius = 2;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), d.layers[0]));
  ASSERT_TRUE(TransformEntity(circle, MakeTranslation(5, 0, 0), true, false));
  // The circle in the store changes without a separate UpdateEntity. The descriptor below carries
  // the same flag along its own route.
  EXPECT_EQ(Read(circle.addr).Center.x, 5.0f);
  TTransformDescriptor descriptor;
  MakeTransformDescriptor(descriptor, MakeTranslation(0, 5, 0), true, false);
  TEntityRecord dimension = New(TEntityType::disTxt);
  ASSERT_TRUE(AddEntity(dimension, CurrentEntityStyle(), d.layers[0]));
  ASSERT_TRUE(ApplyTransformDescriptor(dimension, descriptor));
  EXPECT_EQ(Read(dimension.addr).dmpt1.y, 5.0f);
}

}  // namespace
}  // namespace kv
