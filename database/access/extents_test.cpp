/*
 * Checks the extents functions against boxes worked out by hand: single entities, text and
 * dimension frames, text widths, layers and the whole drawing. The fixture supplies a drawing, a
 * vector font table and a vectoriser, so expected sizes follow from numbers set in the tests.
 * Records for single entities are built in memory and passed straight to the measuring calls,
 * while symbol definitions, attributes and layers go through the store first because the measuring
 * code reads them from there. The layer tests then follow stored boxes from entity to layer to
 * drawing, so their steps depend on order.
 */
#include "database/access/extents.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "database/testing/symbol_fixture.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

// Fonts of fixed widths: every glyph 10 units of a cell 20 high, so a text is 0.5 * its height
// wide per character.
class ExtentsTest : public ::testing::Test {
 protected:
  // The font is registered as "std" while some cases ask for "STD" and still expect font number 1,
  // so the lookup has to ignore case. Glyph width 0 is set as well, since the property case names
  // no font and still expects 10 units per character.
  ExtentsTest() {
    fonts.fonts["std"] = 1;
    fonts.widths[0] = 10;
    fonts.widths[1] = 10;
    fonts.cellHeight = 20;
  }

  // The definition address is made nil before the callback runs, so a case can overwrite it with a
  // real definition; the insert that leaves it alone is the one with no readable definition.
  static TEntityRecord Make(TEntityType type, const std::function<void(TEntityRecord&)>& set) {
    TEntityRecord r;
    r.type = type;
    SetNilAddress(r.defAddr);
    set(r);
    return r;
  }

  // Appends to the record's own attribute chain through its head and tail, so it must run before
  // the record is copied into a case. A failed add gives a default address.
  TEntityAddress AddPointAttribute(TEntityRecord& r, const char* name, TVec3 p) {
    TAttributeRecord a;
    InitAttribute(a, kAttrPoint);
    a.name = TShortString(name);
    a.Pnt = p;
    return AddAttribute(a, r.attrHead, r.attrTail) ? a.addr : TEntityAddress{};
  }

  // Members are constructed in this order and destroyed in reverse, so the drawing fixture exists
  // before the two fakes and outlives them.
  testing::TSymbolFixture d;
  testing::FakeVectorFonts fonts;
  testing::FakeVectoriser vectoriser;
};

TEST_F(ExtentsTest, EveryKindOfEntity) {
  // A definition boxed (0, 0, 0)..(2, 1, 3), placed turned by 90 degrees and moved by 10 along x.
  const TEntityAddress door = d.Define("door");
  // The definition is changed as a copy and written back, because an insert carries only its
  // address and the box is read from the store.
  TSymbolDefRecord definition = testing::TSymbolFixture::Def(door);
  definition.min = {0, 0, 0};
  definition.max = {2, 1, 3};
  ASSERT_TRUE(WriteSymbolDef(definition));
  // Turning first and moving second sends (x, y, z) to (10 - y, x, z). The box (0, 0, 0)..(2, 1,
  // 3) therefore lands on (9, 0, 0)..(10, 2, 3), and the bare origin on (10, 0, 0), which is what
  // the cases without a usable box expect.
  TMat4 turn = MakeRotation(2, HalfPi);
  TranslateMatrix(turn, 10, 0, 0);

  // A reference drawing with its stored box, one with half of it, and one without.
  TEntityRecord xref = Make(TEntityType::xref, [&](TEntityRecord& r) { r.modmat = turn; });
  AddPointAttribute(xref, kReferenceMinAttribute, {0, 0, 0});
  AddPointAttribute(xref, kReferenceMaxAttribute, {2, 1, 3});
  TEntityRecord halfXref = Make(TEntityType::xref, [&](TEntityRecord& r) { r.modmat = turn; });
  AddPointAttribute(halfXref, kReferenceMinAttribute, {0, 0, 0});

  // A polyline from (0, 0) along a half circle (bulge 1, counter-clockwise) to (10, 0), open.
  const testing::TPathChain path = testing::BuildPath({{0, 0, 1}, {10, 0}});
  // The matrix has to be applied to the points: moved by 10 along x they become (11, 1, 1) and
  // (13, -2, 0), which gives the ellipse case its box (11, -2, 0)..(13, 1, 1).
  vectoriser.points[6] = {{1, 1, 1}, {3, -2, 0}};
  vectoriser.matrices[6] = MakeTranslation(10, 0, 0);

  struct Case {
    const char* what;
    TEntityRecord record;
    TVec3 min, max;
  };
  const Case cases[] = {
      {"line", Make(TEntityType::line, [](TEntityRecord& r) { r.pt1 = {1, 5, 3}; r.pt2 = {4, 2, -1}; }),
       {1, 2, -1}, {4, 5, 3}},
      {"full circle",
       Make(TEntityType::circle,
            [](TEntityRecord& r) { r.Center = {10, 10, 0}; r.Radius = 5; r.base = 2; r.hite = 1; }),
       {5, 5, 1}, {15, 15, 2}},
      {"arc across 0, widened to the right only",
       Make(TEntityType::arc,
            [](TEntityRecord& r) { r.Radius = 10; r.Startang = ThreeHalfPi; r.Endang = HalfPi; }),
       {0, -10, 0}, {10, 10, 0}},
      {"arc of a quarter",
       Make(TEntityType::arc, [](TEntityRecord& r) { r.Radius = 10; r.Startang = HalfPi; r.Endang = Pi; }),
       {-10, 0, 0}, {0, 10, 0}},
      {"arc with equal angles is a full circle",
       Make(TEntityType::arc, [](TEntityRecord& r) { r.Radius = 2; r.Startang = 1; r.Endang = 1; r.hite = 4; }),
       {-2, -2, 0}, {2, 2, 4}},
      {"curve by its control points",
       Make(TEntityType::bezier,
            [](TEntityRecord& r) {
              // Only the first num control points count; the fourth would stretch the box to 99.
              // Their z of 9 is ignored too, as a planar type takes its z range from base and
              // hite, here 0..5.
              r.num = 3;
              r.control[0] = {0, 0, 9};
              r.control[1] = {5, 7, 9};
              r.control[2] = {2, -1, 9};
              r.control[3] = {99, 99, 99};
              r.hite = 5;
            }),
       {0, -1, 0}, {5, 7, 5}},
      {"point", Make(TEntityType::pt, [](TEntityRecord& r) { r.mrkpnt = {3, 4, 5}; }), {3, 4, 5}, {3, 4, 5}},
      {"text",
       Make(TEntityType::chars,
            [](TEntityRecord& r) {
              // Width is 3 characters * 10 * 40 / 20 = 60, so x runs from 10 to 70 and y from 20
              // to 60. Base lies above hite, and the expected z range 1..3 shows that the two are
              // put in order.
              r.txt = TShortString("ABC");
              r.font = TShortString("STD");
              r.start = {10, 20, 0};
              r.txtsiz = 40;
              r.aspect = 1;
              r.base = 3;
              r.hite = 1;
            }),
       {10, 20, 1}, {70, 60, 3}},
      {"text turned by 90 degrees, half as wide again",
       Make(TEntityType::chars,
            [](TEntityRecord& r) {
              // Width is 2 * 10 * 40 / 20 / 0.5 = 80. After the quarter turn the baseline runs up
              // y to 80 and the height of 40 points towards negative x.
              r.txt = TShortString("AB");
              r.font = TShortString("std");
              r.txtsiz = 40;
              r.aspect = 0.5f;
              r.ang = HalfPi;
            }),
       {-40, 0, 0}, {0, 80, 0}},
      {"horizontal dimension by its measured points and their feet",
       Make(TEntityType::disTxt,
            [](TEntityRecord& r) { r.dmpt1 = {0, 0, 0}; r.dmpt2 = {10, 5, 0}; r.dmpt3 = {3, 20, 0}; r.hite = 6; }),
       {0, 0, 0}, {10, 20, 6}},
      {"property by its text",
       Make(TEntityType::property,
            [](TEntityRecord& r) { r.prop_strt = {1, 1, 0}; r.prop_size = 40; r.prop_str = TShortString("ABC"); }),
       {1, 1, 0}, {61, 41, 0}},
      {"insert through modmat", Make(TEntityType::symbol, [&](TEntityRecord& r) { r.defAddr = door; r.modmat = turn; }),
       {9, 0, 0}, {10, 2, 3}},
      {"insert whose definition is missing", Make(TEntityType::symbol, [&](TEntityRecord& r) { r.modmat = turn; }),
       {10, 0, 0}, {10, 0, 0}},
      {"reference drawing", xref, {9, 0, 0}, {10, 2, 3}},
      {"reference drawing with half a box", halfXref, {10, 0, 0}, {10, 0, 0}},
      {"reference drawing without one", Make(TEntityType::xref, [&](TEntityRecord& r) { r.modmat = turn; }),
       {10, 0, 0}, {10, 0, 0}},
      {"polygon by its vertices",
       Make(TEntityType::polygon,
            [](TEntityRecord& r) {
              // Unlike the planar types, the z range 0..2 comes from the vertices themselves.
              r.npnts = 3;
              r.poly[0] = {0, 0, 1};
              r.poly[1] = {4, 0, 2};
              r.poly[2] = {2, 3, 0};
              r.isln[0] = true;
            }),
       {0, 0, 0}, {4, 3, 2}},
      {"polyline with an arc segment",
       Make(TEntityType::polyline, [&](TEntityRecord& r) { r.firstVertex = path.head; r.lastVertex = path.tail; }),
       {0, -5, 0}, {10, 0, 0}},
      {"another type by what it is drawn with", Make(TEntityType::ellipse, [](TEntityRecord&) {}), {11, -2, 0},
       {13, 1, 1}},
      {"a type drawn with nothing", Make(TEntityType::torus3d, [](TEntityRecord&) {}), {0, 0, 0}, {0, 0, 0}},
      {"type 0", Make(TEntityType::none, [](TEntityRecord& r) { r.pt1 = {5, 5, 5}; }), {0, 0, 0}, {0, 0, 0}},
      {"type 40", Make(static_cast<TEntityType>(40), [](TEntityRecord& r) { r.pt1 = {5, 5, 5}; }), {0, 0, 0},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Both corners start at 7 so that a call which leaves them untouched fails, notably for the
    // type codes that must give zero.
    TVec3 min{7, 7, 7}, max{7, 7, 7};
    EntityExtents(c.record, min, max);
    EXPECT_THAT(min, VecNear(c.min, 1e-4f)) << c.what;
    EXPECT_THAT(max, VecNear(c.max, 1e-4f)) << c.what;
  }
}

TEST_F(ExtentsTest, FramesOfTextsAndDimensions) {
  // A slanted text: its top edge is shifted along the baseline.
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.txt = TShortString("AB");
  text.font = TShortString("STD");
  text.start = {0, 0, 0};
  text.txtsiz = 20;
  text.aspect = 1;
  text.slant = HalfPi / 2;  // leaning forward
  text.base = 4;
  TVec3 c[4];
  TextFrame(text, c[0], c[1], c[2], c[3]);
  EXPECT_EQ(text.fontNum, 1);
  EXPECT_EQ(text.font, "STD");  // the record keeps its name as it was
  EXPECT_THAT(c[0], VecNear(TVec3{0, 0, 4}, 1e-4f));
  EXPECT_THAT(c[1], VecNear(TVec3{20, 0, 4}, 1e-4f));
  // The slanted side keeps the text height of 20 as its length, so at 45 degrees the top edge
  // moves about 14.14 along the baseline and rises only 14.14 instead of 20.
  const float lean = 20 * std::sin(HalfPi / 2), rise = 20 * std::cos(HalfPi / 2);
  EXPECT_THAT(c[2], VecNear(TVec3{20 + lean, rise, 4}, 1e-4f));
  EXPECT_THAT(c[3], VecNear(TVec3{lean, rise, 4}, 1e-4f));

  // An aligned dimension (type 2) from (0, 0) to (10, 10) measured on a line through (0, 10).
  TEntityRecord dimension;
  dimension.type = TEntityType::disTxt;
  dimension.dmtype = 2;
  // The measured points lie at z 5, yet every expected point is at 9, the dimension's base.
  dimension.dmpt1 = {0, 0, 5};
  dimension.dmpt2 = {10, 10, 5};
  dimension.dmpt3 = {0, 10, 0};
  dimension.dmexo1 = 1;
  dimension.dmexo2 = 2;
  dimension.dmexe = 3;
  dimension.base = 9;
  TCornerList points;
  DimensionFrame(dimension, points, true, true);
  // One unit along a 45 degree direction has components of h. The feet lie on y = x + 10, at (-5,
  // 5) and (5, 15). The extension line at the first measured point starts 2 away from it (dmexo2),
  // the one at the second 1 away (dmexo1), and both run 3 (dmexe) past their feet.
  const float h = std::sqrt(0.5f);
  const TVec3 expected[kDimensionFramePoints] = {
      {0, 0, 9}, {10, 10, 9}, {-5, 5, 9}, {5, 15, 9}, {5, 5, 9}, {0, 10, 9},
      {-2 * h, 2 * h, 9}, {10 - h, 10 + h, 9}, {-5 - 3 * h, 5 + 3 * h, 9}, {5 - 3 * h, 15 + 3 * h, 9}};
  for (int i = 0; i < kDimensionFramePoints; ++i) EXPECT_THAT(points[i], VecNear(expected[i], 1e-4f)) << i;
  // Reuses the filled array, so points left over from the previous call would show up in the
  // entries that were not asked for.
  DimensionFrame(dimension, points, false, false);
  for (int i = 4; i < kDimensionFramePoints; ++i) EXPECT_THAT(points[i], VecNear(TVec3{0, 0, 9}, 0)) << i;
}

TEST_F(ExtentsTest, TextWidthsAndBlanks) {
  // 4 glyphs * 10 * 40 / 20 = 80, divided by the aspect of 2.
  EXPECT_FLOAT_EQ(TextWidthOf(TShortString("ABCD"), 1, 40, 2), 40);
  EXPECT_FLOAT_EQ(TextWidthOf(TShortString("ABCD"), 1, 40, 0), 80);  // no aspect counts as 1
  // Set only after the width checks above, which need the cell height of 20; a zero height must
  // give 0 and not a division by it.
  fonts.cellHeight = 0;
  EXPECT_EQ(TextWidthOf(TShortString("ABCD"), 1, 40, 1), 0);
  EXPECT_TRUE(IsBlankShortString(TShortString("")));
  EXPECT_TRUE(IsBlankShortString(TShortString("   ")));
  EXPECT_FALSE(IsBlankShortString(TShortString("  x ")));
}

TEST_F(ExtentsTest, LayersAndTheDrawing) {
  testing::FakeRasterImages images;
  TVec3 min, max, centre;
  GetDrawingExtents(min, max, centre, true);
  EXPECT_THAT(min, VecNear(TVec3{0, 0, 0}, 0));
  EXPECT_THAT(max, VecNear(TVec3{0, 0, 0}, 0));
  EXPECT_THAT(centre, VecNear(TVec3{0, 0, 0}, 0));

  const TEntityAddress shown = d.layers[0], hidden = d.NewLayer("HIDDEN"), empty = d.NewLayer("EMPTY");
  d.AddLine(shown, 1, 2);   // (1, 2)..(2, 3)
  d.AddLine(shown, -4, 0);  // (-4, 0)..(-3, 1)
  d.AddLine(hidden, 50, 50);
  TLayerRecord layer = d.Layer(hidden);
  layer.Visible = false;
  WriteLayer(layer);

  // Without recomputing, the stored boxes count: the empty layer's is never looked at.
  GetDrawingExtents(min, max, centre, false);
  // Hidden layers are recomputed as well; visibility matters only when the drawing's box is
  // gathered. An empty layer gets a zero box.
  UpdateLayerExtents();
  EXPECT_THAT(d.Layer(hidden).min, VecNear(TVec3{50, 50, 0}, 0));
  EXPECT_THAT(d.Layer(hidden).max, VecNear(TVec3{51, 51, 0}, 0));
  EXPECT_THAT(d.Layer(empty).min, VecNear(TVec3{0, 0, 0}, 0));
  // The two shown lines span (-4, 0)..(2, 3), with the centre halfway at (-1, 1.5). The hidden
  // line at 50 and the empty layer's zero box add nothing.
  GetDrawingExtents(min, max, centre, false);
  EXPECT_THAT(min, VecNear(TVec3{-4, 0, 0}, 0));
  EXPECT_THAT(max, VecNear(TVec3{2, 3, 0}, 0));
  EXPECT_THAT(centre, VecNear(TVec3{-1, 1.5f, 0}, 0));

  // The images widen the box.
  images.corners = {{0, -10, 0}, {3, 0, 2}};
  GetDrawingExtents(min, max, centre, true);
  EXPECT_THAT(min, VecNear(TVec3{-4, -10, 0}, 0));
  EXPECT_THAT(max, VecNear(TVec3{3, 3, 2}, 0));

  // Only images: the first corner sets the box.
  layer = d.Layer(shown);
  layer.Visible = false;
  WriteLayer(layer);
  GetDrawingExtents(min, max, centre, false);
  EXPECT_THAT(min, VecNear(TVec3{0, -10, 0}, 0));
  EXPECT_THAT(max, VecNear(TVec3{3, 0, 2}, 0));
}

TEST_F(ExtentsTest, WritingKeepsTheLayersBox) {
  // With the extents switch on, adding entities widens the layer's box by their own extents.
  DrawingState().extentsSwitch = true;
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {10, 0, 0};
  circle.Radius = 2;
  // The circle contributes (8, -2)..(12, 2) and the line (0, 5)..(1, 6), together (0, -2)..(12,
  // 6). No recompute is called, so the layer's box can only come from the adds themselves.
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), d.layers[0]));
  d.AddLine(d.layers[0], 0, 5);
  DrawingState().extentsSwitch = false;
  EXPECT_THAT(d.Layer(d.layers[0]).min, VecNear(TVec3{0, -2, 0}, 0));
  EXPECT_THAT(d.Layer(d.layers[0]).max, VecNear(TVec3{12, 6, 0}, 0));
}

}  // namespace
}  // namespace kv
