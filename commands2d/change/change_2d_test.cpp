// The change command through the engine (the selection a stand-in that takes the entities the test
// names): page 1's properties and their value inputs, the model mode, page 2's texts on a scripted
// text service, and the undo steps they leave.
#include "commands2d/change/change_2d.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/fake_text_change.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace change_2d_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted keys are numbered after the ten plain ones, so ShiftF(5) asks for the code of function
// key 15.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

// Turns typed text into the value the command should store, using ParseLength and narrowing to
// float so that exact comparison with the record's fields holds. A failed parse is recorded with
// the text and the test carries on.
float Length(const char* typed) {
  double x = 0;
  EXPECT_TRUE(ParseLength(typed, x)) << typed;
  return static_cast<float>(x);
}

// Each test queues its input first (keys, typed values, the selection's click) and then runs the
// command, which uses it up in that order. A Run without a mode number carries on with the modes
// still on the stack, so switched-on properties last from one run to the next within a test.
class Change2DTest : public testing::TConstructionFixture {
 protected:
  Change2DTest() { Fresh(); }
  ~Change2DTest() override {
    textService.reset();
    testing::SelectionStandIn() = nullptr;
  }

  void Fresh() {
    // The old service goes while its drawing's context still exists. On the constructor's call
    // there is none yet and the reset does nothing.
    textService.reset();
    TConstructionFixture::Fresh();
    // After the new drawing's context: the text service is installed into it.
    textService.emplace();
    // Picks named for an earlier drawing must not answer a selection in this one.
    selection = testing::TSelectionStandIn{};
    RegisterChange2DMode();
    testing::RegisterSelectionStandIn(selection);
    CloseAllLayerGroups();
  }
  // The selection's answer: the entities named.
  void Select(std::vector<TEntityAddress> picks) {
    // There is room for one answer: a second Select before a run replaces the entities of the
    // first.
    selection.picks = std::move(picks);
    // The click takes its place in the input queue. Call Select after the keys and values meant to
    // come before the selection, and before text typed for the editor that follows it.
    h().Point(0, 0);
  }
  TEntityRecord Point(TVec3 at) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::pt);
    r.mrkpnt = at;
    return Add(r);
  }
  TEntityRecord Text(const std::string& text, TVec3 at = {0, 0, 0}) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::chars);
    r.start = at;
    r.txt = TShortString(text);
    // Height 10, aspect 1 and width 1 differ from the values the page 2 tests set, so an unchanged
    // text cannot pass for a changed one. In a text, width holds the weight.
    r.txtsiz = 10;
    r.aspect = 1;
    r.width = 1;
    return Add(r);
  }
  // Expects `before` to be dumped just ahead of the run under test. One undo must restore it
  // completely, so a change spread over two steps shows up as a difference. The drawing is left
  // redone, and the test can go on from there.
  void ExpectOneStepUndoneAndRedone(const std::string& before) {
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kChange2DUndoLabel));
    const std::string after = DumpDrawing();
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }

  testing::FakeTextChange& Texts() { return *textService; }

  testing::TSelectionStandIn selection;
  std::optional<testing::FakeTextChange> textService;
};

// ---- Page 1 -------------------------------------------------------------------------------------

TEST_F(Change2DTest, F8AsksTheLineTypeAtOnceAndARunWithItChangesOnlyTheLineType) {
  const TEntityRecord a = Line({0, 0, 1}, {10, 0, 2});
  const TEntityRecord b = Line({0, 5, 0}, {10, 5, 0});
  const std::string before = DumpDrawing();
  h().Key(F(8));
  h().Run(kChange2DMode);
  // The run stops when the queue is empty and the modes still waiting stay on the stack. Those
  // above the command show that a value is being asked before any selection is made.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChange2DMode, 509, 11, 3}));
  // In the line type and colour choices F(n) answers with the value n, here line type 2.
  h().Key(F(2));
  Select({a.addr});
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChange2DMode, kSelectionByMessageMode}));
  TEntityRecord want = a;
  want.linetype = 2;
  const TEntityRecord got = Reread(a);
  EXPECT_EQ(got.linetype, 2);
  EXPECT_EQ(got.color, a.color);
  EXPECT_EQ(got.width, a.width);
  EXPECT_EQ(got.factor, a.factor);
  EXPECT_EQ(got.ovrshut, a.ovrshut);
  EXPECT_EQ(got.pt1.z, 1);
  EXPECT_EQ(got.pt2.z, 2);
  EXPECT_EQ(Reread(b).linetype, b.linetype);
  ExpectOneStepUndoneAndRedone(before);

  // Switched off, F8 asks nothing; Shift+F10 leaves.
  h().Key(F(8));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChange2DMode, kSelectionByMessageMode}));
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// Every case checks all the properties, not just its own: where the case's name doesn't match, the
// expected value is the one from before the run. With "base" and 10, the line's pt1.z, the
// circle's base and the point's z become 10 as a length, while pt2.z stays 2 and the circle's hite
// is kept.
TEST_F(Change2DTest, EachPropertyGoesToEveryTypeThatHasIt) {
  struct TCase {
    const char* name;
    std::vector<std::int16_t> keys;
    std::string typed;
  };
  // Colour is answered by a second key, so it has no typed text; the others open an input that
  // takes the typed value.
  const TCase cases[] = {
      {"width", {F(9)}, "3"},       {"colour", {F(10), F(3)}, ""}, {"factor", {ShiftF(1)}, "2"},
      {"overshoot", {ShiftF(2)}, "5"}, {"base", {ShiftF(3)}, "10"}, {"top", {ShiftF(4)}, "20"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new drawing for each case, so that a value set by one case cannot satisfy the next.
    Fresh();
    const TEntityRecord line = Line({0, 0, 1}, {10, 0, 2});
    TEntityRecord circle = Round(TEntityType::circle, {0, 0, 0}, 5);
    const TEntityRecord point = Point({3, 3, 4});
    for (std::int16_t k : c.keys) h().Key(k);
    if (!c.typed.empty()) h().Text(c.typed);
    Select({line.addr, circle.addr, point.addr});
    h().Run(kChange2DMode);
    // The records held by the test are copies from before the run, so the results have to be read
    // back from the drawing.
    const TEntityRecord l = Reread(line), r = Reread(circle), p = Reread(point);
    const std::string n = c.name;
    EXPECT_EQ(l.width, n == "width" ? 3 : line.width);
    EXPECT_EQ(p.width, n == "width" ? 3 : point.width);
    EXPECT_EQ(r.color, n == "colour" ? 3 : circle.color);
    EXPECT_EQ(l.factor, n == "factor" ? Length("2") : line.factor);
    EXPECT_EQ(r.ovrshut, n == "overshoot" ? Length("5") : circle.ovrshut);
    EXPECT_EQ(l.pt1.z, n == "base" ? Length("10") : 1);
    EXPECT_EQ(l.pt2.z, n == "top" ? Length("20") : 2);
    EXPECT_EQ(r.base, n == "base" ? Length("10") : circle.base);
    EXPECT_EQ(r.hite, n == "top" ? Length("20") : circle.hite);
    // A point has only its z: the base sets it, the top leaves it.
    EXPECT_EQ(p.mrkpnt.z, n == "base" ? Length("10") : 4);
    EXPECT_EQ(Shown(Msg(1612)), 0);
  }
}

TEST_F(Change2DTest, TheColourRecoloursTheVisibleAttributesOnly) {
  TEntityRecord line = Line({0, 0, 0}, {10, 0, 0});
  TAttributeRecord shown, hidden;
  for (TAttributeRecord* a : {&shown, &hidden}) {
    InitAttribute(*a, kAttrString);
    a->name = TShortString(a == &shown ? "SHOWN" : "HIDDEN");
    a->str = TShortString("value");
    a->visible = a == &shown ? 1 : 0;
    a->txtcolor = 1;
    ASSERT_TRUE(AddAttribute(*a, line.attrHead, line.attrTail));
  }
  // AddAttribute changed the chain's head and tail in this copy of the line alone; without storing
  // it, the drawing's line would not lead to its attributes.
  ASSERT_TRUE(UpdateEntity(line));
  TAttributeRecord a;
  ASSERT_TRUE(ReadAttribute(a, hidden.addr));
  const std::int16_t hiddenColour = a.txtcolor;
  const std::string before = DumpDrawing();
  h().Keys({F(10), F(5)});
  Select({line.addr});
  h().Run(kChange2DMode);
  EXPECT_EQ(Reread(line).color, 5);
  ASSERT_TRUE(ReadAttribute(a, shown.addr));
  EXPECT_EQ(a.txtcolor, 5);
  ASSERT_TRUE(ReadAttribute(a, hidden.addr));
  EXPECT_EQ(a.txtcolor, hiddenColour);
  ExpectOneStepUndoneAndRedone(before);
}

// An unchanged dump would not rule out an empty undo step, so the last label is checked as well.
TEST_F(Change2DTest, NothingSwitchedOnIsSaidAndMakesNoStep) {
  const TEntityRecord line = Line({0, 0, 0}, {10, 0, 0});
  const std::string before = DumpDrawing();
  Select({line.addr});
  h().Run(kChange2DMode);
  EXPECT_EQ(Shown(Msg(1612)), 1);
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(testing::LastUndoLabel(), "");
}

TEST_F(Change2DTest, TheModelModeTakesThePickedLinesValuesAndShiftF7SwitchesAllSeven) {
  CurrentEntityStyle().color = 6;
  CurrentEntityStyle().linetype = 3;
  CurrentEntityStyle().width = 2;
  const TEntityRecord model = Line({0, 100, 7}, {50, 100, 9});
  // The style goes back to 1 before the target is drawn, so 6, 3 and 2 can reach the target only
  // from the model.
  CurrentEntityStyle().color = 1;
  CurrentEntityStyle().linetype = 1;
  CurrentEntityStyle().width = 1;
  const TEntityRecord target = Line({0, 0, 0}, {10, 0, 0});
  h().Key(ShiftF(6));
  // The middle of the model line, which runs from x = 0 to 50 at y = 100.
  h().Point(25, 100);
  h().Run(kChange2DMode);
  EXPECT_EQ(Shown(Msg(1740)), 1);
  // On page 1 the pick supplies values but the properties still have to be switched on; Shift+F7
  // does so for all of them. The model's heights 7 and 9 then arrive as the target's pt1.z and
  // pt2.z.
  h().Key(ShiftF(7));
  const std::string before = DumpDrawing();
  Select({target.addr});
  h().Run();
  const TEntityRecord t = Reread(target);
  EXPECT_EQ(t.color, 6);
  EXPECT_EQ(t.linetype, 3);
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.pt1.z, 7);
  EXPECT_EQ(t.pt2.z, 9);
  ExpectOneStepUndoneAndRedone(before);
  EXPECT_EQ(Reread(model).color, 6);
}

TEST_F(Change2DTest, AModelPickedOnAWallTakesTheOpeningUnderThePointer) {
  testing::FakeVectoriser vectoriser;
  vectoriser.segments[static_cast<int>(TEntityType::wall)] = {{MakeVec(0, 100, 0), MakeVec(200, 100, 0)}};
  // The opening covers x = 80 to 120 of a wall from 0 to 200, so the pick at (100, 100) hits both.
  // Taking the wall instead would give colour 2 and top 300 rather than 7 and 210.
  vectoriser.segments[static_cast<int>(TEntityType::wallOpen)] = {{MakeVec(80, 100, 0), MakeVec(120, 100, 0)}};
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  MakeLineAxis(wall.Bound, MakeVec(0, 100, 0), MakeVec(200, 100, 0));
  SetAxisWidth(wall.Bound, 20);
  SetAxisTop(wall.Bound, 300);
  wall.color = 2;
  wall = Add(wall);
  TEntityRecord opening;
  InitEntityRecord(opening, TEntityType::wallOpen);
  opening.Bound = wall.Bound;
  opening.Bound.base = 90;
  opening.Bound.hite = 210;
  opening.color = 7;
  wall = Reread(wall);
  ASSERT_TRUE(AddWallItem(opening, wall));
  // AddWallItem was given the wall's record in memory; this writes that record back to the
  // drawing.
  ASSERT_TRUE(UpdateEntity(wall));
  const TEntityRecord target = Line({0, 0, 0}, {10, 0, 0});
  h().Key(ShiftF(6));
  h().Point(100, 100);
  // After a model pick these keys switch colour, base and top on without asking for values, so no
  // answers are queued between them.
  h().Keys({F(10), ShiftF(3), ShiftF(4)});
  Select({target.addr});
  h().Run(kChange2DMode);
  const TEntityRecord t = Reread(target);
  EXPECT_EQ(t.color, 7);
  EXPECT_EQ(t.pt1.z, 90);
  EXPECT_EQ(t.pt2.z, 210);
}

TEST_F(Change2DTest, ABreakKeepsWhatWasChangedInTheOneStep) {
  std::vector<TEntityAddress> lines;
  for (int i = 0; i < 5; ++i) lines.push_back(Line({0, float(i), 0}, {10, float(i), 0}).addr);
  const std::string before = DumpDrawing();
  testing::FakeBreak keys;
  // The break is asked for ahead of each entity: two clear answers let two lines change, and the
  // stop on the third leaves lines three to five as they were.
  keys.breaks = {kBreakNone, kBreakNone, kBreakStop};
  h().Keys({F(10), F(4)});
  Select(lines);
  h().Run(kChange2DMode);
  int changed = 0;
  for (TEntityAddress a : lines) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, a));
    changed += r.color == 4;
  }
  EXPECT_EQ(changed, 2);
  ExpectOneStepUndoneAndRedone(before);
}

// A display that fails at its nth drawing of an entity.
class TFailingDisplay final : public testing::TPortFake<TEditDisplayPort> {
 public:
  void BeginDeviceDraw() override { calls.push_back("begin"); }
  void EndDeviceDraw() override { calls.push_back("end"); }
  void DrawEntity(const TEntityRecord&, int mode) override {
    // Drawings in other modes are not counted. The count is raised before it is compared, so
    // failAt = 1 fails at the first drawing and the default 0 does not fail at all.
    if (mode == kDrawDraw && ++draws == failAt) throw std::runtime_error("the display is lost");
  }
  void FormatFileErrorText(std::int32_t, std::string_view) override {}
  void ReportEntityError(std::int16_t, TEntityType) override {}
  int failAt = 0, draws = 0;
  std::vector<std::string> calls;
};

// Calls the run directly instead of through the engine, so that the exception reaches the test.
// The selection set and filter that the command would have prepared are therefore filled by hand.
TEST_F(Change2DTest, AFailureInsideARunClosesTheBatchTheCursorAndTheStep) {
  std::vector<TEntityRecord> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(Line({0, float(i), 0}, {10, float(i), 0}));
  const std::string before = DumpDrawing();
  ClearSelectionSet(kSelectionResultSet);
  for (TEntityRecord& r : lines) {
    r = Reread(r);
    ASSERT_TRUE(AddToSelectionSet(kSelectionResultSet, r));
  }
  // make_unique value-initialises the state, so the toggles start at 0 and colour is the one
  // property on.
  auto s = std::make_unique<TChange2DState>();
  InitEntityFilter(s->filter);
  SetFilterSelectionSet(s->filter, kSelectionResultSet);
  s->toggles[kToggleC] = 1;
  s->colour = 4;
  // Forgets earlier calls, so a "restore cursor" found below belongs to the failing run.
  h().status.calls.clear();
  {
    // The failing display lives for this block only, so the Undo below does not meet it.
    TFailingDisplay display;
    display.failAt = 2;
    EXPECT_THROW(ChangeSelectedEntities(*s, false), std::runtime_error);
    EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "end"}));
  }
  const std::vector<std::string>& status = h().status.calls;
  EXPECT_NE(std::find(status.begin(), status.end(), "restore cursor"), status.end());
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kChange2DUndoLabel));
  // The step must be closed despite the exception, or the work done before the failure could not
  // be taken back.
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

// ---- Page 2 -------------------------------------------------------------------------------------

TEST_F(Change2DTest, TheDialogsPropertiesGoToEveryTextInOneStep) {
  const TEntityRecord a = Text("A"), b = Text("B"), c = Text("C");
  const TEntityRecord line = Line({0, 0, 0}, {10, 0, 0});
  TChangeData& answer = Texts().answer;
  // Each value in the dialog's answer has its own flag saying whether it is to be changed.
  answer.ChangeHeight = answer.ChangeWeight = answer.ChangeSlant = answer.ChangeAspect = answer.ChangeFontname = true;
  answer.Height = 50;
  answer.Weight = 3;
  answer.Slant = 0.25f;
  answer.Aspect = 0.75f;
  answer.FontName = "SISO";
  const std::string before = DumpDrawing();
  h().Keys({ShiftF(8), ShiftF(5)});
  // The line is selected along with the texts to show that page 2 passes over other types: it is
  // missing from the applied list and keeps its width.
  Select({a.addr, b.addr, c.addr, line.addr});
  h().Run(kChange2DMode);
  // The dialog comes up once for the run, not once for each text.
  ASSERT_EQ(Texts().shown.size(), 1U);
  EXPECT_EQ(Texts().applied, (std::vector<std::string>{"A", "B", "C"}));
  for (const TEntityRecord& t : {a, b, c}) {
    const TEntityRecord r = Reread(t);
    EXPECT_EQ(r.txtsiz, 50);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.slant, 0.25f);
    EXPECT_EQ(r.aspect, 0.75f);
    EXPECT_EQ(r.font.Str(), "ISO");
  }
  EXPECT_EQ(Reread(line).width, line.width);
  ExpectOneStepUndoneAndRedone(before);
}

TEST_F(Change2DTest, TheContentsOfOneTextAreEditedOrTheTextDeleted) {
  const TEntityRecord a = Text("ABC"), b = Text("XY");
  const std::string before = DumpDrawing();
  // Shift+F8 turns to page 2, where Shift+F2 stands for the contents; on page 1 the same key is
  // the overshoot.
  h().Keys({ShiftF(8), ShiftF(2)});
  Select({a.addr});
  h().Text("NEW");
  h().Run(kChange2DMode);
  EXPECT_EQ(Reread(a).txt.Str(), "NEW");
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChange2DMode, kSelectionByMessageMode}));
  Select({b.addr});
  // The editor opens with the old text, so XY takes two backspaces to empty before Enter confirms
  // it.
  h().Keys({testing::kBackspaceKey, testing::kBackspaceKey, testing::kEnterKey});
  h().Run();
  EXPECT_EQ(Entities().size(), 1U) << "an empty text is deleted";
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kChange2DUndoLabel));
  // These undos take back both edits. The dump they must reach already holds both texts, so adding
  // a text through the fixture is not itself undone.
  Undo();
  Undo();
  Undo();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

TEST_F(Change2DTest, ThreeTextsComeToTheEditorInTheSelectionsOrder) {
  const TEntityRecord a = Text("A"), b = Text("B"), c = Text("C");
  h().Keys({ShiftF(8), ShiftF(2)});
  // Neither the order of creation nor the alphabet, so the order in the applied list can come only
  // from the selection.
  Select({c.addr, a.addr, b.addr});
  h().Text("1");
  h().Text("2");
  h().Run(kChange2DMode);
  // B is already listed although its contents have not been answered, so the service gets each
  // text before its editor opens.
  EXPECT_EQ(Texts().applied, (std::vector<std::string>{"C", "A", "B"}));
  ASSERT_GE(h().Frames().size(), 3U);
  EXPECT_EQ(h().Frames()[2], 8) << "the third text waits in the editor";
  h().Text("3");
  h().Run();
  EXPECT_EQ(Reread(c).txt.Str(), "1");
  EXPECT_EQ(Reread(a).txt.Str(), "2");
  EXPECT_EQ(Reread(b).txt.Str(), "3");
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChange2DMode, kSelectionByMessageMode}));
}

TEST_F(Change2DTest, ALongTextIsSaidAndItsFirst132CharactersEdited) {
  const std::string text(140, 'x');
  const TEntityRecord a = Text(text);
  h().Keys({ShiftF(8), ShiftF(2)});
  Select({a.addr});
  // Enter alone accepts what the editor shows: of 140 characters the last 8 are lost even though
  // nothing was typed.
  h().Key(testing::kEnterKey);
  h().Run(kChange2DMode);
  EXPECT_EQ(Shown(Msg(969)), 1);
  EXPECT_EQ(Reread(a).txt.Str(), text.substr(0, kEditedTextMax));
}

TEST_F(Change2DTest, ACancelledDialogSetsNoPropertyAndARunWithoutOneIsSaid) {
  const TEntityRecord a = Text("A");
  Texts().confirmed = false;
  // The flag is set on purpose: a cancelled dialog must be ignored even when its answer holds a
  // change.
  Texts().answer.ChangeHeight = true;
  const std::string before = DumpDrawing();
  h().Keys({ShiftF(8), ShiftF(5)});
  Select({a.addr});
  h().Run(kChange2DMode);
  EXPECT_EQ(Texts().shown.size(), 1U);
  EXPECT_EQ(Shown(Msg(1612)), 1);
  EXPECT_TRUE(Texts().applied.empty());
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  // The toggle stays on: pressed again it is switched off without asking.
  h().Key(ShiftF(5));
  h().Run();
  EXPECT_EQ(Texts().shown.size(), 1U);
}

TEST_F(Change2DTest, AModelTextSwitchesTheFivePropertiesOn) {
  TEntityRecord model;
  InitEntityRecord(model, TEntityType::chars);
  model.start = MakeVec(0, 100, 0);
  model.txt = TShortString("MODEL");
  model.txtsiz = 30;
  model.aspect = 0.5f;
  model.slant = 0.1f;
  // The style's width is 2 only while the model is added. The target is made after it returns to
  // 1, so its weight of 2 must come from the model.
  CurrentEntityStyle().width = 2;
  model = Add(model);
  CurrentEntityStyle().width = 1;
  const TEntityRecord target = Text("T");
  // No property key follows the model pick: unlike on page 1, picking a model text switches its
  // five properties on by itself.
  h().Keys({ShiftF(8), ShiftF(6)});
  h().Point(0, 100);
  Select({target.addr});
  h().Run(kChange2DMode);
  EXPECT_EQ(Texts().models, (std::vector<std::string>{"MODEL"}));
  EXPECT_EQ(Texts().applied, (std::vector<std::string>{"T"}));
  const TEntityRecord t = Reread(target);
  EXPECT_EQ(t.txtsiz, 30);
  EXPECT_EQ(t.aspect, 0.5f);
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.slant, 0.1f);
  EXPECT_EQ(t.font.Str(), "ISO");
}

TEST_F(Change2DTest, WithoutATextServiceThePageChangesNothing) {
  const TEntityRecord a = Text("A");
  Texts().answer.ChangeHeight = true;
  Texts().answer.Height = 99;
  h().Keys({ShiftF(8), ShiftF(5)});
  Select({a.addr});
  // Installing returns the service that was there. It is put back after the run so that the
  // fixture takes down the state it set up.
  TTextChangePort* service = InstallTextChangePort(nullptr);
  h().Run(kChange2DMode);
  InstallTextChangePort(service);
  EXPECT_EQ(Reread(a).txtsiz, 10);
}

}  // namespace change_2d_test
}  // namespace
}  // namespace kv
