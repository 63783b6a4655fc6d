// Text files through the engine: an import's lines as texts one line apart in one undo step (line
// ends, cut lines, control characters, a break), the extension editor and the parameter keys of the
// import, and an export over several selections that writes each text once and leaves no mark.
#include "annotation/text/text_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/text/text_entry.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/highlight.h"
#include "engine/input/key_conversion.h"
#include "engine/prompts/choice_inputs.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace text_files_test {

// An import steps down by height times line factor, 10 * 1.5 = 15 units a line, so below a first
// line at y 200 the next ones stand at 185, 170 and 155.
constexpr float kHeight = 10;
constexpr float kFactor = 1.5f;
constexpr float kStep = kHeight * kFactor;

int YesKey() {
  int yes = 0, no = 0;
  YesNoKeyNumbers(yes, no);
  return yes;
}
int NoKey() {
  int yes = 0, no = 0;
  YesNoKeyNumbers(yes, no);
  return no;
}

std::string Fixture(const std::string& name) {
  return testing::ReadFileBytes(testing::SourceDir() + "/annotation/text/testdata/" + name);
}

// Holds a harness, a temporary folder and scripted answers for the file dialogs. Fresh rebuilds
// the harness with known text settings; tests that loop over cases call it inside the loop so that
// no entity, setting or undo step carries over. The folder is not rebuilt and keeps its files from
// case to case.
class TextFilesTest : public ::testing::Test {
 protected:
  TextFilesTest() { Fresh(); }
  ~TextFilesTest() override { Close(); }
  // Does nothing without a harness, which lets the first Fresh call it. The selection pointer is
  // cleared and the journals are closed while the harness still exists; the harness goes last.
  void Close() {
    if (!harness_) return;
    testing::SelectionStandIn() = nullptr;
    CloseUndoJournals();
    harness_.reset();
  }
  void Fresh() {
    Close();
    harness_ = std::make_unique<testing::TAnnotationHarness>();
    InitUndoJournals();
    ClearUndoJournals();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(settings_at::kTextFont, kSettingsFontNameMax, "ROMAN");
    d.SetReal(settings_at::kTextHeight, kHeight);
    d.SetReal(settings_at::kTextAngle, 0);
    d.SetReal(settings_at::kTextAspect, 1);
    d.SetReal(settings_at::kTextSlant, 0);
    d.SetShort(settings_at::kTextWidth, 4);
    d.SetReal(settings_at::kTextLineFactor, kFactor);
    d.SetShort(settings_at::kTextAlignment, 1);  // an import is never aligned
    d.SetDefaultBase(2);
    d.SetDefaultHeight(7);
    CurrentTextSettings() = DefaultTextSettings();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
    SetConfiguredPath(kTextFilePathSlot, folder.Dir());
    RegisterFileNameStandIns();
    // Drops picks and prompts left by an earlier case. Tests change selection.picks after this
    // point, so they must work on the very object registered here.
    selection = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(selection);
  }
  // Both file-name inputs answer the next of `chosen` in the temporary folder (a name), or end with
  // the key of an entry that starts with "#" (its number).
  void RegisterFileNameStandIns() {
    chosen.clear();
    filters.clear();
    UnregisterMode(505);
    RegisterMode(505, DefineMode<char, TSaveFileRequest>(
                          [this](char&, TSaveFileRequest& b) {
                            // Filters are recorded for mode 505 alone; the extension test runs the
                            // import and reads them back to see which mask its dialog got.
                            filters.push_back(b.filterText.Str());
                            Answer(b);
                            return kModeLeave;
                          },
                          [](char&, TSaveFileRequest&) { return kModeLeave; }));
    UnregisterMode(504);
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            Answer(b);
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
  }
  template <class Block>
  void Answer(Block& b) {
    // An empty list answers with key 349, so a dialog that opens once more than the test planned
    // is ended and does not wait or loop.
    std::string next = chosen.empty() ? "#349" : chosen.front();
    if (!chosen.empty()) chosen.erase(chosen.begin());
    if (next[0] == '#') {
      b.status = 2;
      b.key = static_cast<std::int16_t>(std::stoi(next.substr(1)));
      return;
    }
    b.status = 0;
    if (b.name != nullptr) *b.name = TShortString(next);
    if (b.fullName != nullptr) *b.fullName = TShortString(folder.Path(next));
  }
  testing::TAnnotationHarness& h() { return *harness_; }
  std::vector<TEntityRecord> Texts() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::chars) out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> Strings() {
    std::vector<std::string> out;
    for (const TEntityRecord& r : Texts()) out.push_back(r.txt.Str());
    return out;
  }
  // Adds up two records, the calls that showed the message by number and the info texts equal to
  // its wording, since the code under test may show it either way.
  int Infos(std::int16_t message) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    int n = 0;
    for (const std::string& c : h().engine.calls) n += c == "info " + std::to_string(message);
    for (const std::string& shown : h().InfoTexts()) n += shown == text.View();
    return n;
  }
  // Imports the file at (100, 200) and leaves the texts menu's file menu alone: mode 252 only.
  void Import(const std::string& name) {
    chosen = {name};
    h().Point(100, 200);
    h().Run(kImportTextFileMode);
  }
  TEntityAddress AddText(const std::string& text, float y) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::chars);
    r.txt = TShortString(text);
    r.start = MakeVec(0, y, 0);
    r.txtsiz = kHeight;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    return r.addr;
  }
  bool AnyMarked() {
    for (const TEntityRecord& r : Texts())
      if (IsEntityMarked(r)) return true;
    return false;
  }

  testing::TTempFolder folder;
  std::vector<std::string> chosen;
  std::vector<std::string> filters;
  testing::TSelectionStandIn selection;

 private:
  std::unique_ptr<testing::TAnnotationHarness> harness_;
};

TEST_F(TextFilesTest, EachLineReadIsOneLineDownAndBlankLinesPlaceNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> texts;
    std::vector<int> lines;  // the line of each text, from 0
  } cases[] = {
      {"three_lines.txt", Fixture("three_lines.txt"), {"ALPHA", "GAMMA TAB"}, {0, 2}},
      {"line_ends.txt", Fixture("line_ends.txt"), {"ONE", "TWO", "THREE", "FOUR"}, {0, 1, 2, 3}},
      {"long.txt", std::string(299, 'W') + "Z\r\nEND", {std::string(254, 'W') + "Z", "END"}, {0, 1}},
      {"nul.txt", std::string("A\0B\r\n\0\r\nC", 9), {"A B", "C"}, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    folder.Write(c.name, c.bytes);
    Import(c.name);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    const std::vector<TEntityRecord> texts = Texts();
    ASSERT_EQ(Strings(), c.texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_NEAR(texts[i].start.x, 100, 1e-4);
      EXPECT_NEAR(texts[i].start.y, 200 - c.lines[i] * kStep, 1e-4);
    }
  }
}

TEST_F(TextFilesTest, AnImportIsOneUndoStepOfTextsInTheCurrentParameters) {
  folder.Write("three_lines.txt", Fixture("three_lines.txt"));
  Import("three_lines.txt");
  std::vector<TEntityRecord> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  for (const TEntityRecord& r : texts) {
    EXPECT_FLOAT_EQ(r.txtsiz, kHeight);
    EXPECT_FLOAT_EQ(r.ang, 0);
    EXPECT_FLOAT_EQ(r.aspect, 1);
    EXPECT_EQ(r.font, "roman");
    EXPECT_FLOAT_EQ(r.base, 2);
    EXPECT_FLOAT_EQ(r.hite, 7);
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.WinFontNum, 0);
    TShortString style;
    ASSERT_TRUE(ReadTextStyleNameAttribute(r, style));
    EXPECT_EQ(style, "STANDARD");
  }
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3526)));
  // A single Undo has to take away both texts; had the lines been separate steps, ALPHA would
  // still stand.
  Undo();
  EXPECT_TRUE(Texts().empty());
  Redo();
  EXPECT_EQ(Strings(), (std::vector<std::string>{"ALPHA", "GAMMA TAB"}));
}

TEST_F(TextFilesTest, ABreakEndsTheImportAndKeepsWhatWasPlacedInItsStep) {
  folder.Write("line_ends.txt", Fixture("line_ends.txt"));
  testing::FakeBreak stop;
  // The first poll answers none and the second stop, so of the four lines just the first is
  // placed. The step must still be closed under the import's label, which the Undo below relies on
  // to remove ONE.
  stop.breaks = {kBreakNone, kBreakStop};
  Import("line_ends.txt");
  EXPECT_EQ(Strings(), (std::vector<std::string>{"ONE"}));
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3526)));
  Undo();
  EXPECT_TRUE(Texts().empty());
}

TEST_F(TextFilesTest, ALockedLayerEndsTheImportAtTheFirstText) {
  folder.Write("line_ends.txt", Fixture("line_ends.txt"));
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  // With this flag set the layer takes no text. The file has four lines, so a single message shows
  // that the import stopped at the first refusal and did not try the rest.
  layer.owneratr = true;
  WriteLayer(layer);
  Import("line_ends.txt");
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Infos(Msg(5041)), 1);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(TextFilesTest, TheExtensionEditorStoresUpperCaseExtensionsOnly) {
  // A leading dot is dropped and letters become upper case. The four characters of a_-1 reach the
  // dialog's mask, while the setting keeps three, A_-. The + is refused with message 1571 and the
  // old DOC stays. An empty extension is accepted and leaves the bare dot as mask.
  struct Case {
    const char* typed;
    const char* stored;
    const char* mask;
    int refused;
  } cases[] = {
      {"txt", "TXT", ".TXT", 0},
      {".txt", "TXT", ".TXT", 0},
      {"a_-1", "A_-", ".A_-1", 0},
      {"t+x", "DOC", ".DOC", 1},
      {"", "", ".", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Fresh();
    DrawingSettings().SetString(settings_at::kTextFileExtension, 3, "DOC");
    // Function key 15 ends the first dialog and opens the extension editor. The list is then
    // empty, so the dialog that follows the editor gets key 349 and ends the import.
    chosen = {"#" + std::to_string(FunctionKeyCode(15))};
    h().Run(kImportTextFileMode);
    if (*c.typed == 0) h().Key(testing::kBackspaceKey);  // the editor offers the old extension
    h().Text(c.typed);
    if (c.refused) h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(Infos(Msg(1571)), c.refused);
    EXPECT_EQ(DrawingSettings().String(settings_at::kTextFileExtension, 3), c.stored);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0], ".DOC");
    EXPECT_EQ(filters[1], c.mask);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));  // the second dialog was cancelled
  }
}

TEST_F(TextFilesTest, TheParameterKeysChangeTheirSettingsAndAskForThePointAgain) {
  // A value of -1 means that the result is just checked to be above the old height, as the typed
  // 20 is converted to drawing units. The aspect rows mark the limits: 0.03 is refused and the
  // setting stays 1, while 0.032, 0 and the negative -0.5 are taken.
  struct Case {
    int key;
    const char* typed;
    int at;
    float value;
  } cases[] = {
      {1, "20", settings_at::kTextHeight, -1},  // changed, in the drawing's units
      {3, "7", settings_at::kTextWidth, 7},
      {5, "0.03", settings_at::kTextAspect, 1},  // refused
      {5, "0.032", settings_at::kTextAspect, 0.032f},
      {5, "0", settings_at::kTextAspect, 0},
      {5, "-0.5", settings_at::kTextAspect, -0.5f},
      {18, "2", settings_at::kTextLineFactor, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " " + c.typed);
    Fresh();
    DrawingSettings().SetByte(unit_settings_at::kPaperUnitSizes, 0);
    folder.Write("a.txt", "A\r\n");
    chosen = {"a.txt"};
    h().Key(FunctionKeyCode(c.key));
    h().Text(c.typed);
    h().Run(kImportTextFileMode);
    // The import is still active with mode 3, the point request, on top of it, so the key changed
    // a setting without ending the import or placing the text.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kImportTextFileMode, 3}));
    const float value =
        c.at == settings_at::kTextWidth ? DrawingSettings().Short(c.at) : DrawingSettings().Real(c.at);
    if (c.value == -1)
      EXPECT_GT(value, kHeight);
    else
      EXPECT_NEAR(value, c.value, 1e-6);
  }
  // The angles, read in degrees, minutes and seconds.
  for (int key : {2, 4}) {
    // Key 2 sets the angle and key 4 the slant. The typed 30 degrees are stored in radians, pi / 6
    // or about 0.5236.
    Fresh();
    folder.Write("a.txt", "A\r\n");
    chosen = {"a.txt"};
    h().Key(FunctionKeyCode(key));
    h().Text("30");
    h().Run(kImportTextFileMode);
    EXPECT_NEAR(DrawingSettings().Real(key == 2 ? settings_at::kTextAngle : settings_at::kTextSlant),
                std::numbers::pi / 6, 1e-6);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kImportTextFileMode, 3}));
  }
  // Shift+F9 chooses the vector font.
  Fresh();
  folder.Write("a.txt", "A\r\n");
  // The font is chosen through one of the same file-name inputs, so its name is the second answer
  // in the list.
  chosen = {"a.txt", "ITALIC"};
  h().Key(FunctionKeyCode(19));
  h().Run(kImportTextFileMode);
  EXPECT_EQ(DrawingSettings().String(settings_at::kTextFont, kSettingsFontNameMax), "ITALIC");
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kImportTextFileMode, 3}));
}

TEST_F(TextFilesTest, AnExportWritesEachSelectedTextOnceAndLeavesNoMark) {
  const TEntityAddress a = AddText("PRVN\xd6 \xa7", 0);
  const TEntityAddress b = AddText("DRUH\xb5", 20);
  // The literal is split after \xfc because a hex escape takes in every hex digit that follows,
  // and E is one.
  const TEntityAddress c = AddText("T\xfc" "ET\xd6", 40);
  chosen = {"out"};
  // Text b is in both selections and has to appear in the file once. The picks serve whichever
  // point comes next, so the mode runs in two parts with the list changed in between.
  selection.picks = {a, b};
  h().Point(0, 0);
  h().Run(kExportTextsMode);
  selection.picks = {b, c};
  h().Point(0, 40);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(folder.Read("out.TXT"), Fixture("exported.txt"));
  EXPECT_FALSE(AnyMarked());
  EXPECT_EQ(SelectionSetCount(kExportedTextsSet), 0);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  // Three prompts: one at the start and one after each of the two selections, the last of them
  // answered by the back key.
  EXPECT_EQ(selection.prompts, (std::vector<std::int16_t>(3, Msg(1700))));
}

TEST_F(TextFilesTest, HowAnExportEndsDecidesTheFileButNeverLeavesAMark) {
  // With nothing selected no file appears, and after a no the old bytes survive. Once ONE is
  // selected it is in the file however the export ends, even by Ctrl+C.
  struct Case {
    const char* name;
    bool existing;
    bool replace;
    bool select;
    std::int16_t end;
    const char* left;  // the file's bytes afterwards; nullptr for no file
  } cases[] = {
      {"nothing selected", false, false, false, kBackKey, nullptr},
      {"replaced after yes", true, true, true, kBackKey, "ONE\r\n"},
      {"kept after no", true, false, false, kBackKey, "OLD"},
      {"another key", false, false, true, FunctionKeyCode(3), "ONE\r\n"},
      {"an abort", false, false, true, kKeyCtrlC, "ONE\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The temporary folder outlives Fresh, so a file from the case before would bring up the
    // replace question where none is expected.
    std::remove(folder.Path("out.TXT").c_str());
    if (c.existing) folder.Write("out.TXT", "OLD");
    const TEntityAddress one = AddText("ONE", 0);
    chosen = {"out"};
    if (c.existing && !c.replace) chosen.push_back("#349");
    selection.picks = {one};
    h().Run(kExportTextsMode);
    if (c.existing) h().Key(FunctionKeyCode(c.replace ? YesKey() : NoKey()));
    if (c.select) h().Point(0, 0);
    h().Key(c.end);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    if (c.left == nullptr)
      EXPECT_FALSE(std::filesystem::exists(folder.Path("out.TXT")));
    else
      EXPECT_EQ(folder.Read("out.TXT"), c.left);
    EXPECT_FALSE(AnyMarked());
    EXPECT_EQ(SelectionSetCount(kExportedTextsSet), 0);
    EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  }
}

}  // namespace text_files_test
}  // namespace
}  // namespace kv
