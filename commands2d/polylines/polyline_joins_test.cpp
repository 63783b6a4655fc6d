// Polylines from pieces through mode 19: lines and arcs joined (Shift+F3), the pieces kept or not,
// locked layers left alone; the corner of a polyline filleted or chamfered (Shift+F6, Shift+F7)
// keeping its holes, attributes, hatching and kind; pieces that fall apart into several chains;
// and a refused piece leaving the polyline as it was.
#include "commands2d/polylines/polyline_joins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands2d/corners/corner_settings.h"
#include "commands2d/polylines/polyline_edit.h"
#include "commands2d/testing/polyline_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/store_fixture.h"
#include "display/ports/symbols.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {
namespace polyline_joins_test {

using testing::DumpDifferences;
using testing::DumpDrawing;
using testing::Square;

// Drives the edit mode the way a user does: a fixture builds lines, arcs or a square on a fresh
// drawing, function keys choose the command, and picks feed it points. The results are read back
// as text, one string for each polyline, and compared with the outline expected. Checks of the
// store's integrity follow the edits, and two tests also undo and redo the step and compare whole
// drawing dumps. One test skips the mode and calls the rebuild directly on set 15.
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr std::int16_t kEditMode = 19;

// Every polyline has a hatch header.
class FakeHatch final : public testing::TPortFake<THatchPort> {
 public:
  bool ReadHatchHeader(const TEntityRecord&, bool& outlineVisible) override {
    outlineVisible = true;
    return true;
  }
  void HatchEntity(TDisplayContext&, const TEntityRecord&, std::int16_t, TMarkerCallback, TSegmentCallback,
                   const TMat4&, bool) override {}
};

class PolylineJoinsTest : public testing::TPolylineFixture {
 protected:
  PolylineJoinsTest() { Fresh(); }
  // Starts a new drawing, for the constructor and again for each case of a looped test. The base
  // Fresh has to run first, since the edit modes are registered on top of the harness it sets up.
  void Fresh() {
    TPolylineFixture::Fresh();
    RegisterPolylineEditModes();
  }
  // Reads the layer record, changes one field and writes it back, so the layer's other settings
  // survive. The ASSERT macros need a void function, and a failure leaves only this helper; the
  // calling test runs on.
  void Lock(int layer) {
    TLayerRecord record;
    ASSERT_TRUE(ReadLayer(h().layers[layer], record));
    record.owneratr = true;
    ASSERT_TRUE(WriteLayer(record));
  }
  // The attribute chain's head and tail are held in r, so UpdateEntity must follow for the stored
  // entity to point at the chain.
  void Name(TEntityRecord& r, std::string_view value) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = "NAZEV";
    a.str = TShortString(value);
    ASSERT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    ASSERT_TRUE(UpdateEntity(r));
  }
  // The contour is added first, then given its closed vertex path and written back. The last read
  // refreshes the caller's record from the store, which also drops any field changed there but not
  // yet stored.
  void Hole(TEntityRecord& polyline, float x, float y, float s) {
    TEntityRecord hole;
    ASSERT_TRUE(AddSubContour(polyline, hole));
    const testing::TPathChain path = testing::BuildPath(Square(x, y, s));
    hole.firstVertex = path.head;
    hole.lastVertex = path.tail;
    hole.pclos = true;
    hole.Typ = 3;
    ASSERT_TRUE(WriteSubContour(hole));
    ReadEntity(polyline, polyline.addr);
  }
  // Three lines that meet end to end, all on layer 0 by default. With a layer given, the second
  // line goes there, and the layer is locked only after the line has been stored.
  void Triangle(int lockedLayer = -1) {
    Line({0, 0, 0}, {100, 0, 0});
    Line({100, 0, 0}, {50, 80, 0}, lockedLayer < 0 ? 0 : lockedLayer);
    Line({50, 80, 0}, {0, 0, 0});
    if (lockedLayer >= 0) Lock(lockedLayer);
  }
};

TEST_F(PolylineJoinsTest, LinesJoinIntoOnePolylineInOneUndoStep) {
  const struct {
    const char* name;
    bool keep;
    int lockedLayer;
    // Each string starts with C for closed or O for open, then lists the vertices in chain order.
    std::vector<std::string> expected;
    std::size_t linesLeft;
  } cases[] = {
      {"a closed triangle of three vertices", false, -1, {"C 100,0 0,0 50,80"}, 0},
      {"the lines kept", true, -1, {"C 100,0 0,0 50,80"}, 3},
      {"a line on a locked layer is not joined", false, 1, {"O 100,0 0,0 50,80"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Triangle(c.lockedLayer);
    const std::string before = DumpDrawing();
    h().Run(kEditMode);
    Press(ShiftF(3));
    if (c.keep) Press(ShiftF(4));
    // The pick is 20 from (100,0) and 80 from (0,0), so the chain starts at (100,0) and runs over
    // (0,0) to (50,80). The second line closes it; when that line is locked, nothing leads back
    // and the polyline stays open.
    Pick(80, 0);
    EXPECT_EQ(Polylines(), c.expected);
    EXPECT_EQ(Of(TEntityType::line).size(), c.linesLeft);
    if (c.lockedLayer >= 0) EXPECT_EQ(Of(TEntityType::line, c.lockedLayer).size(), 1u) << "the locked line stays";
    EXPECT_EQ(Infos(Msg(3024)), 1);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kJoinLabel));
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    const std::string after = DumpDrawing();
    // A single undo must bring back the lines and remove the polyline together, so the two dumps
    // differ in nothing.
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }
}

TEST_F(PolylineJoinsTest, ALineAndAnArcJoinWithTheArcTurnedToTheChain) {
  // The arc runs counter-clockwise from (100, 50) to (0, 50) over the top; the chain reaches it at
  // its end, so it is taken the other way round.
  Line({0, 0, 0}, {0, 50, 0});
  Arc({50, 50, 0}, 50, 0, 3.14159265f);
  h().Run(kEditMode);
  Press(ShiftF(3));
  Pick(0, 10);
  // The number after the slash is the bulge of the segment leaving that vertex, the tangent of a
  // quarter of its angle: 180 degrees gives 1, negative because the arc is run clockwise.
  EXPECT_EQ(Polylines(), std::vector<std::string>{"O 0,0 0,50/-1.0000 100,50"});
  Press(ShiftF(3));
  Pick(0, 10);
  EXPECT_EQ(Infos(Msg(3027)), 1) << "a polyline is no piece";
}

TEST_F(PolylineJoinsTest, AFilletKeepsHolesAttributesHatchingAndKind) {
  FakeHatch hatch;
  SetFilletRadius(10);
  TEntityRecord room = Polyline(Square(0, 0, 100));
  room.Typ = 1;
  room.hatched = true;
  // Stored before Hole is called, because Hole reads the record again and would lose unsaved
  // values.
  ASSERT_TRUE(UpdateEntity(room));
  Name(room, "pokoj");
  Hole(room, 40, 40, 20);
  const std::string before = DumpDrawing();
  h().Run(kEditMode);
  Press(ShiftF(6));
  Pick(50, 0);
  Pick(100, 50);
  const std::vector<TEntityRecord> rooms = Of(TEntityType::polyline);
  ASSERT_EQ(rooms.size(), 1u);
  // Radius 10 cuts the corner at (90,0) and (100,10). The start is (90,0), 40 from the first pick
  // against 50 for (0,0). The closing quarter arc runs clockwise, with bulge -tan(22.5 degrees) =
  // -0.4142. The hole stands in brackets.
  EXPECT_EQ(testing::PolylineText(rooms[0]), "C 90,0 0,0 0,100 100,100 100,10/-0.4142 [40,40 60,40 60,60 40,60]");
  EXPECT_EQ(rooms[0].Typ, 1);
  EXPECT_TRUE(rooms[0].hatched);
  TAttributeRecord name;
  ASSERT_TRUE(FindAttribute(rooms[0].attrHead, "NAZEV", name));
  EXPECT_EQ(name.str.View(), "pokoj");
  EXPECT_TRUE(Of(TEntityType::line).empty());
  EXPECT_TRUE(Of(TEntityType::arc).empty());
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kCornerFilletLabel));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  const std::string after = DumpDrawing();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
}

TEST_F(PolylineJoinsTest, ChamfersAndCornersThatDoNotMeet) {
  const struct {
    const char* name;
    std::int16_t key;
    float d1, d2;
    TVec3 second;
    std::string expected;
    std::int16_t info;
  } cases[] = {
      {"a chamfer of two distances", ShiftF(7), 10, 20, {100, 50, 0}, "C 90,0 0,0 0,100 100,100 100,20", 0},
      // The chain starts at the first piece's end nearer the pick, its start on a tie.
      {"a chamfer of no distance only meets the corner", ShiftF(7), 0, 0, {100, 50, 0},
       "C 0,0 100,0 100,100 0,100", 0},
      {"segments that do not meet: rebuilt all the same", ShiftF(6), 0, 0, {50, 100, 0},
       "C 0,0 100,0 100,100 0,100", Msg(4869)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetFilletRadius(10);
    SetChamferDistance1(c.d1);
    SetChamferDistance2(c.d2);
    Polyline(Square(0, 0, 100));
    h().Run(kEditMode);
    Press(c.key);
    Pick(50, 0);
    Pick(c.second.x, c.second.y);
    EXPECT_EQ(Polylines(), std::vector<std::string>{c.expected});
    EXPECT_TRUE(Of(TEntityType::line).empty());
    if (c.info != 0) EXPECT_EQ(Infos(c.info), 1);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

TEST_F(PolylineJoinsTest, PiecesFallingApartBecomeOnePolylineEach) {
  // The rebuild takes whatever set 15 holds, so leftovers would turn into further polylines.
  ClearSelectionSet(kPiecesSet);
  for (TEntityRecord r : {Line({0, 0, 0}, {10, 0, 0}), Line({10, 0, 0}, {10, 10, 0}), Line({50, 0, 0}, {60, 0, 0}),
                          Line({60, 0, 0}, {60, 10, 0})}) {
    AddToSelectionSet(kPiecesSet, r);
  }
  // The rebuild is called without the command around it, so the test brackets the undo step
  // itself.
  BeginUndoStep();
  RebuildFromPieces(TRebuildSource{});
  EndUndoStep(kCornerFilletLabel);
  // The first two lines meet at (10,0) and the last two at (60,0), with a gap of 40 between the
  // pairs, hence two open chains.
  EXPECT_EQ(Polylines(), (std::vector<std::string>{"O 0,0 10,0 10,10", "O 50,0 60,0 60,10"}));
  EXPECT_EQ(SelectionSetCount(kPiecesSet), 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(PolylineJoinsTest, ARefusedPieceLeavesTheCorneredPolylineAsItWas) {
  // Two amounts of room left in the store, so that the refusal is tried at different moments of
  // the edit.
  for (int room : {0, 4}) {
    SCOPED_TRACE(room);
    Fresh();
    TEntityRecord polyline = Polyline(Square(0, 0, 100));
    Hole(polyline, 40, 40, 20);
    const std::vector<std::string> before = Polylines();
    h().Run(kEditMode);
    Press(ShiftF(6));
    Pick(50, 0);
    // The second point is only queued here; the corner is worked by the Run inside the block,
    // while the store is filled. Both guards end with the block, before the drawing is checked.
    h().Point(100, 50);
    {
      testing::TStoreFilledBut filled(DrawingStore(), room);
      testing::TDiskFull full;
      h().Run();
    }
    EXPECT_EQ(Polylines(), before);
    EXPECT_TRUE(Of(TEntityType::line).empty());
    EXPECT_EQ(Infos(Msg(5041)), 1) << "told once";
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

}  // namespace polyline_joins_test
}  // namespace
}  // namespace kv
