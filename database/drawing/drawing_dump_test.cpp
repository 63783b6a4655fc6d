// The structural dump of a drawing and the random edit steps that soak tests compare it across:
// equal drawings dump equal wherever their records lie, a move there and back dumps equal, the
// order of holes and sub-contours does not count, every change that undo must bring back shows
// and what it need not bring back does not; and a long random run keeps the drawing sound, so
// the steps can be trusted when undo replays them.
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_chains.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/invariants.h"
#include "database/testing/random_edits.h"

namespace kv {
namespace {

using testing::DumpDifferences;
using testing::DumpDrawing;
using testing::TDrawingFixture;
using testing::TEditKind;
using testing::TEditStep;
using testing::TRandomEdits;

// Three decimals are kept for small values and fewer as the value grows: -12.0626 gives -12.063,
// while 5000.004 loses its last digit and 123456.78 keeps one decimal. At 1234567 the text falls
// back to six significant digits. The case -0.0004 pins that a value rounded to zero is written
// without a minus sign.
TEST(DrawingDump, RealsAreRoundedToTheirStep) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},           {-0.0004, "0"},        {1.5, "1.5"},           {2.9996, "3"},
      {-12.0626, "-12.063"}, {4095.9999, "4096"}, {5000.004, "5000"},    {65535.996, "65536"},
      {123456.78, "123456.8"}, {1234567, "1.23457e+06"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::DumpReal(c.value), c.text) << c.value;
}

// Near 1 a difference of 0.001 passes and one of 0.003 does not, so the tolerance lies between
// them; at 5000 a difference of 0.01 passes as well. A real may lose its decimal point by
// rounding, so x=1 must still match x=1.001. Whole numbers, hex text, names and extra words have
// no tolerance.
TEST(DrawingDump, DifferencesTakeRealsWithinTheirStepAndEverythingElseExactly) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"x=1.001", "x=1.002", true},
      {"x=1", "x=1.001", true},
      {"x=1", "x=1.003", false},
      {"p=(1, 2, 3)", "p=(1.001, 2, 2.999)", true},
      {"p=(1, 2, 3)", "p=(1, 2.5, 3)", false},
      {"x=5000.01", "x=5000.02", true},
      {"index=3", "index=4", false},
      {"txt=4142", "txt=4143", false},
      {"attribute name=\"A1\"", "attribute name=\"A2\"", false},
      {"entity type=1", "entity type=1 x", false},
  };
  for (const auto& c : cases) {
    // An empty result means the dumps are equal; otherwise the text itself goes into the failure
    // message.
    const std::string difference = DumpDifferences(c.a, c.b);
    EXPECT_EQ(difference.empty(), c.same) << c.a << " / " << c.b << "\n" << difference;
  }
  // Only the lines that differ, numbered.
  EXPECT_EQ(DumpDifferences("a\nb=1\nc\n", "a\nb=2\nc\n"), "-2: b=1\n+2: b=2\n");
  EXPECT_EQ(DumpDifferences("a\nc\n", "a\nb\nc\n"), "+2: b\n");
}

// 150 random steps on the layers, the steps given back.
std::vector<TEditStep> RandomDrawing(const std::vector<TEntityAddress>& layers, std::uint32_t seed, int steps = 150) {
  // A step is drawn only after the one before it has been applied, so the generator can choose
  // from the drawing as it then is. The returned steps can be replayed through ApplyEditStep
  // without a generator.
  TRandomEdits edits(seed, layers);
  std::vector<TEditStep> done;
  for (int i = 0; i < steps; ++i) {
    done.push_back(edits.Next());
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this function
    // has to return the steps.
    EXPECT_TRUE(edits.Apply(done.back())) << testing::DescribeEditStep(done.back());
  }
  return done;
}

// The addresses of every entity of the layers, in chain order.
std::vector<TEntityAddress> EntityAddresses(const TDrawingFixture& d) {
  std::vector<TEntityAddress> addresses;
  for (const TEntityAddress layer : d.layers) {
    // Layer by layer in chain order, so the same index in the lists of two equal drawings means
    // the same entity.
    for (const TEntityAddress at : d.Chain(layer)) addresses.push_back(at);
  }
  return addresses;
}

// The first drawing lives in an inner scope and is gone before the second fixture is built; only
// its dump, steps and addresses outlive it. The second drawing replays the same steps over a store
// with other free places, and its dump must match to the last character.
TEST(DrawingDump, EqualDrawingsDumpEqualWhereverTheirRecordsLie) {
  std::string first;
  std::vector<TEditStep> steps;
  std::vector<TEntityAddress> addresses;
  {
    TDrawingFixture d(3);
    steps = RandomDrawing(d.layers, 7);
    first = DumpDrawing();
    addresses = EntityAddresses(d);
  }
  TDrawingFixture d(3);
  // Slots held during the first half of the same edits and given back then: the records take
  // other places.
  TEntityAddress held;
  ASSERT_TRUE(AllocRecordChain(DrawingStore(), held, 300, true));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // With 150 steps the slots are given back just before step 75, so steps 0 to 74 run without
    // them and later records may land in the gap.
    if (i == steps.size() / 2) FreeRecordChain(DrawingStore(), held);
    // A step names its layer by its index in the list and not by an address, which is why it can
    // be replayed in another drawing.
    ASSERT_TRUE(testing::ApplyEditStep(steps[i], d.layers));
  }
  ASSERT_EQ(testing::CheckDrawingInvariants(), "");
  const std::vector<TEntityAddress> moved = EntityAddresses(d);
  // The loop below pairs the two lists by index, so equal length is a precondition and has to be
  // fatal.
  ASSERT_EQ(moved.size(), addresses.size());
  int same = 0;
  for (std::size_t i = 0; i < moved.size(); ++i) same += SameAddress(moved[i], addresses[i]) ? 1 : 0;
  // Guards the purpose of the test: if most records lay where they did before, equal dumps would
  // say nothing about independence from addresses.
  EXPECT_LT(same, static_cast<int>(moved.size()) / 2);
  EXPECT_EQ(DumpDrawing(), first);
}

// One entity of every type that stands in a layer, with children and attributes as the seeds give.
void AddOneOfEveryType(const std::vector<TEntityAddress>& layers) {
  std::uint32_t seed = 1;
  for (const TEntityType type : testing::EditEntityTypes()) {
    TEditStep step;
    step.type = type;
    // The seed also picks the layer, so the types are spread in turn: with three layers, seeds 1,
    // 2, 3 and 4 go to layers 1, 2, 0 and 1. The seed is advanced only on the next line, after its
    // use here.
    step.layer = static_cast<int>(seed % layers.size());
    step.seed = seed++;
    // A fatal failure leaves only this helper; the calling test goes on with what has been added
    // so far.
    ASSERT_TRUE(testing::ApplyEditStep(step, layers)) << testing::DescribeEditStep(step);
  }
}

// Moves every entity of the layers by the offset, as the move steps do.
void MoveAll(const std::vector<TEntityAddress>& layers, const TVec3& offset) {
  for (const TEntityAddress layer : layers) {
    TLayerRecord record;
    ASSERT_TRUE(ReadLayer(layer, record));
    for (TEntityAddress at = record.first; !IsNilAddress(at);) {
      TEntityRecord r;
      ASSERT_TRUE(ReadEntity(r, at));
      // MoveEntity changes the copy in memory and UpdateEntity stores it; when the move fails, the
      // short circuit keeps the record in the store as it was.
      ASSERT_TRUE(MoveEntity(r, offset) && UpdateEntity(r));
      at = r.next;
    }
  }
}

// Every field of every entity of the layers, reals to nine digits.
std::string ExactTexts(const std::vector<TEntityAddress>& layers) {
  std::string text;
  for (const TEntityAddress layer : layers) {
    TLayerRecord record;
    EXPECT_TRUE(ReadLayer(layer, record));
    for (TEntityAddress at = record.first; !IsNilAddress(at);) {
      TEntityRecord r;
      EXPECT_TRUE(ReadEntity(r, at));
      // Nine significant digits tell any two different single precision values apart, so the text
      // shows rounding that the dump hides.
      text += testing::DescribeEntity(r);
      at = r.next;
    }
  }
  return text;
}

// Compares the same round trip by two measures: the exact texts must differ and the dumps must
// agree. A final move of 0.01, larger than the tolerance near small values, makes sure that
// agreement is not bought by ignoring real movement.
TEST(DrawingDump, AMoveThereAndBackDumpsEqualAndASmallMoveShows) {
  TDrawingFixture d(3);
  AddOneOfEveryType(d.layers);
  const std::string before = DumpDrawing();
  const std::string exact = ExactTexts(d.layers);
  // Off the grid, so that single precision rounds on the way.
  const TVec3 there{123.456f, -78.9f, 3.3f};
  MoveAll(d.layers, there);
  EXPECT_NE(DumpDifferences(before, DumpDrawing()), "");
  MoveAll(d.layers, {-there.x, -there.y, -there.z});
  // Shows that the way back did not restore the same bits; without it the next check could pass
  // merely because nothing was rounded.
  EXPECT_NE(ExactTexts(d.layers), exact);
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  MoveAll(d.layers, {0.01f, 0, 0});
  EXPECT_NE(DumpDifferences(before, DumpDrawing()), "");
}

// A polygon with three holes and a polyline with two sub-contours, the children added in the
// order given (indices into the fixed outlines below).
std::string DumpOfOwners(const std::vector<int>& holeOrder, const std::vector<int>& voidOrder, float nudge = 0) {
  TDrawingFixture d(1);
  TEntityRecord polygon = TDrawingFixture::Polygon(5, 0);
  EXPECT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d.layers[0]));
  for (const int k : holeOrder) {
    TEntityRecord hole;
    hole.npnts = 3;
    // The outline depends on k, so the holes can be told apart: hole 2 has the vertices (20, 0),
    // (21, 1) and (22, 2). The values do not depend on the place in the given order.
    for (int i = 0; i < 3; ++i) hole.poly[i] = {float(k * 10 + i), float(i), 0};
    // Only one coordinate of hole 0 is shifted, the smallest change that a comparison of unordered
    // children could miss.
    if (k == 0) hole.poly[0].x += nudge;
    EXPECT_TRUE(AddHoleRecord(polygon, hole));
  }
  TEntityRecord polyline;
  InitEntityRecord(polyline, TEntityType::polyline);
  EXPECT_TRUE(AddEntity(polyline, CurrentEntityStyle(), d.layers[0]));
  for (const int k : voidOrder) {
    TEntityRecord sub;
    EXPECT_TRUE(AddSubContour(polyline, sub));
    for (int i = 0; i < 3; ++i) {
      TPathCursor cursor;
      InitPathCursor(cursor);
      // Sub-contour 1 gets (100, 0), (101, 1) and (102, 4).
      cursor.pnt = {float(k * 100 + i), float(i * i), 0};
      EXPECT_TRUE(AppendPathVertex(cursor, sub.firstVertex, sub.lastVertex));
    }
    // The vertices were appended through the chain ends in the copy in memory, so the sub-contour
    // has to be written again once its path is complete.
    EXPECT_TRUE(WriteSubContour(sub));
  }
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
  return DumpDrawing();
}

// Both orders must give the same text, not merely texts within the tolerance. The searches for the
// two child headings rule out that the dumps agree because children are left out, and the nudged
// hole shows that a changed child is still noticed when the order differs too.
TEST(DrawingDump, HolesAndSubContoursAreUnordered) {
  const std::string dump = DumpOfOwners({0, 1, 2}, {0, 1});
  EXPECT_EQ(DumpOfOwners({2, 0, 1}, {1, 0}), dump);
  EXPECT_NE(dump.find("hole type=28"), std::string::npos);
  EXPECT_NE(dump.find("sub-contour type=25"), std::string::npos);
  EXPECT_NE(DumpDifferences(DumpOfOwners({2, 0, 1}, {1, 0}, 0.5f), dump), "");
}

// A drawing of two layers: a line with an attribute, a polygon with a hole and a polyline of
// three vertices on L0, a circle on L1.
struct TSmallDrawing {
  TDrawingFixture d{2};
  TEntityRecord line, polygon, polyline, circle;
  TSmallDrawing() {
    line = TDrawingFixture::Line(1, 2);
    EXPECT_TRUE(AddEntity(line, CurrentEntityStyle(), d.layers[0]));
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = "COUNT";
    a.Int = 7;
    EXPECT_TRUE(AddAttribute(a, line.attrHead, line.attrTail));
    // AddAttribute updates the chain ends in the line in memory; storing the line again makes the
    // attribute reachable from its record.
    EXPECT_TRUE(StoreEntity(line, false, false, false));
    polygon = TDrawingFixture::Polygon(4, 10);
    EXPECT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d.layers[0]));
    TEntityRecord hole;
    hole.npnts = 3;
    EXPECT_TRUE(AddHoleRecord(polygon, hole));
    InitEntityRecord(polyline, TEntityType::polyline);
    // The path is built before the polyline is added, so AddEntity already receives a record with
    // both chain ends set and no second store is needed.
    for (int i = 0; i < 3; ++i) {
      TPathCursor cursor;
      InitPathCursor(cursor);
      cursor.pnt = {float(i), float(2 * i), 0};
      EXPECT_TRUE(AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex));
    }
    EXPECT_TRUE(AddEntity(polyline, CurrentEntityStyle(), d.layers[0]));
    InitEntityRecord(circle, TEntityType::circle);
    circle.Radius = 5;
    EXPECT_TRUE(AddEntity(circle, CurrentEntityStyle(), d.layers[1]));
    // The entities are numbered here, before a case takes its first dump, so numbering is not left
    // to the change under test.
    for (TEntityRecord* r : {&line, &polygon, &polyline, &circle}) EnsureEntityNumber(*r);
  }
  // The members are copies from the time of building, and their links may be stale since later
  // entities joined the chain. A change therefore starts from the stored record, or it would write
  // old links back.
  static TEntityRecord Read(const TEntityRecord& r) {
    TEntityRecord fresh;
    EXPECT_TRUE(ReadEntity(fresh, r.addr));
    return fresh;
  }
};

// Each row names one change and whether the dump has to show it. Changes marked false touch what
// undo may leave alone: a hole's copied style, selection sets from 8 up, a layer's box and its
// last number. A new stored field needs a row here on one side or the other.
TEST(DrawingDump, WhatUndoMustBringBackShowsAndWhatItNeedNotDoesNot) {
  const struct {
    const char* change;
    std::function<void(TSmallDrawing&)> apply;
    bool shows;
  } cases[] = {
      {"nothing", [](TSmallDrawing&) {}, false},
      {"a header field",
       [](TSmallDrawing& t) {
         TEntityRecord r = t.Read(t.line);
         r.color = 9;
         EXPECT_TRUE(StoreEntity(r, false, false, false));
       },
       true},
      {"a body field",
       [](TSmallDrawing& t) {
         TEntityRecord r = t.Read(t.circle);
         r.Radius = 6;
         EXPECT_TRUE(UpdateEntity(r));
       },
       true},
      {"the number",
       [](TSmallDrawing& t) {
         TEntityRecord r = t.Read(t.circle);
         r.index = 40;
         EXPECT_TRUE(StoreEntity(r, false, false, false));
       },
       true},
      {"set 0", [](TSmallDrawing& t) { EXPECT_TRUE(AddToSelectionSet(0, t.line)); }, true},
      {"set 7", [](TSmallDrawing& t) { EXPECT_TRUE(AddToSelectionSet(7, t.circle)); }, true},
      {"an attribute's value",
       [](TSmallDrawing& t) {
         TAttributeRecord a;
         EXPECT_TRUE(ReadAttribute(a, t.Read(t.line).attrHead));
         a.Int = 8;
         EXPECT_TRUE(WriteAttribute(a));
       },
       true},
      {"a layer attribute",
       [](TSmallDrawing& t) {
         TLayerRecord layer = t.d.Layer(t.d.layers[1]);
         TAttributeRecord a;
         InitAttribute(a, kAttrString);
         a.name = "NOTE";
         EXPECT_TRUE(AddAttribute(a, layer.attrHead, layer.attrTail));
         EXPECT_TRUE(WriteLayer(layer));
       },
       true},
      {"the chain order",
       [](TSmallDrawing& t) {
         TEntityRecord anchor = t.Read(t.polyline), record = t.Read(t.line);
         EXPECT_TRUE(ReorderEntity(anchor, record));
       },
       true},
      {"a hole's vertex",
       [](TSmallDrawing& t) {
         TEntityRecord hole;
         EXPECT_TRUE(ReadHoleRecord(hole, t.Read(t.polygon).firstHole, DrawingStore()));
         hole.poly[1].y += 1;
         EXPECT_TRUE(WriteHoleRecord(hole));
       },
       true},
      {"a path vertex",
       [](TSmallDrawing& t) {
         TEntityRecord r = t.Read(t.polyline);
         TPathCursor cursor;
         EXPECT_TRUE(ReadPathVertex(cursor, r.lastVertex, r.firstVertex));
         cursor.bulge = 0.5f;
         EXPECT_TRUE(WritePathVertex(cursor));
       },
       true},
      {"the layer of an entity",
       [](TSmallDrawing& t) {
         TEntityRecord r = t.Read(t.polygon);
         r.layer = t.d.layers[1];
         EXPECT_TRUE(WriteEntityHeader(r));
       },
       true},
      {"a hole's copy of its owner's style",
       [](TSmallDrawing& t) {
         TEntityRecord hole;
         EXPECT_TRUE(ReadHoleRecord(hole, t.Read(t.polygon).firstHole, DrawingStore()));
         hole.color = 12;
         EXPECT_TRUE(WriteHoleRecord(hole));
       },
       false},
      {"sets 8 and 15",
       [](TSmallDrawing& t) {
         EXPECT_TRUE(AddToSelectionSet(8, t.line));
         EXPECT_TRUE(AddToSelectionSet(15, t.circle));
       },
       false},
      {"a layer's box",
       [](TSmallDrawing& t) {
         TLayerRecord layer = t.d.Layer(t.d.layers[0]);
         layer.min = {-500, -500, -5};
         layer.max = {500, 500, 5};
         EXPECT_TRUE(WriteLayer(layer));
       },
       false},
      {"a layer's last number", [](TSmallDrawing& t) { EXPECT_GT(NextEntityNumber(t.d.layers[1]), 0); }, false},
  };
  for (const auto& c : cases) {
    // Every case gets its own drawing, so no change is seen through the effects of an earlier one.
    TSmallDrawing t;
    const std::string before = DumpDrawing();
    c.apply(t);
    // The change itself must leave the drawing sound, otherwise the comparison would describe a
    // damaged drawing.
    ASSERT_EQ(testing::CheckDrawingInvariants(), "") << c.change;
    const std::string difference = DumpDifferences(before, DumpDrawing());
    // The first row, which changes nothing, also proves that two dumps of an untouched drawing
    // agree.
    EXPECT_EQ(!difference.empty(), c.shows) << c.change << "\n" << difference;
  }
}

// Checks what a journalling derivative relies on: the hooks come in order, and the drawing is
// untouched when a change is announced.
class TCheckedOperations final : public testing::TEditOperations {
 public:
  std::string before;  // the dump before the step
  std::vector<std::string> calls;

  // Assigning a new list, instead of appending, drops the calls of the previous step.
  void BeginStep(const TEditStep&) override { calls = {"begin"}; }
  void EndStep(const TEditStep&, bool applied) override { calls.push_back(applied ? "end" : "failed"); }
  // Like Move and Remove below, it records the call and hands the work to the base class, so the
  // edit really takes place.
  bool Add(TEntityRecord& record, TEntityAddress layer) override {
    calls.push_back("add");
    return TEditOperations::Add(record, layer);
  }
  void Added(TEntityRecord& record) override {
    calls.push_back("added");
    // An entity has its number by the time it is reported as added, so a journal can refer to it
    // by that number.
    EXPECT_NE(record.index, 0);
  }
  bool Move(TEntityRecord& record, const TVec3& offset) override {
    calls.push_back("move");
    return TEditOperations::Move(record, offset);
  }
  void BeforeChange(TEntityRecord&) override {
    calls.push_back("change");
    // The announcement must come before anything is stored: a journal that reads the old state at
    // this point would otherwise save the new one.
    EXPECT_EQ(DumpDrawing(), before);
  }
  bool Remove(TEntityRecord& record) override {
    calls.push_back("remove");
    return TEditOperations::Remove(record);
  }
};

// Every step is checked for its hook order, for the soundness of the drawing and for a visible
// effect. The fixed seed makes a failure repeatable, and the step number and description in the
// message show where it began. The sets gathered on the way prove afterwards that the run reached
// every kind of step and every type.
TEST(RandomEdits, FiveHundredStepsKeepTheDrawingSoundAndEachChangesIt) {
  TDrawingFixture d(3);
  TRandomEdits edits(20240615u, d.layers);
  TCheckedOperations ops;
  testing::TInvariantChecker checker;
  std::set<int> added, changes;
  std::set<TEditKind> kinds;
  ops.before = DumpDrawing();
  for (int n = 0; n < 500; ++n) {
    const TEditStep step = edits.Next();
    const std::string what = "step " + std::to_string(n) + ": " + testing::DescribeEditStep(step);
    ASSERT_TRUE(edits.Apply(step, ops)) << what;
    ASSERT_EQ(checker.Check(), "") << what;
    // Indexed by the value of the step's kind, so the rows have to stay in the order add, move,
    // change, remove.
    const std::vector<std::string> expected[] = {
        {"begin", "add", "added", "end"}, {"begin", "move", "end"}, {"begin", "change", "end"},
        {"begin", "remove", "end"}};
    EXPECT_EQ(ops.calls, expected[static_cast<int>(step.kind)]) << what;
    std::string after = DumpDrawing();
    ASSERT_NE(DumpDifferences(ops.before, after), "") << what;
    // The dump after this step is the state before the next one, which saves a second dump and
    // gives BeforeChange its reference.
    ops.before = std::move(after);
    kinds.insert(step.kind);
    if (step.kind == TEditKind::add) added.insert(static_cast<int>(step.type));
    if (step.kind == TEditKind::change) changes.insert(static_cast<int>(step.change));
  }
  EXPECT_EQ(kinds.size(), 4u);
  EXPECT_EQ(changes.size(), 7u);
  for (const TEntityType type : testing::EditEntityTypes()) {
    EXPECT_TRUE(added.count(static_cast<int>(type))) << "type " << static_cast<int>(type) << " was never added";
  }
  // Every kind of child is in the drawing at the end.
  for (const char* child : {"hole type=28", "sub-contour type=25", "vertex kind=", "item type=33", "item type=34",
                            "item type=36", "item type=37", "    point ", "attribute kind="}) {
    // After the loop, before holds the dump of the final drawing.
    EXPECT_NE(ops.before.find(child), std::string::npos) << child;
  }
}

}  // namespace
}  // namespace kv
