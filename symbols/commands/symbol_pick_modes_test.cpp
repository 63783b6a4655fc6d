// Picking symbols: a click into a grid cell mapped onto the symbol and snapped to its nearest
// corner, the chooser taking an insert of the drawing, its name shown, and inserts of a selection
// given another symbol in one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/testing/symbol_fixture.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "engine/feedback/object_snap.h"
#include "engine/ports/point_input.h"
#include "database/symbols/symbol_preview.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "platform/testing/temp_folder.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/commands/symbol_pick_modes.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_file_modes.h"
#include "symbols/library/symbol_files.h"
#include "symbols/commands/symbol_definition_modes.h"
#include "symbols/commands/symbol_list_modes.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_pick_modes_test {

class SymbolPickModesTest : public ::testing::Test {
 protected:
  SymbolPickModesTest() {
    // The text table is read once and kept inside the hook. A number it does not hold gives an
    // empty text.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
    SetConfiguredPath(kPathSlotSymbols, folder.Dir());
    RegisterSymbolFileModes();
    RegisterSymbolPickModes();
    RegisterSymbolDefinitionModes();
    RegisterSymbolListModes();
    UnregisterMode(kSelectionByMessageMode);
    testing::RegisterSelectionStandIn(selection);
    DrawingSettings().SetCurrentLayer(h.layers[0]);
    // The mask has the end point bit alone, so a snap can land on the ends of the diagonal, (0, 0)
    // and (100, 100), but not on its middle.
    DrawingSettings().SetWord(snap_at::kKinds, 1u << kSnapEndPoint);
    // Journals are emptied before the test's own commands run, so the last undo label read later
    // belongs to the command under test.
    InitUndoJournals();
    ClearUndoJournals();
  }
  ~SymbolPickModesTest() override {
    // The drawing store is checked after each test of this fixture, so a command that leaves
    // broken chains fails even when the test's own expectations hold.
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    testing::SelectionStandIn() = nullptr;
    CloseUndoJournals();
  }

  // A square symbol outline's diagonal from (0, 0) to (100, 100), and a current list of two
  // columns and one row whose first cell shows it; the device shows the drawing one unit a pixel.
  TSymbolDefRecord DiagonalInGrid() {
    const TEntityAddress at = testing::TSymbolFixture::Define("DIAG");
    TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
    line.pt2 = {100, 100, 0};
    testing::TSymbolFixture::AddMember(at, line);
    TSymbolDefRecord def = testing::TSymbolFixture::Def(at);
    // The extents are set to the ends of the diagonal, so the upper right corner of the symbol's
    // box is also an end point that can be snapped to.
    def.min = {0, 0, 0};
    def.max = {100, 100, 0};
    WriteSymbolDef(def);
    // The file is written while the extents reach to 100. The reload test depends on this: it
    // changes the definition in the drawing to 5 and expects 100 back from the file.
    EXPECT_EQ(WriteSymbolFile(def, folder.Path("DIAG")), 0);
    const std::string list = folder.Path("PICK.SEZ");
    std::vector<std::string> lines = NewSymbolListLines(2, 1, {});
    lines.push_back("SYM\\DIAG");
    EXPECT_TRUE(WriteSymbolList(list, lines));
    SymbolGlobals().SetListFile(list);
    SymbolGlobals().SetGridColumns(2);
    SymbolGlobals().SetGridRows(1);
    SymbolGlobals().SetGridShown(true);
    SetWorldWindow(0, 0, 640, 480);
    SetDeviceWindow(0, 0, 640, 480);
    // No side of the panel reaches past 400, so points with x from 500 up, where the tests place
    // their inserts, lie outside the grid.
    Sys().screenAreas[kAreaSidePanel] = TRect16{0, 0, 400, 200};
    // The definition carries the name its entry resolves to, as one read from the list would.
    TShortString picked;
    EXPECT_EQ(ReadSymbolListEntry(InCell(0.5f, 0.5f), picked), 0);
    diagName = picked.Str();
    def = testing::TSymbolFixture::Def(at);
    def.name = picked;
    WriteSymbolDef(def);
    return def;
  }
  // The drawing point at the fraction (fx, fy) of cell 0's picture.
  TVec3 InCell(float fx, float fy) {
    // The point is interpolated between the two corners of the cell: a fraction of 0 gives the low
    // side, 1 the high side and 0.5 the middle.
    TVec3 low, high;
    EXPECT_TRUE(SymbolGridCell(0, low, high));
    return TVec3{low.x + fx * (high.x - low.x), low.y + fy * (high.y - low.y), 0};
  }
  // Reads the entities of the first layer in chain order. Other layers are left out, and the walk
  // ends at the first record that cannot be read, so a broken chain shows as a shorter list.
  std::vector<TEntityRecord> Placed() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress at = h.Layer(h.layers[0]).first; !IsNilAddress(at);) {
      TEntityRecord e;
      if (!ReadEntity(e, at)) break;
      out.push_back(e);
      at = e.next;
    }
    return out;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  testing::TEngineHarness h;
  testing::TTempFolder folder{"kv_sympick"};
  testing::TSelectionStandIn selection;
  // The name the entry of cell 0 resolves to. It is empty until DiagonalInGrid has run, so a test
  // calls that before it inserts or looks up the symbol by this name.
  std::string diagName;
};

TEST_F(SymbolPickModesTest, AClickInACellSnapsToTheSymbolsNearestCorner) {
  const TSymbolDefRecord def = DiagonalInGrid();
  struct TCase {
    float fx, fy;
    float x, y;
  };
  // Each point lies a little off a corner of the cell, and the tolerance is a thousandth of a
  // unit, so the mapping has to be followed by a snap to give 100 or 0 this closely.
  for (const TCase c : {TCase{0.95f, 0.96f, 100, 100}, TCase{0.04f, 0.06f, 0, 0}}) {
    TVec3 p = InCell(c.fx, c.fy);
    ASSERT_TRUE(TilePointToSymbol(p, 0, def)) << c.fx;
    EXPECT_NEAR(p.x, c.x, 1e-3);
    EXPECT_NEAR(p.y, c.y, 1e-3);
  }
  TVec3 p = InCell(0.5f, 0.5f);
  EXPECT_FALSE(TilePointToSymbol(p, 5, def));  // no such cell
}

TEST_F(SymbolPickModesTest, TheChooserTakesACellWithItsCornerOrAnInsertOfTheDrawing) {
  DiagonalInGrid();
  TSymbolDefRecord picked;
  // The value 7 is neither the origin nor the corner, so a base point that was left unwritten
  // would show.
  float base[3] = {7, 7, 7};
  TSymbolChooserRequest block;
  block.def = &picked;
  block.wantBase = 1;
  block.base = base;
  const TVec3 p = InCell(0.95f, 0.96f);
  h.Point(p.x, p.y);
  h.Run(kSymbolChooserMode, &block);
  EXPECT_EQ(block.status, kSymbolPicked);
  EXPECT_EQ(picked.name.Str(), diagName);
  EXPECT_NEAR(base[0], 100, 1e-3);
  EXPECT_NEAR(base[1], 100, 1e-3);

  // An insert in the drawing, away from the grid.
  TEntityRecord insert = testing::TSymbolFixture::Insert(diagName);
  // Elements 12 and 13 of the matrix are the shift in x and y. The diagonal of the insert runs
  // from (500, 400) to (600, 500), and the click at (550, 450) hits its middle.
  insert.modmat.m[12] = 500;
  insert.modmat.m[13] = 400;
  ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
  // Definition and status are reset, so the second run cannot pass on what the first one left in
  // the block. The base is not reset: its 100 has to be overwritten with 0.
  picked = TSymbolDefRecord{};
  block.status = kSymbolPickKey;
  h.Point(550, 450);
  h.Run(kSymbolChooserMode, &block);
  EXPECT_EQ(block.status, kSymbolPicked);
  EXPECT_EQ(picked.name.Str(), diagName);
  EXPECT_EQ(base[0], 0);  // an insert gives no base point

  // A function key ends the pick without a symbol and is handed back in the block, where the
  // calling command can act on it. The status has to change here, as the run before left it at
  // picked.
  h.Key(FunctionKeyCode(4));
  h.Run(kSymbolChooserMode, &block);
  EXPECT_EQ(block.status, kSymbolPickKey);
  EXPECT_EQ(block.key, FunctionKeyCode(4));
}

// The same spot near the drawn corner of the cell: the click takes the corner, Enter at the cursor
// (which the screen elements see as a click) the symbol's origin.
TEST_F(SymbolPickModesTest, EnterOnACellGivesTheOriginWhereAClickGivesTheNearCorner) {
  DiagonalInGrid();
  const TVec3 p = InCell(0.95f, 0.96f);
  struct TCase {
    const char* name;
    bool enter;
    float x, y;
  };
  // The click is repeated after Enter to show that the way one pick ended does not carry over to
  // the next, even though the cursor stays at the same spot.
  for (const TCase c : {TCase{"click", false, 100, 100}, TCase{"enter", true, 0, 0}, TCase{"click again", false, 100, 100}}) {
    TSymbolDefRecord picked;
    float base[3] = {7, 7, 7};
    TSymbolChooserRequest block;
    block.def = &picked;
    block.wantBase = 1;
    block.base = base;
    if (c.enter) {
      // Enter carries no point of its own, so the cursor is first moved over the cell.
      h.Hover(p.x, p.y);
      h.Key(testing::kEnterKey);
    } else {
      h.Point(p.x, p.y);
    }
    h.Run(kSymbolChooserMode, &block);
    EXPECT_EQ(block.status, kSymbolPicked) << c.name;
    EXPECT_EQ(picked.name.Str(), diagName) << c.name;
    EXPECT_NEAR(base[0], c.x, 1e-3) << c.name;
    EXPECT_NEAR(base[1], c.y, 1e-3) << c.name;
    EXPECT_EQ(base[2], 0) << c.name;
  }
}

TEST_F(SymbolPickModesTest, InsertsOfTheSelectionAreRenamedInOneUndoStep) {
  DiagonalInGrid();
  // OTHER is given no members here, so its inserts are clicked at their insertion point, as (500,
  // 400) below.
  testing::TSymbolFixture::Define("OTHER");
  std::vector<TEntityAddress> inserts;
  for (float x : {500.f, 600.f}) {
    TEntityRecord insert = testing::TSymbolFixture::Insert("OTHER");
    insert.modmat.m[12] = x;
    insert.modmat.m[13] = 400;
    ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
    inserts.push_back(insert.addr);
  }
  selection.picks = inserts;
  h.Point(500, 400);                   // the symbol to replace: an insert of OTHER
  const TVec3 cell = InCell(0.5f, 0.5f);
  h.Point(cell.x, cell.y);             // the new one: DIAG from the grid
  h.Point(5, 5);                       // the selection
  h.Key(kBackKey);
  h.Run(kReplaceSymbolMode);
  // A single frame 0 is left once the command has returned. A mode still waiting for input would
  // leave its own frame as well.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::vector<TEntityRecord> placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  for (const TEntityRecord& e : placed) EXPECT_EQ(e.symname.Str(), diagName);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3820)));
  // One call has to bring back both names, which it can do only if the two changes were journalled
  // as a single step.
  Undo();
  for (const TEntityRecord& e : Placed()) EXPECT_EQ(e.symname.Str(), "OTHER");
}

// F8 takes every insert of the old symbol on the layers the user may edit; a locked layer keeps its own.
TEST_F(SymbolPickModesTest, F8ReplacesInTheWholeDrawingOnEditableLayers) {
  DiagonalInGrid();
  testing::TSymbolFixture::Define("OTHER");
  testing::TSymbolFixture::Define("THIRD");
  struct TPlaced {
    TEntityAddress layer;
    const char* name;
    float x;
  };
  std::vector<TEntityAddress> inserts;
  // The first layer holds an insert to be replaced and one of another symbol that must stay. The
  // second layer holds two inserts of the old symbol and is locked below.
  for (const TPlaced p : {TPlaced{h.layers[0], "OTHER", 500}, TPlaced{h.layers[0], "THIRD", 900},
                          TPlaced{h.layers[1], "OTHER", 600}, TPlaced{h.layers[1], "OTHER", 650}}) {
    TEntityRecord insert = testing::TSymbolFixture::Insert(p.name);
    insert.modmat.m[12] = p.x;
    insert.modmat.m[13] = 400;
    ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), p.layer));
    inserts.push_back(insert.addr);
  }
  TLayerRecord locked;
  ASSERT_TRUE(ReadLayer(h.layers[1], locked));
  // This flag takes the layer out of those the user may edit. It is set after the inserts have
  // been added, so they are on the layer when the command runs.
  locked.owneratr = true;
  ASSERT_TRUE(WriteLayer(locked));
  h.Point(500, 400);  // the symbol to replace: OTHER
  const TVec3 cell = InCell(0.5f, 0.5f);
  h.Point(cell.x, cell.y);
  h.Key(FunctionKeyCode(8));
  h.Key(kBackKey);
  h.Run(kReplaceSymbolMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // The record is read from the store again, as the records filled above are local copies from
  // before the command. An unreadable one gives an empty name and fails the comparison.
  auto name = [](TEntityAddress a) {
    TEntityRecord e;
    return ReadEntity(e, a) ? e.symname.Str() : std::string();
  };
  EXPECT_EQ(name(inserts[0]), diagName);
  EXPECT_EQ(name(inserts[1]), "THIRD");
  EXPECT_EQ(name(inserts[2]), "OTHER");
  EXPECT_EQ(name(inserts[3]), "OTHER");
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3820)));
  locked.owneratr = false;
  ASSERT_TRUE(WriteLayer(locked));
}

TEST_F(SymbolPickModesTest, ThePickedSymbolsNameIsShown) {
  DiagonalInGrid();
  TEntityRecord insert = testing::TSymbolFixture::Insert(diagName);
  insert.modmat.m[12] = 500;
  insert.modmat.m[13] = 400;
  ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
  h.Point(550, 450);
  h.Key(kBackKey);
  h.Run(kShowSymbolNameMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  bool shown = false;
  // The name is looked for inside each line, so the words around it and the order of the messages
  // do not matter.
  for (const std::string& line : h.InfoTexts()) shown = shown || line.find(diagName) != std::string::npos;
  EXPECT_TRUE(shown);
}

// The version attribute is neither shown nor counted: F1 edits the attribute after it, and the
// symbol file is written again.
TEST_F(SymbolPickModesTest, AttributesAreEditedPastTheVersionAndTheFileWrittenAgain) {
  // The symbol is named by its full path in the temporary folder, so the file written by the
  // command is expected at this name with .SM6 added.
  const std::string name = folder.Path("ATTR");
  const TEntityAddress at = testing::TSymbolFixture::Define(name);
  TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
  line.pt2 = {100, 100, 0};
  testing::TSymbolFixture::AddMember(at, line);
  TSymbolDefRecord def = testing::TSymbolFixture::Def(at);
  struct TAttr {
    const char* name;
    std::int16_t kind;
  };
  // The version is stored first. As it is not counted, F1 stands for POPIS and F2 for KUSY, the
  // second and third attributes of the chain.
  for (const TAttr a : {TAttr{"SYMVERSION", kAttrInteger}, TAttr{"POPIS", kAttrString}, TAttr{"KUSY", kAttrInteger}}) {
    TAttributeRecord r;
    InitAttribute(r, a.kind);
    r.name = TShortString(a.name);
    // The head and tail of the chain change in the local record only, so the definition must be
    // written after the loop for the attributes to be found.
    ASSERT_TRUE(AddAttribute(r, def.attrHead, def.attrTail));
  }
  def.min = {0, 0, 0};
  def.max = {100, 100, 0};
  ASSERT_TRUE(WriteSymbolDef(def));
  TEntityRecord insert = testing::TSymbolFixture::Insert(name);
  insert.modmat.m[12] = 500;
  insert.modmat.m[13] = 400;
  ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
  h.Point(550, 450);
  h.Key(FunctionKeyCode(1));
  h.Text("Nove");
  h.Key(FunctionKeyCode(2));
  h.Text("7");
  h.Key(kBackKey);
  h.Key(kBackKey);
  h.Run(kListSymbolAttributesMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // The definition is read again, as the command worked on the stored record and not on this copy.
  def = testing::TSymbolFixture::Def(at);
  std::vector<std::string> values;
  for (TEntityAddress a = def.attrHead; !IsNilAddress(a);) {
    TAttributeRecord r;
    if (!ReadAttribute(r, a)) break;
    values.push_back(r.typ == kAttrString ? r.str.Str() : std::to_string(r.Int));
    a = r.next;
  }
  // The version keeps the 0 it was initialised with, while the two others hold the texts typed
  // after F1 and F2, in the order of the chain.
  EXPECT_EQ(values, (std::vector<std::string>{"0", "Nove", "7"}));
  EXPECT_TRUE(std::filesystem::exists(name + ".SM6"));
}

TEST_F(SymbolPickModesTest, ASymbolOfTheGridIsReloadedFromItsFile) {
  TSymbolDefRecord def = DiagonalInGrid();
  def.max = {5, 5, 0};  // changed in the drawing only
  ASSERT_TRUE(WriteSymbolDef(def));
  TEntityRecord insert = testing::TSymbolFixture::Insert(diagName);
  ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
  const TVec3 cell = InCell(0.5f, 0.5f);
  h.Point(600, 400);  // outside the grid
  h.Point(cell.x, cell.y);
  h.Key('a');
  h.Key(kBackKey);
  h.Run(kReloadSymbolMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  TSymbolDefRecord reloaded;
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), diagName, reloaded));
  EXPECT_FLOAT_EQ(reloaded.max.x, 100);

  // F1: every symbol the inserts name.
  reloaded.max = {5, 5, 0};
  ASSERT_TRUE(WriteSymbolDef(reloaded));
  // No closing key is queued for this run, so after F1 and the answer the command has to end by
  // itself.
  h.Key(FunctionKeyCode(1));
  h.Key('a');
  h.Run(kReloadSymbolMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), diagName, reloaded));
  EXPECT_FLOAT_EQ(reloaded.max.x, 100);
}

TEST_F(SymbolPickModesTest, ASymbolOfTheGridIsRedefinedFromTheSelectionsGathered) {
  DiagonalInGrid();
  TEntityRecord line = testing::TDrawingFixture::Line(610, 420);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
  TEntityRecord second = testing::TDrawingFixture::Line(700, 420);
  ASSERT_TRUE(AddEntity(second, CurrentEntityStyle(), h.layers[0]));
  TEntityRecord insert = testing::TSymbolFixture::Insert(diagName);
  insert.modmat.m[12] = 500;
  insert.modmat.m[13] = 400;
  ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
  const TVec3 cell = InCell(0.5f, 0.5f);
  // An insert of the symbol itself is refused at Shift+F8 and the cell is asked again.
  selection.picks = {line.addr, insert.addr};
  h.Point(cell.x, cell.y);
  h.Point(5, 5);
  h.Key(FunctionKeyCode(18));
  h.Key(kBackKey);
  h.Run(kRedefineSymbolMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::vector<std::string> infos = h.InfoTexts();
  EXPECT_EQ(std::count(infos.begin(), infos.end(), MessageText(Msg(1458))), 1);
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), diagName, def));
  // The refused attempt leaves the old definition as it was, and the gathering set 15 is empty
  // once the command has been left.
  EXPECT_FLOAT_EQ(def.max.x, 100);
  EXPECT_EQ(SelectionSetCount(15), 0);

  // Two selections gather; Shift+F8 before any selection asks again.
  h.Point(cell.x, cell.y);
  h.Key(FunctionKeyCode(18));
  h.Point(5, 5);
  h.Point(6, 6);
  h.Key(FunctionKeyCode(18));
  h.Point(600, 400);  // the base point
  // Each selection click takes the next set, so the two lines arrive one at a time and both have
  // to be kept for the member count of 2.
  selection.rounds = {{line.addr}, {second.addr}};
  h.Run(kRedefineSymbolMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), diagName, def));
  EXPECT_EQ(def.cnt, 2);
  TEntityRecord member;
  ASSERT_TRUE(ReadEntity(member, def.first));
  // Members are stored relative to the base point: the line starts at (610, 420) and the base is
  // (600, 400), which leaves (10, 20).
  EXPECT_FLOAT_EQ(member.pt1.x, 10);
  EXPECT_FLOAT_EQ(member.pt1.y, 20);
  EXPECT_EQ(Placed().size(), 1u);  // the lines went into the symbol; the insert stays
  EXPECT_EQ(SelectionSetCount(15), 0);
}

TEST_F(SymbolPickModesTest, TheGridPortNamesTheLabelOfTheCellUnderAPoint) {
  DiagonalInGrid();
  ASSERT_TRUE(AllocSymbolListBuffer());
  SetSymbolListLine(0, "DVERE");
  InstallSymbolGridPort();
  std::string label;
  EXPECT_EQ(SymbolGridPort().SymbolLabelAt(InCell(0.5f, 0.5f), label), 0);
  EXPECT_EQ(label, "DVERE");
  EXPECT_EQ(SymbolGridPort().SymbolLabelAt(TVec3{600, 400, 0}, label), -1);
  // The same point gave a label while the grid was shown. With the grid hidden no cell lies under
  // it, and the answer is -1 as for a point outside.
  SymbolGlobals().SetGridShown(false);
  EXPECT_EQ(SymbolGridPort().SymbolLabelAt(InCell(0.5f, 0.5f), label), -1);
  // Port and buffer are global, so they are given back here to keep them from reaching the tests
  // that follow.
  InstallPort<TSymbolGridPort>(nullptr);
  FreeSymbolListBuffer();
}

}  // namespace symbol_pick_modes_test
}  // namespace
}  // namespace kv
