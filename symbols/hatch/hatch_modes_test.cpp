/*
 * Drives the hatch command and its worker through the engine harness and checks the drawing they
 * leave behind. The fixture replaces the selection and point-sequence modes, so a test feeds
 * picks, points and keys and then lets the engine run. Settings that shape the first page, such as
 * style and pattern file, have to be in place before the command starts. Results are read back
 * from the store as entities, attribute chains, undo labels, menu labels and used slots, often
 * with an integrity check at the end.
 */
#include "symbols/hatch/hatch_modes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "platform/testing/temp_folder.h"
#include "symbols/hatch/hatch_settings.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace hatch_modes_test {

constexpr std::int16_t kSequenceMode = 18;
constexpr std::int16_t kCtrlC = 3;
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// Two families: horizontal and vertical lines 10 apart.
constexpr const char* kCrossPattern = "*CROSS,two families\n1,1,0,0,0,0,10\n1,1,90,0,0,0,10\n";
// Must match the number of family lines in kCrossPattern. The tests expect one attribute more than
// this on an associatively hatched entity, so 3 for CROSS.
constexpr int kCrossFamilies = 2;

// The event lives in the mode's state, not in a local, because Wait hands its address to the
// engine, which fills it after the handler has returned.
struct TSequenceStandInState {
  TInputEvent event;
};

// The hatch command on a new drawing, with the selection (mode 503) picking what the test names
// and a stand-in for the point-sequence input (mode 18): each point appends a vertex, Enter ends
// the sequence as finished, any other key ends it with the key. The pattern file lies in the
// test's home folder.
class HatchModesTest : public testing::TConstructionFixture {
 protected:
  HatchModesTest() {
    Fresh();
    fakes_.emplace();
    RegisterHatchModes();
    testing::RegisterSelectionStandIn(selection);
    // The mode number is freed first so that the definition below takes the place of whatever was
    // registered under it. The destructor frees it again, so that this definition does not outlast
    // the test.
    UnregisterMode(kSequenceMode);
    RegisterMode(kSequenceMode, DefineMode<TSequenceStandInState, TPointSequenceRequest>(
                                    [](TSequenceStandInState& s, TPointSequenceRequest& b) {
                                      // A restart empties the caller's vertex chain, and clearing
                                      // the flag keeps the vertices if the mode is entered again
                                      // with the same block. Without the reset, a second polygon
                                      // would be appended to the first.
                                      if (*b.restart) {
                                        SetNilAddress(*b.firstVertex);
                                        SetNilAddress(*b.lastVertex);
                                        *b.restart = 0;
                                      }
                                      return Wait(s);
                                    },
                                    [](TSequenceStandInState& s, TPointSequenceRequest& b) {
                                      return SequenceEvent(s, b);
                                    }));
    // The path has to point at the temporary folder before a test opens a hatch page, since the
    // pattern named below is looked up in the file written there.
    SetPath(6, home.Path(""));
    home.Write("SRAFY.PAT", kCrossPattern);
    SetHatchPatternName("CROSS");
    SetHatchScale(1);
    SetHatchAngle(0);
    SetHatchOrigin({0, 0, 0});
  }
  ~HatchModesTest() override {
    UnregisterMode(kSequenceMode);
    fakes_.reset();
  }

  // Arms the next read: the engine is given the address of the event and told to read into it. It
  // is used both on entry and after each point, so the sequence goes on until a key arrives.
  static std::int16_t Wait(TSequenceStandInState& s) {
    s.event.wanted = 1;  // Enter comes as a key
    ModeParameterPointer() = &s.event;
    return kModeReadEvent;
  }
  // A point extends the chain through the caller's first and last addresses and waits again. A key
  // fills in the result fields and leaves, with the vertices gathered so far still in the caller's
  // chain.
  static std::int16_t SequenceEvent(TSequenceStandInState& s, TPointSequenceRequest& b) {
    if (s.event.kind == kInputEventPoint) {
      TPathCursor vertex;
      InitPathCursor(vertex);
      vertex.pnt = MakeVec(s.event.point[0], s.event.point[1], 0);
      AppendPathVertex(vertex, *b.firstVertex, *b.lastVertex);
      return Wait(s);
    }
    b.key = s.event.key;
    b.functionKey = FunctionKeyIndex(s.event.key);
    b.resultKind = s.event.key == testing::kEnterKey ? kOutlineFinished : kOutlineKeyEnded;
    return kModeLeave;
  }

  // The style is stored before the run because the command picks its first page from it: 4 opens
  // the associative page, 1 and 2 the exploded one.
  void Start(std::int16_t style) {
    SetHatchStyle(style);
    h().Run(kHatchMenuMode);
  }
  // A selection that takes the given entities.
  void Select(std::vector<TEntityAddress> picks) {
    selection.picks = std::move(picks);
    h().Point(1, 1);
    h().Run();
  }
  void Keys(std::initializer_list<std::int16_t> keys) {
    for (std::int16_t k : keys) h().Key(k);
    h().Run();
  }

  // The closing edge comes from the pclos flag, so the points are given without repeating the
  // first: four points make a rectangle.
  TEntityAddress ClosedPolyline(std::vector<testing::TPathPoint> points) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const testing::TPathChain path = testing::BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    return r.addr;
  }
  TEntityAddress Line(float x1, float y1, float x2, float y2) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = MakeVec(x1, y1, 0);
    r.pt2 = MakeVec(x2, y2, 0);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    return r.addr;
  }
  // Four separate lines whose ends meet, none of them closed by itself. They bound an area of 100
  // by 60 only when taken together, which is what exploded hatching works with.
  std::vector<TEntityAddress> Rectangle() {
    return {Line(0, 0, 100, 0), Line(100, 0, 100, 60), Line(100, 60, 0, 60), Line(0, 60, 0, 0)};
  }

  static TEntityRecord Read(TEntityAddress a) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, a));
    return r;
  }
  // Walks the chain from the entity's head address and gives 0 if that is nil. The limit of 100
  // ends the loop if a damaged chain runs in a circle, so the test fails instead of hanging.
  static int AttributeCount(TEntityAddress a) {
    const TEntityRecord r = Read(a);
    int n = 0;
    TAttributeRecord attribute;
    for (TEntityAddress at = r.attrHead; !IsNilAddress(at) && ReadAttribute(attribute, at) && n < 100;
         at = NextAttribute(attribute))
      ++n;
    return n;
  }
  // The hatch lines on the first layer: lines with attribute word 1.
  std::vector<TEntityRecord> HatchLines() {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::line && r.attr == kHatchLineAttribute) out.push_back(r);
    return out;
  }
  static std::int32_t UsedSlots() { return DrawingStore().UsedTotal; }

  testing::TSelectionStandIn selection;
  testing::TTempFolder home{"kv_hatch"};

 private:
  struct TFakes {
    testing::FakeLayerDisplay layerDisplay;
    testing::FakeLayerShell layerShell;
    testing::FakeEditDisplay editDisplay;
  };
  // Optional so that the fakes can be made after Fresh() in the constructor body and dropped in
  // the destructor body, before the base fixture is torn down.
  std::optional<TFakes> fakes_;
};

TEST_F(HatchModesTest, TheDrawingsStyleChoosesTheFirstPage) {
  struct TCase {
    std::int16_t style;
    std::int16_t prompt;
    const char* labels;
  };
  const TCase cases[] = {
      {4, Msg(5971),
       "8:{4054} 9:{4050}* 10:{4051} 11:{3369} 12:{3370} 13:{3371} 14:{3585} 15:{5961} 16:{4056}* 17:{4057} "
       "18:{5963} 20:{3480}"},
      {2, Msg(439),
       "8:{4054} 9:{4050} 10:{4051}* 11:{3369} 12:{3370} 13:{3371} 14:{3585} 15:{3364} 16:{3365}* 17:{3366} "
       "18:{3741} 20:{3480}"},
  };
  SetHatchOutlineHidden(false);
  for (const TCase& c : cases) {
    // The recorded prompts pile up over the loop, so they are cleared for the count of exactly one
    // prompt to hold in the second case too.
    selection.prompts.clear();
    Start(c.style);
    ASSERT_EQ(selection.prompts.size(), 1U) << c.style;
    EXPECT_EQ(selection.prompts[0], c.prompt) << c.style;
    EXPECT_EQ(testing::KeyMenuLabels(), c.labels) << c.style;
    EXPECT_EQ(HatchStyle(), c.style) << c.style;
    Keys({kBackKey});
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << c.style;
  }
}

// Follows one polyline through hatch, undo, redo and removal while the command stays open. The
// hatched flag and the attribute chain must change together, from 0 attributes to 3 and back, and
// each undo or redo covers both in one step.
TEST_F(HatchModesTest, AssociativeHatchIsStoredOnTheEntityAndRemovedAgain) {
  const TEntityAddress polyline = ClosedPolyline({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  Start(4);
  Select({polyline});
  EXPECT_TRUE(Read(polyline).hatched);
  EXPECT_EQ(AttributeCount(polyline), 1 + kCrossFamilies);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kHatchUndoLabel));
  EXPECT_TRUE(HatchLines().empty()) << "an associative hatch makes no lines";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  Undo();
  EXPECT_FALSE(Read(polyline).hatched);
  EXPECT_EQ(AttributeCount(polyline), 0);

  Redo();
  ASSERT_EQ(AttributeCount(polyline), 1 + kCrossFamilies);
  Keys({F(8)});
  EXPECT_EQ(selection.prompts.back(), Msg(5970));
  Select({polyline});
  EXPECT_FALSE(Read(polyline).hatched);
  EXPECT_EQ(AttributeCount(polyline), 0);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kHatchRemoveLabel));
  EXPECT_EQ(SelectionSetCount(kHatchBoundarySet), 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(HatchModesTest, ExplodedHatchMakesLinesThatAreNeverBoundaries) {
  const std::vector<TEntityAddress> edges = Rectangle();
  Start(1);
  Keys({F(10)});
  Keys({F(19)});
  EXPECT_TRUE(HatchLines().empty()) << "nothing collected, nothing hatched";
  Select(edges);
  // Key 19 is missing from the menus expected on the first page with nothing collected. It shows
  // up once boundaries are in the set.
  EXPECT_NE(testing::KeyMenuLabels().find("19:{5962}"), std::string::npos);
  Keys({F(19)});
  const std::vector<TEntityRecord> lines = HatchLines();
  // 5 inner horizontal lines (10..50) and 9 inner vertical ones (10..90); the edges count nothing
  // twice.
  ASSERT_GE(lines.size(), 14U);
  // The margin of 0.01 allows for float rounding at the clipped ends. A line reaching further out
  // would mean that clipping against the edges had failed.
  for (const TEntityRecord& l : lines) {
    EXPECT_GE(std::min(l.pt1.x, l.pt2.x), -0.01f);
    EXPECT_LE(std::max(l.pt1.x, l.pt2.x), 100.01f);
    EXPECT_GE(std::min(l.pt1.y, l.pt2.y), -0.01f);
    EXPECT_LE(std::max(l.pt1.y, l.pt2.y), 60.01f);
  }
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kHatchUndoLabel));
  EXPECT_EQ(SelectionSetCount(kHatchBoundarySet), 0);

  // Everything selected again, the hatch lines too: only the four edges bound the second hatch.
  std::vector<TEntityAddress> all;
  for (TEntityAddress a : h().Chain(h().layers[0])) all.push_back(a);
  Select(all);
  Keys({F(19)});
  // The exact double is the proof: had the first hatch's lines served as boundaries, they would
  // have cut the second hatch into a different number of pieces. With 14 lines the total is 28.
  EXPECT_EQ(HatchLines().size(), 2 * lines.size());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  // One undo takes back the whole second hatch and leaves the first one untouched.
  Undo();
  EXPECT_EQ(HatchLines().size(), lines.size());
}

TEST_F(HatchModesTest, AScaleOfZeroIsStoredAsOne) {
  Start(1);
  Keys({F(12)});
  h().Text("0");
  h().Run();
  EXPECT_FLOAT_EQ(HatchScale(), 1.0f);
  EXPECT_EQ(selection.prompts.back(), Msg(439)) << "back on the page it came from";
  Keys({F(12)});
  // An ordinary value passes through unchanged, which shows that the page stores what is typed and
  // replaces the zero alone here.
  h().Text("2.5");
  h().Run();
  EXPECT_FLOAT_EQ(HatchScale(), 2.5f);
}

// 37 names fill pages of 15, 15 and 7, so the test meets full pages and a short last one.
TEST_F(HatchModesTest, ThePatternListPagesByFifteenNames) {
  std::string file;
  for (int i = 1; i <= 37; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "P%02d", i);
    // Entry 33 carries text after a comma, so that choosing it later proves the stored name ends
    // before the comma.
    file += std::string("*") + name + (i == 33 ? ",with a description" : "") + "\n1,1,0,0,0,0,10\n";
  }
  home.Write("SRAFY.PAT", file);
  Start(1);
  Keys({F(11)});
  const auto firstLabel = [] { return std::string(TrimRightSpaces(GetKey(1)->label.View())); };
  // Counts the name keys in use on the current page. On the last page keys 8 to 15 must be unset,
  // otherwise names of the page before would remain selectable.
  const auto setCount = [] {
    int n = 0;
    for (int k = 1; k <= 15; ++k) n += GetKey(k)->set ? 1 : 0;
    return n;
  };
  EXPECT_EQ(firstLabel(), "P01");
  EXPECT_EQ(GetKeyMenuMode(), 2);
  struct TPage {
    std::int16_t key;
    const char* first;
    int names;
  };
  // Key 17 pages forward and key 16 back. The walk turns round once, from P31 to P16, and ends on
  // P31 again because the choice below depends on that page.
  const TPage pages[] = {{F(17), "P16", 15}, {F(17), "P31", 7}, {F(16), "P16", 15}, {F(17), "P31", 7}};
  for (const TPage& p : pages) {
    Keys({p.key});
    EXPECT_EQ(firstLabel(), p.first);
    EXPECT_EQ(setCount(), p.names) << p.first;
  }
  // The key number counts from the first name on the page: P31 is key 1, so key 3 gives P33.
  Keys({F(3)});
  EXPECT_EQ(HatchPatternName(), "P33");
  EXPECT_EQ(GetKeyMenuMode(), 0);
  EXPECT_EQ(selection.prompts.back(), Msg(439));
}

TEST_F(HatchModesTest, LeavingGivesBackTheDrawingAsItWas) {
  struct TCase {
    const char* name;
    std::vector<std::int16_t> leave;
  };
  const TCase cases[] = {{"cancelled", {kCtrlC}}, {"left", {kBackKey, kBackKey}}};
  for (const TCase& c : cases) {
    // Set to 0 in each round, so that the 1 seen while the command runs and the 0 after it are
    // both changes made by the command.
    DrawingSettings().SetByte(settings_at::kHatchingSwitch, 0);
    // Measured before the start, because the command makes its own layer record then. Taken later,
    // the count would already include that record and could not reveal one left behind.
    const std::int32_t slots = UsedSlots();
    Start(1);
    EXPECT_EQ(DrawingSettings().Byte(settings_at::kHatchingSwitch), 1) << c.name;
    Keys({F(18)});
    for (const TVec3& p : {MakeVec(0, 0, 0), MakeVec(50, 0, 0), MakeVec(50, 40, 0)}) h().Point(p.x, p.y);
    h().Key(testing::kEnterKey);
    h().Run();
    EXPECT_EQ(SelectionSetCount(kHatchBoundarySet), 1) << c.name << ": the polygon is collected";
    // This Back ends the polygon input, and the keys of the case follow. The left case thus uses
    // three Backs in all, the cancelled one a Back and then Ctrl+C.
    Keys({kBackKey});
    for (std::int16_t k : c.leave) h().Key(k);
    h().Run();
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << c.name;
    EXPECT_EQ(UsedSlots(), slots) << c.name << ": the polygon and its layer record are gone";
    EXPECT_EQ(DrawingSettings().Byte(settings_at::kHatchingSwitch), 0) << c.name;
    EXPECT_EQ(SelectionSetCount(kHatchBoundarySet), 0) << c.name;
    EXPECT_TRUE(Entities().empty()) << c.name;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << c.name;
  }
}

// On this page the polygon is hatched as soon as Enter finishes it, with no key 19. It is a real
// entity of the drawing, so it outlives the command, unlike the boundary polygons of the exploded
// page.
TEST_F(HatchModesTest, APolygonOnTheAssociativePageStaysHatched) {
  Start(4);
  Keys({F(18)});
  for (const TVec3& p : {MakeVec(0, 0, 0), MakeVec(50, 0, 0), MakeVec(50, 40, 0)}) h().Point(p.x, p.y);
  h().Key(testing::kEnterKey);
  h().Run();
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kHatchPolygonLabel));
  Keys({kBackKey, kBackKey});
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  const std::vector<TEntityRecord> kept = Entities();
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].type, TEntityType::polyline);
  EXPECT_TRUE(kept[0].pclos);
  EXPECT_TRUE(kept[0].hatched);
  EXPECT_EQ(AttributeCount(kept[0].addr), 1 + kCrossFamilies);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Calls the worker without the menu command, so the test does itself what a caller must do: gather
// the boundary in a set, aim a filter at it, describe one family and fill the block.
TEST_F(HatchModesTest, TheWorkerHatchesTheBoundaryItIsHanded) {
  const std::vector<TEntityAddress> edges = Rectangle();
  TEntityRecord r;
  for (TEntityAddress a : edges)
    if (ReadEntity(r, a)) AddToSelectionSet(kHatchBoundarySet, r);
  TEntityFilter filter;
  // The filter is initialised over all layers first and then narrowed to the boundary set, so the
  // four edges are what the worker finds.
  InitEntityFilterAllLayers(filter);
  SetFilterSelectionSet(filter, kHatchBoundarySet);
  THatchFamily family;
  family.line.angle = 0;
  family.line.offset = MakeVec(0, 10, 0);
  TDrawAttributes attributes = CurrentEntityStyle();
  // HatchLines() recognises lines by this word, so without it the worker's output would not be
  // counted. Colour 5 is there to be found again on the created lines.
  attributes.attr = kHatchLineAttribute;
  attributes.color = 5;
  std::int16_t breakStatus = 0;
  THatchRequest block;
  std::int16_t mode = 0;
  // This fills the block and the mode number but draws nothing. The block keeps the addresses of
  // attributes, filter, family and breakStatus, so these locals must stay alive until the run
  // below has finished.
  RequestMode350({0, 0, 0}, {100, 60, 0}, &attributes, &filter, &family, 1, 0, 0, h().layers[0], {0, 0, 0}, 0,
                 1, 1, 0, &breakStatus, 1, block, mode);
  ASSERT_EQ(mode, kHatchWorkerMode);
  // Colour 0 means no override, which is why the lines are expected in colour 5 from the
  // attributes.
  EXPECT_EQ(block.colour, 0);
  h().Run(mode, &block);
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  const std::vector<TEntityRecord> lines = HatchLines();
  EXPECT_GE(lines.size(), 5U);
  for (const TEntityRecord& l : lines) EXPECT_EQ(l.color, 5);
  EXPECT_FALSE(family.headerPending);
  EXPECT_EQ(breakStatus, 0);
}

}  // namespace hatch_modes_test
}  // namespace
}  // namespace kv
