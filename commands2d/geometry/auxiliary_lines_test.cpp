// Auxiliary lines through the engine: the ways of making them, the layer they go to, deleting them.
#include "commands2d/geometry/auxiliary_lines.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/geometry_fixture.h"
#include "database/drawing/view_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/testing/fake_ports.h"

namespace kv {
namespace {

using testing::DumpDrawing;
using testing::FKey;

class AuxiliaryLinesTest : public testing::TGeometryFixture {
 protected:
  AuxiliaryLinesTest() { Fresh(); }
  void Fresh() {
    TGeometryFixture::Fresh();
    RegisterLayerModes();
    AuxiliaryLineLayer() = NilAddress();
  }
  struct TFlatLine {
    float x1, y1, x2, y2;
  };
  std::vector<TEntityRecord> AuxLines(int layer = 0) { return OfType(TEntityType::auxline, layer); }
  void ExpectAux(const TEntityRecord& r, TFlatLine want, const std::string& name) {
    EXPECT_NEAR(r.pt1.x, want.x1, 1e-3) << name;
    EXPECT_NEAR(r.pt1.y, want.y1, 1e-3) << name;
    EXPECT_NEAR(r.pt2.x, want.x2, 1e-3) << name;
    EXPECT_NEAR(r.pt2.y, want.y2, 1e-3) << name;
  }
};

TEST_F(AuxiliaryLinesTest, ParallelsAtADistanceGoToThePicksSide) {
  struct TCase {
    const char* name;
    TVec3 pick;
    float y;  // of the parallel
  };
  const TCase cases[] = {
      {"above", {50, 2, 0}, 10},
      {"below", {50, -2, 0}, -10},
      {"on the line: away from the normal", {50, 0, 0}, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Line({0, 0, 0}, {100, 0, 0});
    h().Key(FKey(8));
    h().Text(Typed(10));
    h().Run(kAuxiliaryLineMode);
    const std::string before = DumpDrawing();
    h().Point(c.pick.x, c.pick.y);
    h().Run();
    const std::vector<TEntityRecord> aux = AuxLines();
    ASSERT_EQ(aux.size(), 1u);
    // The line's normal (turned from end to start) points to -y: a pick on that side goes there,
    // any other pick, one on the line too, the other way.
    EXPECT_NEAR(aux[0].pt1.y, c.y, 1e-3);
    EXPECT_NEAR(aux[0].pt2.y, c.y, 1e-3);
    EXPECT_NEAR(aux[0].pt2.x - aux[0].pt1.x, 100, 1e-3);
    ExpectOneUndoStep(before, kAuxiliaryLineLabel);
    Back();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(AuxiliaryLinesTest, ThroughPointsTwoPointsAndAlongALine) {
  Line({0, 0, 0}, {100, 0, 0});
  // Way 1 through points: the pick, a point, F2 turns, another point.
  Points({{50, 0, 0}, {0, 40, 0}});
  h().Key(FKey(2));
  Points({{200, 40, 0}});
  h().Key(kBackKey);
  // Way 2: two points.
  h().Key(FKey(3));
  Points({{10, 10, 0}, {30, 50, 0}});
  // Way 3: along the picked line.
  h().Key(FKey(2));
  Points({{80, 0, 0}});
  h().Run(kAuxiliaryLineMode);
  const std::vector<TEntityRecord> aux = AuxLines();
  ASSERT_EQ(aux.size(), 4u);
  ExpectAux(aux[0], {0, 40, 100, 40}, "through a point");
  ExpectAux(aux[1], {200, 40, 200, 140}, "turned by 90 degrees");
  ExpectAux(aux[2], {10, 10, 30, 50}, "two points");
  ExpectAux(aux[3], {0, 0, 100, 0}, "along the line");
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// Outside the plan plain lines are not picked; in the plan the same pick takes the line.
TEST_F(AuxiliaryLinesTest, InAViewPlainLinesAreNotPicked) {
  Line({0, 0, 0}, {100, 0, 0});
  ViewState().SetViewKind(1);
  h().Key(FKey(2));
  Points({{50, 0, 0}});
  h().Run(kAuxiliaryLineMode);
  EXPECT_TRUE(AuxLines().empty());
  ViewState().SetViewKind(0);
  Points({{50, 0, 0}});
  h().Run();
  ASSERT_EQ(AuxLines().size(), 1u);
  ExpectAux(AuxLines()[0], {0, 0, 100, 0}, "along the line");
  Back();
}

TEST_F(AuxiliaryLinesTest, DeletingTakesTheLayersAuxiliaryLinesInOneStep) {
  for (bool allLayers : {false, true}) {
    SCOPED_TRACE(allLayers ? "all layers" : "current layer");
    Fresh();
    TEntityRecord aux;
    InitEntityRecord(aux, TEntityType::auxline);
    aux.pt1 = MakeVec(0, 0, 0);
    aux.pt2 = MakeVec(10, 0, 0);
    Add(aux, 0);
    Add(aux, 0);
    Add(aux, 1);
    Line({0, 5, 0}, {10, 5, 0});
    SetCommandsOnAllLayers(allLayers);
    const std::string before = DumpDrawing();
    h().Key(FKey(18));
    h().Run(kAuxiliaryLineMode);
    EXPECT_EQ(AuxLines(0).size(), 0u);
    EXPECT_EQ(AuxLines(1).size(), allLayers ? 0u : 1u);
    EXPECT_EQ(OfType(TEntityType::line).size(), 1u);
    ExpectOneUndoStep(before, kDeleteAuxLinesLabel);
    Back();
  }
}

// F10 chooses the layer through the layer choice, with a proposal of its own; lines go there, a
// second F10 releases it, and the chooser's proposal is given back when the command ends.
TEST_F(AuxiliaryLinesTest, TheAuxiliaryLineLayerIsChosenAndReleased) {
  char pattern[kLayerPatternLength];
  std::memcpy(pattern, "AB*     ", kLayerPatternLength);
  DrawingSettings().SetLayerPattern(pattern);
  DrawingSettings().SetLayerPatternOn(false);
  TLayerRecord second;
  ASSERT_TRUE(ReadLayer(h().layers[1], second));
  std::string secondName(second.name, kLayerNameSize);
  while (!secondName.empty() && secondName.back() == ' ') secondName.pop_back();

  h().Key(FKey(10));
  h().Text(secondName);
  h().Key(FKey(3));
  Points({{0, 0, 0}, {10, 10, 0}});
  h().Run(kAuxiliaryLineMode);
  EXPECT_EQ(AddressKey(AuxiliaryLineLayer()), AddressKey(h().layers[1]));
  EXPECT_EQ(AuxLines(1).size(), 1u);
  EXPECT_EQ(AuxLines(0).size(), 0u);
  // The tests' message texts are their numbers in braces.
  TEntityAddress proposed;
  EXPECT_TRUE(FindLayerByName("{2722}", proposed)) << "the proposed layer is made";
  char shown[kLayerPatternLength];
  DrawingSettings().LayerPattern(shown);
  EXPECT_NE(std::string(shown, kLayerPatternLength), "AB*     ");
  EXPECT_TRUE(DrawingSettings().LayerPatternOn());

  h().Key(FKey(10));
  h().Run();
  EXPECT_TRUE(IsNilAddress(AuxiliaryLineLayer()));
  EXPECT_EQ(Shown(Msg(2651)), 1);
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  DrawingSettings().LayerPattern(shown);
  EXPECT_EQ(std::string(shown, kLayerPatternLength), "AB*     ");
  EXPECT_FALSE(DrawingSettings().LayerPatternOn());
}

// A chosen layer that was removed meanwhile is forgotten: the lines go to the current layer.
TEST_F(AuxiliaryLinesTest, ARemovedLayerIsForgotten) {
  AuxiliaryLineLayer() = TEntityAddress{1234, 64};
  EXPECT_TRUE(AddAuxLine(MakeVec(0, 0, 0), MakeVec(5, 5, 0)));
  EXPECT_TRUE(IsNilAddress(AuxiliaryLineLayer()));
  EXPECT_EQ(AuxLines(0).size(), 1u);
}

}  // namespace
}  // namespace kv
