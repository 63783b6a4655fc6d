// The criteria editor through the engine harness: the picking and the file-name input are
// recording stand-ins, every other input is the real one.
#include "engine/selection/criteria_editor_mode.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "engine/selection/selection_criteria.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/fake_ports.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/text_builders.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t kEditorCtrlC = 3;
constexpr std::int16_t EdKey(int n) { return FunctionKeyCode(n); }  // menu key n, 1..20

// The event is kept in the mode's state because its address is handed out on entry and filled in
// after the entry function has returned.
struct TEditorPickStandIn {
  TInputEvent event;
};

// Runs the real editor with modes 1136 and 504 replaced. A test calls Start, feeds keys, text or
// points through the harness, and then checks the frame stack, the key menu, the caller's request
// and the criteria stored in the drawing. chosenFile is set before a key that opens the file
// dialog.
class CriteriaEditor : public ::testing::Test {
 protected:
  CriteriaEditor() {
    RegisterCriteriaEditorMode();
    // The picking: a key ends it with that key, a point makes a selection.
    UnregisterMode(1136);
    // The functions capture the fixture, so they record into its vectors. The first waits for one
    // event and the second turns it into a result.
    RegisterMode(1136, DefineMode<TEditorPickStandIn, TSelectionRequest>(
                           [this](TEditorPickStandIn& s, TSelectionRequest& b) {
                             // Recorded each time the editor returns to its menu, so the vectors
                             // grow during a test; compare them right after Start when one entry
                             // is expected.
                             pickPrompts.push_back(b.prompt.Str());
                             pickFilters.push_back(b.filter);
                             s.event.wanted = 1;
                             ModeParameterPointer() = &s.event;
                             return kModeReadEvent;
                           },
                           [](TEditorPickStandIn& s, TSelectionRequest& b) {
                             if (s.event.kind == kInputEventKey) {
                               b.resultKind = kSelectionKeyEnded;
                               b.resultKey = s.event.key;
                             } else {
                               b.resultKind = kSelectionMade;
                               b.pickedPoint = {s.event.point[0], s.event.point[1], s.event.point[2]};
                             }
                             return kModeLeave;
                           }));
    // The file-name input answers `chosenFile`, or is cancelled when it is empty.
    UnregisterMode(504);
    // Answers on entry and leaves at once, so no dialog frame stays on the stack and the step
    // function has nothing to do.
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            // The kind is noted and then reset, so a dialog opened without setting
                            // it again would be recorded as kFileDialogKindNone.
                            dialogKinds.push_back(FileDialogKind());
                            FileDialogKind() = kFileDialogKindNone;
                            if (chosenFile.empty()) {
                              // Any status but 0 makes AnswerCriteriaFile go back to the files
                              // menu.
                              b.status = 2;
                              b.key = kBackKey;
                            } else {
                              b.status = 0;
                              *b.fullName = TShortString(chosenFile);
                            }
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
    InitEntityFilterAllLayers(filter);
    request.prompt = TShortString("kopirovat");
    // The request points at members of the fixture, so a test can inspect the filter after the
    // editor has changed its scope.
    request.filter = &filter;
    request.polygon = &polygon;
  }

  // The assertion leaves just this helper when it fails; the calling test goes on.
  void Start() {
    h.Run(kCriteriaEditorMode, &request);
    ASSERT_EQ(h.Frames(), Editing()) << "the picking waits under the editor";
  }
  // The stack from the bottom: the base frame, the editor, and the picking that waits for input.
  static std::vector<std::int16_t> Editing() { return {0, kCriteriaEditorMode, 1136}; }
  // All keys are queued before the run, so one call can walk through several states and ends where
  // the input runs out.
  void Press(std::initializer_list<std::int16_t> keys) {
    h.Keys(keys);
    h.Run();
  }
  // An empty string accepts the text on offer, as the description input of the file tests uses it.
  void Type(std::string_view text) {
    h.Text(text);
    h.Run();
  }
  // Reads from the drawing, not from the running editor, so edits show here once the editor has
  // saved them.
  static TSelectionCriteria Stored() {
    TSelectionCriteria c;
    LoadSelectionCriteria(c);
    return c;
  }
  std::string LastInfo() const { return h.InfoTexts().empty() ? std::string() : h.InfoTexts().back(); }
  static std::string Label(int key) { return std::string(GetKey(key)->label.View()); }
  // A key that is drawn without a toggle counts as off, so a false result alone does not prove
  // that a switch was shown.
  static bool On(int key) { return GetKey(key)->toggle && GetKey(key)->on; }

  // Declared first, so the harness exists before the constructor registers modes and is destroyed
  // after the other members.
  TEngineHarness h;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionRequest request;
  std::vector<std::string> pickPrompts;
  std::vector<TEntityFilter*> pickFilters;
  std::vector<std::int16_t> dialogKinds;
  std::string chosenFile;
};

TEST_F(CriteriaEditor, PickingRunsUnderTheCriteriaMenuAndASelectionSavesActiveCriteria) {
  Start();
  EXPECT_EQ(pickPrompts, std::vector<std::string>{"kopirovat"});
  EXPECT_EQ(pickFilters, std::vector<TEntityFilter*>{&filter});
  // The seven criteria keys are toggles, and none is on before the first edit.
  for (int key : {7, 8, 9, 10, 11, 12, 13}) EXPECT_TRUE(GetKey(key)->toggle && !GetKey(key)->on) << key;
  // The width criterion on (state 16), then a point picks.
  Press({EdKey(10)});
  // Ends the width input; the editor then goes back to the picking by itself.
  Type("3");
  ASSERT_EQ(h.Frames(), Editing());
  EXPECT_TRUE(On(10));
  h.Point(40, 50);
  h.Run();
  // Just the base frame is left: a point ends the picking and the editor together.
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(request.resultKind, kSelectionMade);
  EXPECT_FLOAT_EQ(request.pickedPoint.x, 40);
  const TSelectionCriteria c = Stored();
  EXPECT_TRUE(c.widthOn);
  EXPECT_EQ(c.width, 3);
  // Nobody set this directly; LeaveEditor derives it from widthOn.
  EXPECT_TRUE(c.active);
}

TEST_F(CriteriaEditor, KeysThatEndTheEditor) {
  struct TCase {
    const char* what;
    std::int16_t key;
    bool passThrough;
    bool ends;
  };
  // The character has no function key index, so its fate hangs on passThrough. The back key ends
  // the editor either way, and key 4 has no use and changes nothing.
  const TCase cases[] = {
      {"back", kBackKey, false, true},
      {"a character", 'x', false, true},
      {"a character passed through", 'x', true, false},
      {"back, passing through", kBackKey, true, true},
      {"a function key without a use", EdKey(4), false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before Start because the editor copies it into the picking's block when it asks.
    request.passThrough = c.passThrough;
    Start();
    Press({c.key});
    if (c.ends) {
      EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
      EXPECT_EQ(request.resultKind, kSelectionKeyEnded);
      EXPECT_EQ(request.resultKey, c.key);
    } else {
      EXPECT_EQ(h.Frames(), Editing());
      // Closes the editor that stayed open, so the next case starts from the base frame.
      Press({kBackKey});
    }
  }
}

TEST_F(CriteriaEditor, NamedSetsAndThePreviousSelection) {
  const char names[2][kSelectionSetNameLength] = {{'S', 'T', 'E', 'N', 'Y', 'X', 'Y', 'Z'},
                                                 {'O', 'K', 'N', 'A', ' ', ' ', ' ', ' '}};
  DrawingSettings().SetSelectionSetName(0, names[0]);
  DrawingSettings().SetSelectionSetName(1, names[1]);
  // The low byte is 0x02, which is bit 1; the high byte must not switch anything on.
  DrawingSettings().SetAutoSelection(0x0102);  // only set 1 in the mask
  TEntityRecord line;
  ASSERT_TRUE(ReadEntity(line, h.AddLine(h.layers[0], 5)));
  // Gives set 8 a member, so the check further down that it was emptied has something to prove.
  ASSERT_TRUE(AddToSelectionSet(kSelectionResultSet, line));

  Start();
  Press({EdKey(5)});
  EXPECT_EQ(Label(11), " STENYXY") << "a blank and seven characters of the name";
  EXPECT_EQ(Label(12), " OKNA   ");
  EXPECT_FALSE(On(11));
  EXPECT_TRUE(On(12));
  Press({EdKey(1)});  // any other key: the criteria menu again
  ASSERT_EQ(h.Frames(), Editing());
  // Key 5 opens the sets and key 12 stands for set 12 - 11 = 1.
  Press({EdKey(5), EdKey(12)});  // Shift+F2: set 1
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(request.resultKind, kSelectionMade);
  EXPECT_EQ(FilterScope(filter), kFilterScopeSelectionSet);
  EXPECT_EQ(filter.setNumber, 1);
  EXPECT_EQ(SelectionSetCount(kSelectionResultSet), 0) << "set 8 emptied";

  // Shift+F5: what set 8 holds becomes the selection again.
  ASSERT_TRUE(ReadEntity(line, line.addr));
  // Choosing set 1 has emptied set 8, so it is filled again. A line is neither an opening nor a
  // junction, so the pruning keeps it and the count stays 1.
  ASSERT_TRUE(AddToSelectionSet(kSelectionResultSet, line));
  // Removes the scope left by set 1, so the scope checked below comes from this run.
  InitEntityFilterAllLayers(filter);
  Start();
  Press({EdKey(15)});
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(request.resultKind, kSelectionMade);
  EXPECT_EQ(FilterScope(filter), kFilterScopeSelectionSet);
  EXPECT_EQ(filter.setNumber, kSelectionResultSet);
  EXPECT_EQ(SelectionSetCount(kSelectionResultSet), 1);
}

TEST_F(CriteriaEditor, TypePagesAllNoneAndTheirEnd) {
  Start();
  Press({EdKey(7)});  // the type criterion on: the type list
  EXPECT_EQ(GetMenuNumber(), 49);
  // Builds the label the way AskTypes does, with the short name padded to the width of a key.
  const auto typeLabel = [](int type) {
    TShortString name;
    AssignEntityTypeName(name, kMenuKeyLabelLength, type, 1);
    PadStringTo(name, kShortStringMax, kMenuKeyLabelLength, ' ');
    return name.Str();
  };
  EXPECT_EQ(Label(1), typeLabel(32)) << "walls first";
  // Position 15 in the list is type 35, the last on the first page.
  EXPECT_EQ(Label(15), typeLabel(35));
  Press({EdKey(18)});  // all
  for (int k = 1; k <= 15; ++k) EXPECT_TRUE(On(k)) << k;
  Press({EdKey(19), EdKey(2)});  // none, then lines
  EXPECT_TRUE(On(2));
  EXPECT_FALSE(On(1));
  TShortString lineName;
  AssignEntityTypeName(lineName, kShortStringMax, 1, 0);
  // The harness shows message n as "{n}", so this is the type's name followed by the message for
  // on.
  EXPECT_EQ(LastInfo(), lineName.Str() + "{1532}");
  Press({EdKey(17)});  // the second page
  // Key k on the second page is position 15 + k: key 1 is position 16, key 10 is 25 and key 11 is
  // 26, the last.
  EXPECT_EQ(Label(1), typeLabel(16));
  EXPECT_EQ(Label(10), typeLabel(3));
  EXPECT_EQ(Label(11), typeLabel(9));
  EXPECT_EQ(GetKey(12)->set, false) << "positions beyond the list stay empty";
  // The second page offers key 16 to go back and leaves key 17 empty.
  EXPECT_FALSE(GetKey(17)->set);
  Press({EdKey(16), EdKey(20)});  // back to the first page, then the end of the list
  ASSERT_EQ(h.Frames(), Editing());
  EXPECT_TRUE(On(7));
  Press({kBackKey});
  TSelectionCriteria c = Stored();
  EXPECT_TRUE(c.typeOn);
  // Line is the one type switched on after none, so it is allowed and type 32 is not.
  EXPECT_TRUE(c.TypeAllowed(1));
  EXPECT_FALSE(c.TypeAllowed(32));
  EXPECT_TRUE(c.active);

  // With no listed type allowed the criterion goes off again.
  Start();
  Press({EdKey(7), EdKey(19), EdKey(20)});
  EXPECT_FALSE(On(7));
  Press({kBackKey});
  c = Stored();
  EXPECT_FALSE(c.typeOn);
  EXPECT_FALSE(c.active);
}

TEST_F(CriteriaEditor, ColourRangeBoundsAreClampedAndKeptInOrder) {
  struct TCase {
    std::int16_t from, to;  // stored before
    int key;                // 16 asks from, 17 asks to
    const char* typed;
    std::int16_t wantFrom, wantTo;
  };
  const TCase cases[] = {
      {16, 255, 16, "7", 16, 255},      // below the range
      {16, 255, 17, "300", 16, 255},    // above it
      {16, 100, 16, "200", 200, 200},   // from above to raises to
      {100, 255, 17, "50", 50, 50},     // to below from lowers from
      {16, 255, 16, "40", 40, 255},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    TSelectionCriteria before;
    LoadSelectionCriteria(before);
    before.rangeFrom = c.from;
    before.rangeTo = c.to;
    // A switch that is on would be turned off by its key without asking, so both start off.
    before.rangeFromOn = before.rangeToOn = false;
    // The colour key flips the criterion, so it has to start off for the key to open the colour
    // menu.
    before.colourOn = false;
    before.colourSet = 0;
    SaveSelectionCriteria(before);
    Start();
    Press({EdKey(8)});
    EXPECT_EQ(h.InputLines().back(), "{670}");
    Press({EdKey(c.key)});
    // Drops the texts shown so far, so the comparison below sees just the range message.
    h.ClearShown();
    Type(c.typed);
    // After the number the colour menu is waiting again, not the criteria menu.
    ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kCriteriaEditorMode, 11, 3}));
    EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2824}" + std::to_string(c.wantFrom) + "{2825}" +
                                                      std::to_string(c.wantTo) + "{2826}"});
    Press({EdKey(20), kBackKey});
    const TSelectionCriteria after = Stored();
    EXPECT_EQ(after.rangeFrom, c.wantFrom);
    EXPECT_EQ(after.rangeTo, c.wantTo);
    // colourSet was stored as 0, so the range switch alone keeps the criterion on.
    EXPECT_TRUE(after.colourOn) << "a range switch keeps the criterion on";
  }
}

TEST_F(CriteriaEditor, ColourKeysFlipAllAndNone) {
  Start();
  Press({EdKey(8), EdKey(1)});
  EXPECT_EQ(LastInfo(), "{602}{1566}{1532}");
  EXPECT_TRUE(On(1));
  Press({EdKey(1)});
  EXPECT_EQ(LastInfo(), "{602}{1566}{1533}");
  Press({EdKey(18)});
  // The first and last colour bits show that the all key covers the whole of 1 to 15.
  EXPECT_TRUE(On(1) && On(15));
  Press({EdKey(16)});  // the from switch on: asked, then off again with from back at 16
  Type("60");
  // The second press turns the switch off without asking and puts from back to 16, which the last
  // check of this test confirms.
  Press({EdKey(16)});
  EXPECT_FALSE(On(16));
  Press({EdKey(20)});
  EXPECT_TRUE(On(8));
  // The from switch is already off here, so an empty colour set leaves nothing to hold the
  // criterion.
  Press({EdKey(8), EdKey(8), EdKey(19), EdKey(20)});  // off and on again, none: nothing keeps it on
  EXPECT_FALSE(On(8));
  Press({kBackKey});
  const TSelectionCriteria c = Stored();
  EXPECT_FALSE(c.colourOn);
  EXPECT_EQ(c.colourSet, 0);
  EXPECT_EQ(c.rangeFrom, 16);
}

TEST_F(CriteriaEditor, LineTypeFromTheListOrOffWithoutAPick) {
  Start();
  Press({EdKey(9)});
  // The list runs as mode 509 above the editor and waits for a key like the other menus.
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kCriteriaEditorMode, 509, 11, 3}));
  Press({EdKey(3)});
  ASSERT_EQ(h.Frames(), Editing());
  EXPECT_TRUE(On(9));
  Press({kBackKey});
  EXPECT_EQ(Stored().lineType, 3);
  EXPECT_TRUE(Stored().lineTypeOn);

  Start();
  Press({EdKey(9), EdKey(9)});  // off: the summary
  EXPECT_FALSE(On(9));
  Press({EdKey(9), kBackKey});  // on, then back out of the list without a pick
  EXPECT_FALSE(On(9));
  Press({kBackKey});
  EXPECT_FALSE(Stored().lineTypeOn);
}

TEST_F(CriteriaEditor, TextStatesKeepTheCaseOnlyForAnExactSearch) {
  // All search bits start clear, so the exact-case key must be missing until key 1 turns the text
  // search on.
  DrawingSettings().SetSearchFlags(0);
  DrawingSettings().SetSearchText("");
  Start();
  Press({EdKey(13)});
  EXPECT_EQ(GetMenuNumber(), 814);
  EXPECT_FALSE(GetKey(2)->set) << "exact case only once the text is searched";
  Press({EdKey(1)});
  Type("Okno 1a");
  // The settings keep the typed case, although the criteria hold the upper-case form while exact
  // case is off.
  EXPECT_EQ(DrawingSettings().SearchText(), "Okno 1a");
  EXPECT_TRUE(On(1));
  struct TStep {
    std::int16_t key;
    const char* pattern;
    bool exact;
  };
  // The last step gets the lower-case letters back after an upper-case pattern, which works
  // because the pattern is derived from the settings' text and not from its own previous value.
  const TStep steps[] = {{EdKey(2), "Okno 1a", true}, {EdKey(2), "OKNO 1A", false}, {EdKey(2), "Okno 1a", true}};
  for (const TStep& s : steps) {
    Press({s.key});
    EXPECT_EQ(On(2), s.exact);
    // Key 20 leaves the text menu and the back key leaves the editor, which is when Stored can see
    // the pattern.
    Press({EdKey(20), kBackKey});  // out of the editor, which saves what the criteria keep
    EXPECT_EQ(Stored().textPattern, s.pattern);
    EXPECT_TRUE(Stored().textOn);
    Start();
    // The criterion was saved as on, so one press would merely switch it off.
    Press({EdKey(13), EdKey(13)});  // the criterion off and on again: the text state
  }
  // Back out of the text editor changes nothing.
  Press({EdKey(1), EdKey(1), kBackKey});
  // The first key 1 cleared the search bit, the second set it and opened the input, and back left
  // that input without changing the text.
  EXPECT_EQ(DrawingSettings().SearchText(), "Okno 1a");
  EXPECT_TRUE(On(1));
  // No search bit left: the text criterion goes off.
  Press({EdKey(1), EdKey(20)});
  // Exact case is still set from the last step, yet it does not count as a text criterion by
  // itself.
  EXPECT_FALSE(On(13));
  Press({kBackKey});
  EXPECT_FALSE(Stored().textOn);
}

TEST_F(CriteriaEditor, AttributePatternIsStoredInUpperCase) {
  Start();
  Press({EdKey(11)});
  const std::vector<std::string> prompts = h.InputLines();
  // Looked up anywhere among the input lines, because the text input may show more lines after the
  // prompt.
  EXPECT_NE(std::find(prompts.begin(), prompts.end(), "{2381}"), prompts.end());
  Type("dvere*?x");
  ASSERT_EQ(h.Frames(), Editing());
  Press({kBackKey});
  // The wildcards and the length are unchanged; just the letters are raised.
  EXPECT_EQ(Stored().attributePattern, "DVERE*?X");
  EXPECT_TRUE(Stored().attributeOn);
}

TEST_F(CriteriaEditor, FactorBoundsFollowEachOther) {
  Start();
  Press({EdKey(12)});
  EXPECT_EQ(GetMenuNumber(), 98);
  Press({EdKey(1)});
  Type("3");
  Press({EdKey(2)});
  Type("2");  // to below from: from follows it down
  EXPECT_EQ(LastInfo(), "{2831}");
  Press({EdKey(1)});
  Type("1");
  // Tests that the text starts with message 2828, the one for a real range, without fixing how the
  // numbers are printed.
  EXPECT_EQ(LastInfo().rfind("{2828}", 0), 0u);
  Press({EdKey(20), kBackKey});
  const TSelectionCriteria c = Stored();
  EXPECT_TRUE(c.factorOn);
  EXPECT_LT(c.factorFrom, c.factorTo);
  // The typed lengths may be converted to another unit, so the ratio of 1 to 2 is checked and not
  // the values.
  EXPECT_NEAR(c.factorFrom * 2, c.factorTo, 1e-4 * c.factorTo) << "1 and 2 in the same unit";

  // to asked while below from is raised to from first, and from above to drags it up.
  Start();
  Press({EdKey(12), EdKey(12), EdKey(1)});  // off and on again: the factor state
  // Above the stored to of 2, so to is dragged up to 5 and the bounds are equal.
  Type("5");
  EXPECT_EQ(LastInfo(), "{2831}");
  Press({EdKey(20), kBackKey});
  EXPECT_EQ(Stored().factorFrom, Stored().factorTo);
}

TEST_F(CriteriaEditor, SummaryFillsTheDescriptionWhileTheInfoLineShowsItsStart) {
  testing::FakeCriteriaFiles files;
  TSelectionCriteria c;
  LoadSelectionCriteria(c);
  c.attributeOn = true;
  // Eighty letters make the summary longer than the info line can show, so the two limits can be
  // told apart.
  AssignShortString(c.attributePattern, kCriteriaPatternMax, std::string(80, 'A'));
  SaveSelectionCriteria(c);
  Start();
  Press({EdKey(10)});  // the width criterion: its value, then the summary
  Type("3");
  const std::string shown = LastInfo();
  EXPECT_EQ(shown.size(), 80u);
  chosenFile = "/tmp/X.KRT";
  Press({EdKey(17), EdKey(2)});
  Type("");  // the description as it is offered
  ASSERT_EQ(files.calls.size(), 1u);
  // Cuts off the call's name and the file path, which leaves the description that was written.
  const std::string written = files.calls[0].substr(std::string("write /tmp/X.KRT ").size());
  EXPECT_EQ(written.size(), 132u);
  // The info line shows the first 80 characters of the same summary that goes into the file with
  // 132.
  EXPECT_EQ(written.substr(0, 80), shown);
  EXPECT_EQ(written, CriteriaSummaryText(Stored()).Str());
}

TEST_F(CriteriaEditor, CriteriaFilesThroughThePort) {
  testing::FakeCriteriaFiles files;
  testing::TTempFolder folder("kv_criteria_editor");
  Start();
  Press({EdKey(17)});
  // The files menu waits on a point request, so mode 3 sits directly on the editor, unlike the key
  // menus with 11 and 3.
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kCriteriaEditorMode, 3}));
  for (int key : {1, 2, 3, 4, 20}) EXPECT_TRUE(GetKey(key)->set) << key;

  struct TCase {
    const char* what;
    int key;
    bool ok;
    std::string file;
    std::vector<std::string> calls;
    std::string info;
  };
  const std::string gone = folder.Path("STARY.KRT");
  // A real file, because deletion works on the disk and does not go through the port.
  folder.Write("STARY.KRT", "x");
  files.description = "jen okna";
  // Each row runs in the same open files menu. The expected description is taken from the drawing
  // now, which holds because no row edits the criteria.
  const TCase cases[] = {
      {"load refused", 1, false, "/k/A.KRT", {"read /k/A.KRT"}, "{5944}"},
      {"save refused", 2, false, "/k/B.KRT", {"write /k/B.KRT " + CriteriaSummaryText(Stored()).Str()}, "{5943}"},
      {"show refused", 4, false, "/k/C.KRT", {"describe /k/C.KRT"}, "{5942}"},
      {"show", 4, true, "/k/C.KRT", {"describe /k/C.KRT"}, "jen okna"},
      {"delete a missing file", 3, true, folder.Path("NENI.KRT"), {}, "{5941}"},
      {"delete", 3, true, gone, {}, ""},
      {"dialog cancelled", 1, true, "", {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    files.ok = c.ok;
    files.calls.clear();
    chosenFile = c.file;
    dialogKinds.clear();
    h.ClearShown();
    Press({EdKey(c.key)});
    // A save with a chosen file asks for a description and makes its port call after that; the
    // other rows finish with the key.
    if (c.key == 2 && !c.file.empty()) Type("");
    EXPECT_EQ(files.calls, c.calls);
    EXPECT_EQ(h.InfoTexts(), c.info.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.info});
    // Recorded even for the cancelled dialog, since the kind is set before the file is asked for.
    EXPECT_EQ(dialogKinds, std::vector<std::int16_t>{c.key == 2 ? kFileDialogKindSave : kFileDialogKindOpen});
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kCriteriaEditorMode, 3})) << "back in the files menu";
  }
  EXPECT_FALSE(std::filesystem::exists(gone));

  // A load that succeeds takes the file's criteria into the editor.
  files.ok = true;
  // Plays the part of a successful read: the file's criteria are put into the drawing, and the
  // editor has to fetch them from there.
  files.onRead = [] {
    TSelectionCriteria fromFile;
    LoadSelectionCriteria(fromFile);
    fromFile.widthOn = true;
    fromFile.width = 7;
    SaveSelectionCriteria(fromFile);
  };
  chosenFile = "/k/D.KRT";
  h.ClearShown();
  Press({EdKey(1)});
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"/k/D.KRT"});
  Press({kBackKey});  // the files menu's back: the drawing's criteria again, and the criteria menu
  ASSERT_EQ(h.Frames(), Editing());
  // Width was never switched on in this editor, so the toggle proves that the loaded criteria
  // replaced the working copy.
  EXPECT_TRUE(On(10));
  Press({kBackKey});
  EXPECT_EQ(Stored().width, 7);
}

TEST_F(CriteriaEditor, CtrlCSavesTheCriteriaWithTheirActiveSwitch) {
  Start();
  Press({EdKey(10)});
  Type("4");
  ASSERT_EQ(h.Frames(), Editing());
  // The width is on in the editor's copy alone; the drawing learns of it when the editor ends.
  ASSERT_FALSE(IsCriteriaActive());
  Press({kEditorCtrlC});
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  // LeaveEditor is what sets this switch, so the editor was closed through it and not merely
  // dropped from the stack.
  EXPECT_TRUE(IsCriteriaActive());
  EXPECT_EQ(Stored().width, 4);
}

}  // namespace
}  // namespace kv
