// The symbol commands through the engine: a new list made with its template, the grid resized, an
// entry removed (its files offered only when they exist), a symbol inserted by points, the
// symbols menu's switches and scales, and unused definitions purged after a yes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/objects/integrity_check.h"
#include "database/symbols/symbol_preview.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "database/testing/symbol_fixture.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "platform/testing/temp_folder.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/commands/symbol_list_modes.h"
#include "symbols/commands/symbol_menu_modes.h"
#include "symbols/commands/symbol_save_mode.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/records/attributes.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_file_modes.h"
#include "symbols/lists/symbol_list_file.h"
#include "symbols/testing/file_request_stand_in.h"

namespace kv {
namespace {
namespace symbol_modes_test {

// Numbers above 10 stand for shifted keys: F(18) is Shift+F8 and F(15) is Shift+F5.
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

class SymbolModesTest : public ::testing::Test {
 protected:
  SymbolModesTest() {
    // The lambda owns its copy of the texts, so it stays valid after the constructor returns. A
    // number without a text gives an empty string.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
    SetConfiguredPath(kPathSlotSymbols, folder.Dir());
    RegisterSymbolFileModes();
    RegisterSymbolListModes();
    RegisterSymbolMenuModes();
    RegisterSymbolSaveMode();
    // The registered selection mode is dropped first, so that selections in these tests are
    // answered from the selection member.
    UnregisterMode(kSelectionByMessageMode);
    testing::RegisterSelectionStandIn(selection);
    // Placed() walks this same layer, so what a command puts on the current layer shows up there.
    DrawingSettings().SetCurrentLayer(h.layers[0]);
    // Only the path is set here; the file exists once CurrentList or a mode has written it.
    list = folder.Path("DOORS.SEZ");
    SymbolGlobals().SetListFolder(folder.Dir() + "/");
  }
  // The check runs after each test body, so a command that damages the drawing store fails its
  // test even when the test's own expectations hold.
  ~SymbolModesTest() override { EXPECT_EQ(CheckDrawingStore(), kCheckSound); }

  // Reads the file at list afresh, so a test sees what the command wrote and not what the globals
  // hold. A test working on another file has to change list first.
  std::vector<std::string> Lines() {
    TSymbolListText text;
    EXPECT_TRUE(OpenSymbolList(list, text));
    return text.lines;
  }
  // A current list of two columns and one row whose cells lie around the drawing points
  // (100, 100) and (300, 100): the device shows the drawing one unit a pixel.
  void CurrentList(const std::vector<std::string>& entries) {
    // With no template the header is five lines: two fixed ones, the columns, the rows and the
    // closing star. Entries start at the sixth.
    std::vector<std::string> lines = NewSymbolListLines(2, 1, {});
    lines.insert(lines.end(), entries.begin(), entries.end());
    ASSERT_TRUE(WriteSymbolList(list, lines));
    SymbolGlobals().SetListFile(list);
    SymbolGlobals().SetGridColumns(2);
    SymbolGlobals().SetGridRows(1);
    SetWorldWindow(0, 0, 640, 480);
    SetDeviceWindow(0, 0, 640, 480);
    // The panel of 400 by 200 shared by two columns and one row gives cells 200 wide, hence the
    // centres at x 100 and 300.
    Sys().screenAreas[kAreaSidePanel] = TRect16{0, 0, 400, 200};
  }
  // Follows the layer's chain from its first entity through next, so the result is in chain order.
  // A record that cannot be read ends the walk, and the entities before it are still returned.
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

  testing::TEngineHarness h;
  testing::TTempFolder folder{"kv_symmodes"};
  testing::TFileRequestStandIn files;
  testing::TSelectionStandIn selection;
  // Lines() and CurrentList() both go through this path, so it must be changed before either is
  // called.
  std::string list;
};

TEST_F(SymbolModesTest, ANewListGetsItsTemplateAndBecomesCurrent) {
  files.answers = {"NEW.SEZ"};
  h.Key('a');  // create it
  h.Text("POPIS");
  h.Key(F(1));  // a text attribute
  h.Text("KUSY");
  h.Key(F(2));  // an integer
  h.Key(kBackKey);
  h.Run(kSymbolFileMode);
  // Just the base frame is left, so neither the mode nor a request it made is still waiting for
  // input.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  list = folder.Path("NEW.SEZ");
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "KAVREL-SEZNAM-SYMBOLU");
  EXPECT_EQ(lines[2], "3");
  // Each attribute is stored behind a letter for its type, S for the text chosen with F1 and # for
  // the integer chosen with F2. The star closes the template.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
            (std::vector<std::string>{"SPOPIS", "#KUSY", "*"}));
  EXPECT_EQ(SymbolGlobals().ListFile().Str(), list);
  EXPECT_TRUE(SymbolGlobals().GridShown());
}

TEST_F(SymbolModesTest, AFileThatIsNoListIsRefused) {
  testing::WriteFileBytes(folder.Path("OTHER.SEZ"), "something else\r\n");
  // An answer beginning with # gives the dialog a key code instead of a file name. It is needed
  // here because the dialog is asked again after the refusal.
  files.answers = {"OTHER.SEZ", "#349"};
  h.Run(kSymbolFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(SymbolGlobals().ListFile().len, 0);
  EXPECT_FALSE(SymbolGlobals().GridShown());
}

TEST_F(SymbolModesTest, TheGridSizeRewritesLinesThreeAndFour) {
  CurrentList({"SYM\\A"});
  // Columns come first and rows second, which is why 4 lands in the third line and 6 in the
  // fourth.
  h.Text("4");
  h.Text("6");
  h.Run(kSymbolGridSizeMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[2], "4");
  EXPECT_EQ(lines[3], "6");
  // The entry must survive the rewrite of the header.
  EXPECT_EQ(lines.back(), "SYM\\A");
  EXPECT_EQ(SymbolGlobals().GridColumns(), 4);
}

TEST_F(SymbolModesTest, RemovingAnEntryOffersOnlyItsExistingFiles) {
  testing::WriteFileBytes(folder.Path("D1.SM6"), "x");
  // A file of the unresolved name in the working folder is never offered.
  CurrentList({"SYM\\D1|SYM\\MISSING", "SYM\\D2"});
  // The point falls into the first cell, whose entry names two symbols separated by a bar.
  h.Point(100, 100);
  h.Key('a');  // remove the entry
  // There is no answer queued for MISSING: its file does not exist, so no question about it may
  // come up.
  h.Key('a');  // delete the shown symbol's file
  h.Key(kBackKey);
  h.Run(kRemoveSymbolEntryMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Lines().back(), "SYM\\D2");
  // Five header lines and the one remaining entry.
  EXPECT_EQ(Lines().size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("D1.SM6")));
}

TEST_F(SymbolModesTest, ASymbolIsInsertedAtEachPointUntilAFunctionKey) {
  testing::TSymbolFixture::Define("DOOR");
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "DOOR", def));
  TInsertSymbolRequest block;
  block.def = &def;
  h.Point(50, 60);
  h.Point(70, 60);
  // A function key ends the mode and is handed back in block.key, so the caller can act on it.
  h.Key(F(3));
  h.Run(kInsertSymbolMode, &block);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(block.key, F(3));
  const std::vector<TEntityRecord> placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  // Element 12 is the x translation. The request's base is left at zero, so it equals the x of the
  // point given, 50 and then 70.
  EXPECT_FLOAT_EQ(placed[0].modmat.m[12], 50);
  EXPECT_FLOAT_EQ(placed[1].modmat.m[12], 70);
}

TEST_F(SymbolModesTest, AngleByPointingTurnsTheInsertTowardsTheSecondPoint) {
  testing::TSymbolFixture::Define("DOOR");
  TSymbolDefRecord def;
  ASSERT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "DOOR", def));
  TSymbolInsertSettings settings;
  settings.angleByPointing = true;
  ASSERT_TRUE(SetSymbolInsertSettings(settings));
  TInsertSymbolRequest block;
  block.def = &def;
  // With this setting one insert uses up two points, the first for its place and the second for
  // its direction. That is why two points leave a single insert.
  h.Point(50, 50);
  h.Point(50, 80);  // straight up: a quarter turn
  h.Key(kBackKey);
  h.Run(kInsertSymbolMode, &block);
  const std::vector<TEntityRecord> placed = Placed();
  ASSERT_EQ(placed.size(), 1u);
  // From (50, 50) to (50, 80) the direction is (0, 30), an angle of 90 degrees. Its cosine 0
  // stands in element 0 and its sine 1 in element 1.
  EXPECT_NEAR(placed[0].modmat.m[0], 0, 1e-5);
  EXPECT_NEAR(placed[0].modmat.m[1], 1, 1e-5);
  EXPECT_FLOAT_EQ(placed[0].modmat.m[12], 50);
}

TEST_F(SymbolModesTest, TheMenusScalesStayWithinTheirLimitsAndSwitchesToggle) {
  CurrentList({"SYM\\A"});
  SymbolGlobals().SetGridShown(true);
  h.Key(F(14));  // the scales menu
  h.Key(F(1));
  h.Text("0");
  h.Key(F(2));
  h.Text("12000");
  h.Key(F(4));
  h.Text("20000");  // the line-type scale is not limited
  // This key leaves the scales menu only; the one after F(16) leaves the symbols menu itself.
  h.Key(kBackKey);
  h.Key(F(16));  // explode on
  h.Key(kBackKey);
  h.Run(kSymbolsMenuMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const TSymbolInsertSettings s = SymbolInsertSettings();
  // The x and y scales are held between 0.01 and 9999, so 0 is raised to the lower limit and 12000
  // cut to the upper one.
  EXPECT_FLOAT_EQ(s.xScale, 0.01f);
  EXPECT_FLOAT_EQ(s.yScale, 9999);
  EXPECT_FLOAT_EQ(s.lineTypeScale, 20000);
  EXPECT_TRUE(s.explode);
}

TEST_F(SymbolModesTest, PurgingAsksFirstAndRemovesOnlyUnusedDefinitions) {
  testing::TSymbolFixture::Define("USED");
  testing::TSymbolFixture::Define("UNUSED");
  TEntityRecord insert = testing::TSymbolFixture::Insert("USED");
  ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
  // An insert of UNUSED deleted in an undo step: its undo would name a purged definition.
  struct TJournals {
    // A local object closes the journals even when a failed ASSERT leaves the test early.
    TJournals() { EXPECT_TRUE(InitUndoJournals()); ClearUndoJournals(); }
    ~TJournals() { CloseUndoJournals(); }
  } journals;
  TEntityRecord doomed = testing::TSymbolFixture::Insert("UNUSED");
  ASSERT_TRUE(AddEntity(doomed, CurrentEntityStyle(), h.layers[0]));
  BeginUndoStep();
  // The journal entry is made while the entity is still in the store.
  JournalEntityDeleted(doomed);
  ASSERT_TRUE(DeleteEntity(doomed));
  EndUndoStep(Msg(3279));
  // Shows that the journal holds a step; without this the later check for 0 would prove nothing.
  ASSERT_NE(LastJournalKind(TJournalSide::append), 0);
  TPurgeSymbolDefsRequest block;
  block.ask = 1;
  // The first run is declined and must leave UNUSED defined. The second run reuses the same block
  // with a yes.
  h.Key('n');
  h.Run(kPurgeSymbolDefsMode, &block);
  TSymbolDefRecord def;
  EXPECT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "UNUSED", def));
  h.Key('a');
  h.Run(kPurgeSymbolDefsMode, &block);
  EXPECT_FALSE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "UNUSED", def));
  EXPECT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "USED", def));
  // The purge has to empty the undo journal, because undoing the deletion would bring back an
  // insert whose definition is gone.
  EXPECT_EQ(LastJournalKind(TJournalSide::append), 0);
  // With nothing left to undo this must leave the drawing as it is, and the store sound.
  Undo();
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST(SymbolNamesTest, TheNextNameCountsItsDigitsUp) {
  // The width is kept while the digits suffice, so 09 becomes 10. When every digit is 9 the number
  // grows by one, 99 to 100, and a name without digits comes back unchanged.
  EXPECT_EQ(NextSymbolName("DOOR09"), "DOOR10");
  EXPECT_EQ(NextSymbolName("A99"), "A100");
  EXPECT_EQ(NextSymbolName("DOOR"), "DOOR");
  EXPECT_TRUE(IsValidSymbolFileName("DOOR10"));
  // Refused are a space, a dot, wildcards, a folder separator, the empty name and a byte outside
  // ASCII.
  for (const char* bad : {"DO OR", "A.B", "A*", "A?", "A\\B", "", "DVE\x82"}) EXPECT_FALSE(IsValidSymbolFileName(bad)) << bad;
}

TEST_F(SymbolModesTest, ASelectionSavedAsTheNextSymbolOfTheList) {
  CurrentList({"SYM\\DOOR09"});
  TSymbolInsertSettings settings;
  settings.lastName = TShortString("DOOR09");
  ASSERT_TRUE(SetSymbolInsertSettings(settings));
  TEntityRecord line = testing::TDrawingFixture::Line(10, 10);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
  selection.picks = {line.addr};
  // The buffer must exist before the save, because the attribute values of the new entry are read
  // back from it below.
  AllocSymbolListBuffer();
  // After a successful save the dialog opens again for another symbol, so a key is queued to end
  // it.
  files.answers = {"DOOR10", "#349"};
  h.Point(5, 5);   // the selection
  h.Point(10, 10);  // the base point
  h.Text("1");      // SYMVERSION
  h.Text("Dvere");  // POPIS
  h.Key(kBackKey);  // every further attribute empty
  h.Run(kSaveSymbolFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(std::filesystem::exists(folder.Path("DOOR10.SM6")));
  EXPECT_EQ(Lines().back(), "SYM\\DOOR10");
  EXPECT_EQ(SymbolInsertSettings().lastName.Str(), "DOOR10");
  // Only the beginning is compared, so whatever follows the value in the line does not matter.
  EXPECT_EQ(GetSymbolListLine(1).Str().substr(0, 5), "Dvere");
  EXPECT_TRUE(Placed().empty());  // the sources went into the symbol
  TSymbolDefRecord def;
  ASSERT_TRUE(ReadSymbolDef(def, FirstSymbolDef()));  // the only one
  std::vector<std::string> names;
  // The attributes form a chain from attrHead through next. A failed read ends the loop, and the
  // count below then shows it.
  for (TEntityAddress at = def.attrHead; !IsNilAddress(at);) {
    TAttributeRecord a;
    if (!ReadAttribute(a, at)) break;
    names.push_back(a.name.Str());
    at = a.next;
  }
  EXPECT_EQ(names.size(), 6u);  // the fixed attributes; this list has no template lines
  if (!names.empty()) EXPECT_EQ(names[0], "SYMVERSION");
}

// With collecting on, selections gather until Shift+F8; with keep-sources on they stay in the
// drawing, not highlighted, while the symbol takes copies of both.
TEST_F(SymbolModesTest, GatheredSelectionsKeptInTheDrawingBecomeOneSymbol) {
  CurrentList({});
  AllocSymbolListBuffer();
  TEntityRecord first = testing::TDrawingFixture::Line(10, 10);
  ASSERT_TRUE(AddEntity(first, CurrentEntityStyle(), h.layers[0]));
  TEntityRecord second = testing::TDrawingFixture::Line(40, 10);
  ASSERT_TRUE(AddEntity(second, CurrentEntityStyle(), h.layers[0]));
  // Each inner list answers one selection in turn, so the two lines arrive in separate rounds.
  selection.rounds = {{first.addr}, {second.addr}};
  files.answers = {"PAIR", "#349"};
  h.Key(F(19));     // collecting on
  h.Key(F(12));     // keep the sources
  h.Key(F(18));     // nothing gathered yet: asked again
  h.Point(5, 5);
  h.Point(6, 6);
  h.Key(F(18));     // on to the base point
  h.Point(10, 10);
  h.Key(kBackKey);  // every attribute empty
  h.Run(kSaveSymbolFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(SymbolInsertSettings().collectSelections);
  EXPECT_TRUE(std::filesystem::exists(folder.Path("PAIR.SM6")));
  TSymbolDefRecord def;
  ASSERT_TRUE(ReadSymbolDef(def, FirstSymbolDef()));
  // One member for each gathered line, copied since the sources stay.
  EXPECT_EQ(def.cnt, 2);
  EXPECT_EQ(Placed().size(), 2u);
  // Both selection sets must end up empty, or entities gathered here would carry over into a later
  // command.
  EXPECT_EQ(SelectionSetCount(10), 0);
  EXPECT_EQ(SelectionSetCount(15), 0);
  // Six selections are asked for: F19, F12, F18, two points and F18 again. The first four prompts
  // come while nothing is gathered, and the last two after the first point has added a line.
  EXPECT_EQ(selection.prompts,
            (std::vector<std::int16_t>{Msg(1483), Msg(1483), Msg(1483), Msg(1483), Msg(408), Msg(408)}));
}

// Shift+F5 in the save dialog switches saving into the list's folder and opens the dialog there,
// the lists folder of the list's path swapped for the symbols folder and made when missing.
TEST_F(SymbolModesTest, TheDialogsShiftF5SavesIntoTheListsOwnFolder) {
  // The folder must be there before CurrentList writes the list file into it.
  std::filesystem::create_directories(folder.Path("SEZNAMY"));
  list = folder.Path("SEZNAMY/DOORS.SEZ");
  CurrentList({});
  AllocSymbolListBuffer();
  TEntityRecord line = testing::TDrawingFixture::Line(10, 10);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
  selection.picks = {line.addr};
  // The first answer is the key that switches the folder; only then does the dialog get the name.
  files.answers = {"#" + std::to_string(F(15)), "DOOR1", "#349"};
  h.Point(5, 5);
  h.Point(10, 10);
  h.Key(kBackKey);
  h.Run(kSaveSymbolFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(SymbolInsertSettings().saveIntoListFolder);
  // The path is derived from SEZNAMY/DOORS.SEZ: SEZNAMY gives way to SYM, and the list's own name
  // DOORS becomes the folder below it.
  EXPECT_TRUE(std::filesystem::exists(folder.Path("SYM/DOORS/DOOR1.SM6")));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("DOOR1.SM6")));
  const std::vector<std::string> lines = Lines();
  // SYM\DOORS\DOOR1 has 15 characters. Only this tail is compared, so a folder path in front of it
  // makes no difference.
  EXPECT_EQ(lines.back().substr(lines.back().size() - 15), "SYM\\DOORS\\DOOR1");
}

// A folder that cannot be made is named and the symbol folder taken.
TEST_F(SymbolModesTest, AListFolderThatCannotBeMadeFallsBackToTheSymbolFolder) {
  // A plain file with the folder's name makes creating SYM/DOORS fail.
  testing::WriteFileBytes(folder.Path("SYM"), "a file where the folder would go");
  std::filesystem::create_directories(folder.Path("SEZNAMY"));
  list = folder.Path("SEZNAMY/DOORS.SEZ");
  CurrentList({});
  TSymbolInsertSettings settings;
  settings.saveIntoListFolder = true;
  ASSERT_TRUE(SetSymbolInsertSettings(settings));
  files.answers = {"#349"};
  h.Run(kSaveSymbolFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  bool named = false;
  // The text must begin with the path and a colon, so a path somewhere in the middle does not
  // count.
  for (const std::string& info : h.InfoTexts()) named = named || info.find(folder.Path("SYM") + ": ") == 0;
  EXPECT_TRUE(named);
}

TEST_F(SymbolModesTest, AnInvalidNameIsRefusedInAWarningBoxAndAskedAgain) {
  CurrentList({});
  files.answers = {"DO OR", "#349"};
  h.Run(kSaveSymbolFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_EQ(h.BoxTexts().size(), 1u);
  // Searching backwards from position 0 tests for a prefix: the box has to start with the refused
  // name on a line of its own.
  EXPECT_EQ(h.BoxTexts()[0].rfind("DO OR\r\n", 0), 0u) << h.BoxTexts()[0];
  // One prompt for the refused name and one for the repeated question.
  EXPECT_EQ(files.prompts.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("DO OR.SM6")));
}

TEST_F(SymbolModesTest, ARefusedDefinitionAddsNoEntryAndWritesNoFile) {
  CurrentList({});
  AllocSymbolListBuffer();
  // The name the command gives a symbol of the symbol folder.
  std::string name = GetPath(kPathSlotSymbols);
  // The separator is added only when the folder lacks one, otherwise the name would not match the
  // command's.
  if (name.back() != '\\' && name.back() != '/') name += '/';
  name += "LOOP";
  testing::TSymbolFixture::Define(name);
  TEntityRecord insert = testing::TSymbolFixture::Insert(name);
  ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), h.layers[0]));
  // The selection is an insert of the very symbol about to be saved, so its definition would
  // contain itself and has to be refused.
  selection.picks = {insert.addr};
  files.answers = {"LOOP", "#349"};
  h.Point(5, 5);
  h.Point(0, 0);
  h.Run(kSaveSymbolFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("LOOP.SM6")));
  // The star closing the header is still the last line, so no entry was added.
  EXPECT_EQ(Lines().back(), "*");
  EXPECT_EQ(Placed().size(), 1u);  // the insert stays where it was
}

}  // namespace symbol_modes_test
}  // namespace
}  // namespace kv
