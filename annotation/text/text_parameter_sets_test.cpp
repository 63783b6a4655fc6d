// Named text parameter sets (mode 256) through the engine on a scratch path slot 6: saving under an
// existing name, heights that follow the plot scale (and a stored factor of 0 that does not), names
// in any case, pages of 15 names, deleting the only set, a full file, damaged sets that change
// nothing, showing a set, and the golden file of four sets.
#include "annotation/text/text_parameter_sets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "annotation/styles/named_sets.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "engine/prompts/choice_inputs.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace text_parameter_sets_test {

namespace at = settings_at;

// The key code of function key n. In this mode the tests press F1 to apply a set, F2 to save, F3
// to delete and F4 to show.
std::int16_t F(int n) { return FunctionKeyCode(n); }
// Asks the message layer which function key currently means yes, so the tests do not depend on its
// position in the menu.
std::int16_t Yes() {
  int yes = 0, no = 0;
  YesNoKeyNumbers(yes, no);
  return FunctionKeyCode(yes);
}

// Expected messages are built from the message number, so a reworded message text does not break a
// test.
std::string Text(std::int16_t message) {
  TShortString t;
  AssignMessageText(t, kShortStringMax, message);
  return t.Str();
}

// Ends the last line with CR LF as well. Sets joined this way can therefore be concatenated into a
// whole file.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Indexes into the zoom table. The fixture gives them the inverse scales 1.5625 and 3.125, so
// going from the first to the second doubles a height that follows the plot scale.
constexpr int kStep50 = 3;
constexpr int kStep100 = 4;

// Tests queue keys and texts first and then run the mode over them. Drawing settings, path slot
// and zoom table are shared state outside the fixture, so the constructor sets them again for each
// test.
class TextParameterSets : public ::testing::Test {
 protected:
  // The folder and the harness are already built when this body runs, so the path slot can point
  // into the folder and these settings replace what the harness left.
  TextParameterSets() {
    testing::UseNewDrawingSettings();
    SetConfiguredPath(kNamedSetPathSlot, folder.Dir());
    ZoomTable().SetInverseScale(kStep50, 50.0f / 32);
    ZoomTable().SetInverseScale(kStep100, 100.0f / 32);
    Parameters(10, false, kStep50);
  }
  // Sets the text values, the plot scale step and the paper unit choice together. Height, step and
  // choice are the arguments because they decide how a saved height is scaled.
  static void Parameters(float height, bool byPlotScale, int step) {
    TDrawingSettings& d = DrawingSettings();
    d.SetReal(at::kTextHeight, height);
    d.SetReal(at::kTextAngle, 0);
    d.SetShort(at::kTextWidth, 1);
    d.SetReal(at::kTextSlant, 0);
    d.SetReal(at::kTextAspect, 1);
    d.SetReal(at::kTextLineFactor, 1.5f);
    d.SetString(at::kTextFont, kSettingsFontNameMax, "ROMAN");
    d.SetPlotScaleIndex(static_cast<std::int16_t>(step));
    SetPaperUnitSizes(byPlotScale);
  }
  // Gives the bytes the mode should write for this name. The set is taken from the current
  // settings, so only the height is swapped in and put back afterwards; the other values and the
  // plot scale are those in force at the call.
  static std::string Set(const std::string& name, float height) {
    const float before = DrawingSettings().Real(at::kTextHeight);
    DrawingSettings().SetReal(at::kTextHeight, height);
    const std::string lines = Joined(TextParameterSetLines(CurrentTextParameterSet(name)));
    DrawingSettings().SetReal(at::kTextHeight, before);
    return lines;
  }
  void WriteFile(const std::string& bytes) { testing::WriteFileBytes(platform::SystemForm(TextParameterSetFileName()), bytes); }
  std::string File() { return testing::ReadFileBytes(platform::SystemForm(TextParameterSetFileName())); }
  // Reads the names back in file order, each with its leading asterisk, so the order of the sets
  // is checked too.
  std::vector<std::string> Names() {
    std::vector<std::string> lines, names;
    ReadNamedSetFile(TextParameterSetFileName(), lines);
    for (const TNamedEntry& e : ScanNamedEntries(lines, kTextSetLines)) names.push_back(lines[e.first]);
    return names;
  }
  bool Shown(const std::string& text) {
    for (const std::string& s : h.InfoTexts())
      if (s == text) return true;
    return false;
  }
  bool ShownContaining(const std::string& text) {
    for (const std::string& s : h.InfoTexts())
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // Runs the keys in mode 256 and leaves it.
  void RunKeys(const std::vector<std::int16_t>& keys) {
    // Keys are queued before the mode starts. Unless they hold enough back keys the mode stays
    // open when they run out, and a later h.Run() goes on from there, as the page test does.
    for (std::int16_t k : keys) h.Key(k);
    h.Run(kTextParameterSetsMode);
  }

  // Declared before the harness, so the folder is destroyed after it.
  testing::TTempFolder folder{"textsets"};
  testing::TAnnotationHarness h;
};

TEST_F(TextParameterSets, SavingUnderAnExistingNameReplacesItAndNamesAreStoredUpperCase) {
  // B and D leave a gap in the alphabet: the new C must land between them, not at the end.
  WriteFile(Set("B", 1) + Set("D", 2));
  Parameters(7, false, kStep50);
  h.Key(F(2));
  h.Text("c");  // new: written at once, upper case
  h.Key(F(2));
  h.Text("d");  // exists, in any case: asked, then replaced
  h.Key(Yes());
  h.Key(kBackKey);
  h.Run(kTextParameterSetsMode);
  EXPECT_EQ(Names(), (std::vector<std::string>{"*B", "*C", "*D"}));
  // B keeps its height 1, while C and D both carry the current 7.
  EXPECT_EQ(File(), Set("B", 1) + Set("C", 7) + Set("D", 7));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// Each case saves height 10 at the first scale and applies it at the second. By the plot scale
// this gives 10 * 3.125 / 1.5625 = 20; without it, or with an unusable factor, the height stays
// 10.
TEST_F(TextParameterSets, AHeightSavedByThePlotScaleFollowsItAndAFactorOf0IsTakenAsStored) {
  struct TCase {
    const char* what;
    bool byPlotScale;
    const char* storedFactor;  // nullptr: as saved
    float applied;
  } cases[] = {
      {"by the plot scale", true, nullptr, 20},
      {"as stored", false, nullptr, 10},
      {"a stored factor of 0", true, "0", 10},
      {"a stored factor that is no number", true, "x", 10},
  };
  for (const TCase& c : cases) {
    Parameters(10, c.byPlotScale, kStep50);
    std::string set = Set("S", 10);
    // The factor is the last line of a set. Searching from size - 3 passes over the closing CR LF
    // and finds the one before it, so the text from there on is replaced by the new factor.
    if (c.storedFactor) set.replace(set.rfind("\r\n", set.size() - 3) + 2, std::string::npos, std::string(c.storedFactor) + "\r\n");
    WriteFile(set);
    // Height 3 and the choice switched off differ from what the set should bring, so values left
    // over from before cannot pass the checks.
    Parameters(3, false, kStep100);
    h.Key(F(1));
    h.Text("s");  // found in any case
    h.Key(kBackKey);
    h.Run(kTextParameterSetsMode);
    EXPECT_FLOAT_EQ(DrawingSettings().Real(at::kTextHeight), c.applied) << c.what;
    EXPECT_EQ(PaperUnitSizes(), c.byPlotScale) << c.what;
    EXPECT_FLOAT_EQ(DrawingSettings().Real(at::kTextLineFactor), 1.5f) << c.what;
  }
}

// Keys 1 to 15 hold names, 16 goes back a page and 17 forward. N10 to N29 all have two digits, so
// alphabetical and numeric order agree.
TEST_F(TextParameterSets, TwentyNamesMakeAPageOf15AndOneOf5) {
  std::string file;
  for (int i = 0; i < 20; ++i) file += Set("N" + std::to_string(10 + i), 1);
  WriteFile(file);
  // Copies the labels into strings, because the keys are filled anew when the page changes. A key
  // that is not set gives an empty string; a name is padded to eight characters.
  auto labels = [] {
    std::vector<std::string> out;
    for (int k = 1; k <= 17; ++k) {
      const TBtnState* key = GetKey(k);
      out.push_back(key && key->set ? std::string(key->label.View()) : "");
    }
    return out;
  };
  RunKeys({F(1)});
  std::vector<std::string> first = labels();
  EXPECT_EQ(first[0], "N10     ");
  EXPECT_EQ(first[14], "N24     ");
  EXPECT_EQ(first[15], "") << "no earlier page";
  EXPECT_NE(first[16], "");
  h.Key(F(17));
  h.Run();
  std::vector<std::string> second = labels();
  EXPECT_EQ(second[0], "N25     ");
  EXPECT_EQ(second[4], "N29     ");
  EXPECT_EQ(second[5], "");
  EXPECT_NE(second[15], "");
  EXPECT_EQ(second[16], "") << "no later page";
  h.Key(F(16));
  h.Run();
  EXPECT_EQ(labels()[0], "N10     ");
}

TEST_F(TextParameterSets, DeletingTheOnlySetLeavesAnEmptyFileAndAFullFileRefusesAnother) {
  WriteFile(Set("ONLY", 1));
  // F3 opens the delete list and F1 picks its first name, here the only one.
  RunKeys({F(3), F(1), kBackKey, kBackKey});
  EXPECT_EQ(File(), "");
  // Filled to exactly kTextSetsKept sets, so one more name must be refused with a message and the
  // file left byte for byte as it was.
  std::string full;
  for (int i = 0; i < kTextSetsKept; ++i) full += Set("F" + std::to_string(100 + i), 1);
  WriteFile(full);
  h.ClearShown();
  h.Key(F(2));
  h.Text("NEW");
  h.Key(kBackKey);
  h.Run(kTextParameterSetsMode);
  EXPECT_TRUE(Shown(Text(Msg(1686))));
  EXPECT_EQ(File(), full);
}

// The bad set stands before a good one. The set cut short must not borrow the lines of GOOD to
// make up its own missing values.
TEST_F(TextParameterSets, ADamagedSetChangesNothingAndShowingOneAppliesNothing) {
  const std::string good = Set("GOOD", 4);
  struct TCase {
    const char* what;
    std::string set;
  } cases[] = {
      {"cut short", "*BAD\r\n5\r\n0\r\n"},
      {"a height of 0", "*BAD\r\n0\r\n0\r\n1\r\n0\r\n1\r\n1\r\nROMAN\r\n0\r\n1600\r\n"},
      {"NaN", "*BAD\r\nnan\r\n0\r\n1\r\n0\r\n1\r\n1\r\nROMAN\r\n0\r\n1600\r\n"},
      {"no number", "*BAD\r\n5\r\n0\r\n1\r\nx\r\n1\r\n1\r\nROMAN\r\n0\r\n1600\r\n"},
  };
  for (const TCase& c : cases) {
    WriteFile(c.set + good);
    // The settings are copied and compared as raw bytes, so a change to any field is noticed, not
    // just to the text values.
    const TDrawingSettings before = DrawingSettings();
    h.ClearShown();
    RunKeys({F(1)});
    h.Text("bad");
    // Two back keys are queued here, where a set that was applied needs one.
    h.Key(kBackKey);
    h.Key(kBackKey);
    h.Run();
    EXPECT_EQ(std::memcmp(&before, &DrawingSettings(), sizeof before), 0) << c.what;
    EXPECT_TRUE(ShownContaining("TEXTPAR.TXT *BAD")) << c.what;
  }
  const TDrawingSettings before = DrawingSettings();
  h.ClearShown();
  // F4 shows a set and F2 picks the second name. The file is still that of the last case, so this
  // is GOOD.
  RunKeys({F(4), F(2), kBackKey, kBackKey});
  EXPECT_EQ(std::memcmp(&before, &DrawingSettings(), sizeof before), 0);
  EXPECT_TRUE(ShownContaining(Text(Msg(1691)) + "ROMAN" + Text(Msg(1696)))) << ::testing::PrintToString(h.InfoTexts());
}

TEST_F(TextParameterSets, AMissingFileIsCreatedOnYes) {
  // No file was written, so the first key answers the question whether to create it; F2 then saves
  // as usual.
  RunKeys({Yes(), F(2)});
  h.Text("first");
  h.Key(kBackKey);
  h.Run();
  EXPECT_TRUE(Shown(Text(Msg(1687))));
  EXPECT_EQ(Names(), (std::vector<std::string>{"*FIRST"}));
}

// Four sets written by the mode from fixed parameters make the golden file; each applied in a new
// drawing gives the parameters it was written from.
TEST_F(TextParameterSets, TheGoldenFileIsWrittenAndReadBackEqual) {
  // An empty file is put in place first, so the mode does not ask to create one.
  WriteFile("");
  struct TParameters {
    const char* name;
    float height, angle;
    std::int16_t bold;
    float slant, aspect, line;
    const char* font;
    bool byPlotScale;
  } sets[] = {
      {"titul", 350, 0, 3, 0, 1, 1.5f, "ROMAN", false},
      {"POPIS", 2.5f, 1.5707964f, 1, 0.2617994f, 0.8f, 1.25f, "ISO", true},
      {"kota", 180, -0.5f, 2, 0, 1.2f, 2, "ROMAN", false},
      {"A1", 0.1f, 3, 0, -0.1f, 0.5f, 1, "SIMPLEX", true},
  };
  // Puts the values straight into the settings, bypassing the mode. It serves both to write the
  // sets and to build the expected values when they are read back.
  auto apply = [](const TParameters& p) {
    TDrawingSettings& d = DrawingSettings();
    d.SetReal(at::kTextHeight, p.height);
    d.SetReal(at::kTextAngle, p.angle);
    d.SetShort(at::kTextWidth, p.bold);
    d.SetReal(at::kTextSlant, p.slant);
    d.SetReal(at::kTextAspect, p.aspect);
    d.SetReal(at::kTextLineFactor, p.line);
    d.SetString(at::kTextFont, kSettingsFontNameMax, p.font);
    SetPaperUnitSizes(p.byPlotScale);
  };
  for (const TParameters& p : sets) {
    apply(p);
    h.Key(F(2));
    h.Text(p.name);
    h.Key(kBackKey);
    h.Run(kTextParameterSetsMode);
  }
  const std::string golden = testing::ReadFileBytes(testing::SourceDir() + "/annotation/text/testdata/TEXTPAR.TXT");
  // The golden file was read before this, so a run that updates it still compares with the
  // previous contents.
  if (const char* dir = std::getenv("KV_UPDATE_GOLDEN")) testing::WriteFileBytes(std::string(dir) + "/TEXTPAR.TXT", File());
  EXPECT_EQ(File(), golden);
  EXPECT_EQ(Names(), (std::vector<std::string>{"*A1", "*KOTA", "*POPIS", "*TITUL"}));
  for (const TParameters& p : sets) {
    // Starts from other values than those of the set. The plot scale step is the one used for
    // saving, so heights kept by the plot scale come back unscaled.
    Parameters(1, false, kStep50);
    WriteFile(golden);
    h.Key(F(1));
    h.Text(p.name);
    h.Key(kBackKey);
    h.Run(kTextParameterSetsMode);
    const TTextParameterSet read = CurrentTextParameterSet(p.name);
    apply(p);
    const TTextParameterSet want = CurrentTextParameterSet(p.name);
    // Compared as stored lines: equal means the same text in the file, not the same float bits.
    EXPECT_EQ(TextParameterSetLines(read), TextParameterSetLines(want)) << p.name;
  }
}

}  // namespace text_parameter_sets_test
}  // namespace
}  // namespace kv
