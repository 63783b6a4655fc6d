// The angular dimension through the engine: the sweep on the side of the arc point, arrows inside
// or outside, extension lines, the arc split about a text in it, edges refused, and the settings it
// puts back on every way out.
#include "annotation/dimensions/angular_dimension.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

#include "annotation/testing/dimension_drawing.h"
#include "commands2d/constructions/construction_echoes.h"
#include "commands2d/testing/undo_labels.h"
#include "database/drawing/drawing_angles.h"
#include "engine/input/key_conversion.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace angular_dimension_test {

TVec3 V(float x, float y) { return MakeVec(x, y, 0); }

class AngularDimension : public testing::TDimensionDrawing {
 protected:
  // Two lines meeting at (100, 100), along x and along y, picked on their middles.
  void Corner() {
    Line(100, 100, 500, 100);
    Line(100, 100, 100, 400);
  }
  void PickCorner() {
    h.Point(300, 100);
    h.Point(100, 300);
  }
  std::string Texts(std::size_t skip) {
    std::string out;
    for (const TEntityRecord& t : Of(TEntityType::chars, skip)) out += std::string(t.txt.View());
    return out;
  }
  int Infos(std::int16_t message) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    int n = 0;
    for (const std::string& shown : h.InfoTexts()) n += shown == text.View();
    return n;
  }
};

// The arc point decides the side: inside the corner the quarter, outside it three quarters (arrows
// inside whatever the radius). A small radius puts the arrows outside with a short arc beyond each
// end; a radius beyond the lines' ends adds their extension lines; the text left in the arc's
// middle (Shift+F10) splits the arc about it.
TEST_F(AngularDimension, TheArcPointChoosesTheSideAndTheArrowsTheirPlace) {
  struct TCase {
    const char* name;
    TVec3 arcPoint;
    bool textInMiddle;
    double sweep;
    std::size_t lines, arcs;
    const char* value;
  };
  const TCase cases[] = {
      {"inside the corner", V(250, 250), false, HalfPi, 4, 1, "90"},
      {"outside the corner", V(50, 50), false, 3 * HalfPi, 4, 1, "270"},
      {"small radius", V(120, 120), false, HalfPi, 4, 3, "90"},
      {"beyond the ends", V(420, 420), false, HalfPi, 6, 1, "90"},
      {"text in the arc", V(420, 420), true, HalfPi, 6, 2, "90"},
  };
  Corner();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Entities().size();
    PickCorner();
    h.Point(c.arcPoint.x, c.arcPoint.y);
    h.Key(testing::kEnterKey);  // the value as offered
    if (c.textInMiddle)
      h.Key(kBackKey);
    else
      h.Point(560, 60);
    h.Run(kAngularDimensionMode);
    EXPECT_EQ(Of(TEntityType::line, before).size(), c.lines);
    const std::vector<TEntityRecord> arcs = Of(TEntityType::arc, before);
    ASSERT_EQ(arcs.size(), c.arcs);
    const double radius = std::hypot(c.arcPoint.x - 100.0, c.arcPoint.y - 100.0);
    double swept = 0;
    for (const TEntityRecord& a : arcs) {
      EXPECT_NEAR(a.Radius, radius, 1e-3);
      EXPECT_EQ(a.Center.x, 100);
      swept += a.Endang - a.Startang;
    }
    if (c.arcs == 1) EXPECT_NEAR(swept, c.sweep, 1e-5);
    EXPECT_EQ(Texts(before).substr(0, std::string(c.value).size()), c.value);
    EXPECT_TRUE(Entities().back().last);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3303)));
    Undo();
    EXPECT_EQ(Entities().size(), before);
    h.Key(kKeyCtrlC);
    h.Run();
  }
}

// Bearings are no angles: a unit of 1 or 2 is shown as unit 0 and is back when the next angle is
// asked; the arc's rubber band runs about the vertex between the two directions.
TEST_F(AngularDimension, BearingUnitsShowTheAngleInDegrees) {
  Corner();
  for (std::int16_t unit : {1, 2}) {
    SCOPED_TRACE(unit);
    const std::size_t before = Entities().size();
    SetDrawingAngleUnit(unit);
    PickCorner();
    h.Run(kAngularDimensionMode);
    EXPECT_EQ(Sys().echoKind, kEchoArcSweep);
    EXPECT_EQ(CurrentRubberBand().BandAnchor.x, 100);
    EXPECT_EQ(CurrentRubberBand().BandAnchor.y, 100);
    h.Point(250, 250);
    h.Key(testing::kEnterKey);
    h.Point(560, 60);
    h.Run();
    EXPECT_EQ(Texts(before).substr(0, 2), "90");
    EXPECT_EQ(DrawingAngleUnit(), unit);
    h.Key(kKeyCtrlC);
    h.Run();
  }
}

// Parallel lines give message 516, an entity without a straight edge 6511; a point on the vertex
// makes no arc and is asked again.
TEST_F(AngularDimension, RefusedPicksAndPoints) {
  Corner();
  Line(100, 200, 500, 200);
  Circle(320, 300, 50);
  const std::size_t before = Entities().size();
  h.Point(300, 100);
  h.Point(300, 200);  // parallel
  h.Point(370, 300);  // the circle
  h.Run(kAngularDimensionMode);
  EXPECT_EQ(Infos(Msg(516)), 1);
  EXPECT_EQ(Infos(Msg(6511)), 1);
  EXPECT_EQ(Entities().size(), before);
  PickCorner();
  h.Point(100, 100);  // the vertex
  h.Point(250, 250);
  h.Key(testing::kEnterKey);
  h.Point(560, 60);
  h.Run();
  const std::vector<TEntityRecord> arcs = Of(TEntityType::arc, before);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0].Radius, std::hypot(150.0, 150.0), 1e-3);
}

// The mode draws arrows whatever the terminator kind, and puts the kind and a bearing angle unit
// back however it is left: by its key, or cancelled while the value is edited.
TEST_F(AngularDimension, TheTerminatorKindAndTheAngleUnitArePutBack) {
  Corner();
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    S().SetShort(settings_at::kDimTickKind, 1);
    SetDrawingAngleUnit(2);
    h.Run(kAngularDimensionMode);
    EXPECT_EQ(S().Short(settings_at::kDimTickKind), 0);
    if (cancel) {
      PickCorner();
      h.Point(250, 250);
      h.Run();
      EXPECT_EQ(DrawingAngleUnit(), 0);  // while the value is edited
    }
    h.Key(cancel ? kKeyCtrlC : kBackKey);
    h.Run();
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
    EXPECT_EQ(S().Short(settings_at::kDimTickKind), 1);
    EXPECT_EQ(DrawingAngleUnit(), 2);
  }
}

// Of an edge's ends the one on the crossing's side of the vertex, the directions compared round
// the circle: an edge whose crossing and far end lie just either side of the cut where directions
// turn from pi to -pi.
TEST_F(AngularDimension, TheLineEndOnTheCrossingsSide) {
  struct TCase {
    const char* name;
    TVec3 crossing, a, b, want;
  };
  const TCase cases[] = {
      {"straddling the cut", V(-500, 0.01f), V(1000, 0), V(-1000, -0.01f), V(-1000, -0.01f)},
      {"straddling the cut, ends swapped", V(-500, -0.01f), V(-1000, 0.01f), V(1000, 0), V(-1000, 0.01f)},
      {"plain", V(0, 300), V(0, -200), V(0, 500), V(0, 500)},
      {"both on the side: the farther", V(0, 300), V(0, 100), V(0, 500), V(0, 500)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TVec3 end = ChooseLineEndOnSide(V(0, 0), c.crossing, c.a, c.b);
    EXPECT_EQ(end.x, c.want.x);
    EXPECT_EQ(end.y, c.want.y);
  }
}

}  // namespace angular_dimension_test
}  // namespace
}  // namespace kv
