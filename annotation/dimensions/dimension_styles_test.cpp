// The dimension style file (mode 317) through the engine on a scratch path slot 6: storing new and
// replacing entries (any case, sorted), finding "*ABC,xyz" by abc, deleting one entry without
// touching the others' lines, the 16/17 limit, trying an entry and putting the marker back, the
// style line, creating a missing file, damaged entries that change nothing, and the golden file.
#include "annotation/dimensions/dimension_styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "annotation/styles/named_sets.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/dimension_style_settings.h"
#include "database/drawing/drawing_settings.h"
#include "engine/prompts/choice_inputs.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace dimension_styles_test {

namespace at = settings_at;

// The key number is looked up on every call, so no test has to know which function key stands for
// yes.
std::int16_t Yes() {
  int yes = 0, no = 0;
  YesNoKeyNumbers(yes, no);
  return FunctionKeyCode(yes);
}
std::int16_t No() {
  int yes = 0, no = 0;
  YesNoKeyNumbers(yes, no);
  return FunctionKeyCode(no);
}
std::int16_t F(int n) { return FunctionKeyCode(n); }

std::string Text(std::int16_t message) {
  TShortString t;
  AssignMessageText(t, kShortStringMax, message);
  return t.Str();
}

// The last line gets its CR LF too, so the result compares byte for byte with the file and entries
// can be joined with a plain +.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class DimensionStyles : public ::testing::Test {
 protected:
  // Settings and path slot are global, so each test starts from new settings and its own folder.
  // The members are constructed before this body runs, so folder.Dir() is ready here.
  DimensionStyles() {
    testing::UseNewDrawingSettings();
    SetConfiguredPath(kNamedSetPathSlot, folder.Dir());
  }
  // An entry of the current settings with the text size given.
  static std::string Entry(const std::string& name, float textSize, const std::string& description = "d") {
    // The size is changed only while the lines are built and is then set to 100, not to its former
    // value. A test that needs another current size must set it after its last call of Entry.
    DrawingSettings().SetReal(at::kDimTextSize, textSize);
    const std::string lines = Joined(DimStyleLines(CurrentDimStyle(name, description)));
    DrawingSettings().SetReal(at::kDimTextSize, 100);
    return lines;
  }
  void WriteFile(const std::string& bytes) { testing::WriteFileBytes(platform::SystemForm(DimStyleFileName()), bytes); }
  std::string File() { return testing::ReadFileBytes(platform::SystemForm(DimStyleFileName())); }
  // The whole text must match; a message that merely contains it does not count.
  bool Shown(const std::string& text) {
    for (const std::string& s : h.InfoTexts())
      if (s == text) return true;
    return false;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> lines, names;
    ReadNamedSetFile(DimStyleFileName(), lines);
    // The first line of an entry is its name line with the star, for instance "*B".
    for (const TNamedEntry& e : ScanNamedEntries(lines, kDimStyleEntryLines)) names.push_back(lines[e.first]);
    return names;
  }

  // The names are offered: the mode edits a typed name (mode 8).
  bool InList() {
    const std::vector<std::int16_t> frames = h.Frames();
    return frames.size() >= 3 && frames[1] == kDimensionStyleFileMode && frames[2] == 8;
  }

  // Declared before the harness, so the folder is destroyed after it.
  testing::TTempFolder folder{"dimstyles"};
  testing::TAnnotationHarness h;
};

TEST_F(DimensionStyles, StoringUnderANameReplacesItsEntryInAnyCaseAndKeepsTheFileSorted) {
  WriteFile(Entry("B", 1) + Entry("D", 2));
  // Set after the Entry calls, which leave 100. The file holds only sizes 1 and 2, so a 7 read
  // back later must come from the current settings.
  DrawingSettings().SetReal(at::kDimTextSize, 7);
  // A new name asks for a description; an existing one (typed in lower case) asks to replace.
  h.Key(F(2));
  h.Text("c");
  h.Text("third");
  h.Key(F(2));
  h.Text("d");
  h.Key(Yes());
  h.Run(kDimensionStyleFileMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kDimensionStyleFileMode, 3}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"*B", "*C", "*D"}));
  std::vector<std::string> lines;
  ReadNamedSetFile(DimStyleFileName(), lines);
  const std::vector<TNamedEntry> entries = ScanNamedEntries(lines, kDimStyleEntryLines);
  ASSERT_EQ(entries.size(), 3U);
  TDimStyleEntry c, d;
  ASSERT_TRUE(ParseDimStyle(lines, entries[1].first, entries[1].count, c));
  ASSERT_TRUE(ParseDimStyle(lines, entries[2].first, entries[2].count, d));
  EXPECT_EQ(c.description, "third");
  // The text size is expected at index 6 of the reals; the 7 is the one set above.
  EXPECT_EQ(c.reals[6], 7);
  EXPECT_EQ(d.reals[6], 7) << "the replaced entry holds the current settings";
  EXPECT_EQ(d.description, "d") << "and keeps its description";
}

TEST_F(DimensionStyles, AnEntryStoredIsLoadedByItsKeyInTheSameRun) {
  WriteFile("");
  h.Key(F(2));
  h.Text("plan");
  h.Text("Pudorys");
  // The first F1 opens the names for loading, the second takes the first name of the page.
  h.Key(F(1));
  h.Key(F(1));
  h.Key(kBackKey);
  h.Run(kDimensionStyleFileMode);
  EXPECT_EQ(Names(), (std::vector<std::string>{"*PLAN"}));
  // Loading makes the entry's description the style name, not its key PLAN.
  EXPECT_EQ(DimStyleName(), "Pudorys");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(DimensionStyles, ATypedNameFindsTheEntryUpToTheCommaAndAnUnknownOneIsReported) {
  std::string abc = Entry("ABC", 9);
  // "*ABC" is the first four characters of the entry, so only the name line changes. The entry AB
  // stands before it with size 3: a search content with the shorter name would load 3 instead of
  // 9.
  abc.replace(0, 4, "*ABC,xyz");
  WriteFile(Entry("AB", 3) + abc);
  h.Key(F(1));
  h.Text("zz");
  h.Key(kBackKey);  // the info line and the chosen name stay as they were
  h.Key(F(1));
  h.Text("abc");
  h.Run(kDimensionStyleFileMode);
  // Either case of the typed name is accepted in the message.
  EXPECT_TRUE(Shown(Text(Msg(1866)) + "ZZ" + Text(Msg(1438))) || Shown(Text(Msg(1866)) + "zz" + Text(Msg(1438))));
  // Entry left the size at 100, so a 9 can only come from the loaded entry.
  EXPECT_EQ(DrawingSettings().Real(at::kDimTextSize), 9);
  EXPECT_EQ(DimStyleName(), "d");
  EXPECT_TRUE(Shown(Text(Msg(1865)) + "d"));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kDimensionStyleFileMode, 3})) << "a load returns to the menu";
}

TEST_F(DimensionStyles, DeletingAnEntryLeavesTheOthersLineForLine) {
  // Numbers as another writer put them: the other entries are copied, never rewritten.
  std::string second = Entry("B", 2);
  // One line "0" becomes "00", which reads as the same number. Had the entry been parsed and
  // written again, the extra zero would be lost and the comparison below would fail. Without such
  // a line, find gives npos and replace throws.
  second.replace(second.find("\r\n0\r\n"), 5, "\r\n00\r\n");
  const std::string first = Entry("A", 1), third = Entry("C", 3), fourth = Entry("D", 4);
  WriteFile("a line outside\r\n" + first + second + third + fourth);
  h.Key(F(3));
  h.Key(F(3));  // the third name of the page
  h.Run(kDimensionStyleFileMode);
  // C is gone and the other three are byte for byte as they were; the line before the first entry
  // is dropped as well.
  EXPECT_EQ(File(), first + second + fourth);
  EXPECT_TRUE(InList()) << "the list stays";
}

TEST_F(DimensionStyles, SeventeenEntriesAreKeptAndAnEighteenthRefused) {
  // With 16 entries the new one still fits and makes 17; with 17 it is refused and the number
  // stays. Both rounds therefore expect 17 names, and only the message tells them apart.
  for (const int count : {16, 17}) {
    std::string file;
    // Numbering from 10 keeps two digits in each name (S10 to S26), so the order by text is the
    // order by number and the file is sorted.
    for (int i = 0; i < count; ++i) file += Entry("S" + std::to_string(10 + i), 1);
    WriteFile(file);
    // Messages of the previous round would otherwise be found by Shown.
    h.ClearShown();
    h.Key(F(2));
    h.Text("NEW");
    h.Text("x");
    h.Key(kBackKey);
    h.Run(kDimensionStyleFileMode);
    EXPECT_EQ(Names().size(), 17U) << count;
    EXPECT_EQ(Shown(Text(Msg(1861))), count == 17) << count;
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(DimensionStyles, TryingLoadsAndStaysInTheListAndBackPutsTheMarkerBack) {
  WriteFile(Entry("A", 4) + Entry("B", 5));
  // The marker is 5 here and 0 is expected during the trial, so putting it back can be seen.
  SetDimStyleSettings({5, 0, 0, 0});
  h.Key(F(4));
  // F2 takes the second name, B, whose size 5 differs from A's 4.
  h.Key(F(2));
  h.Run(kDimensionStyleFileMode);
  EXPECT_EQ(DrawingSettings().Real(at::kDimTextSize), 5);
  EXPECT_EQ(DimStyleSettings().mark, 0);
  EXPECT_TRUE(InList());
  // The run stopped with the list still open; Run without a mode goes on from there. Back leads to
  // the menu, and the marker has its old value again.
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(DimStyleSettings().mark, 5);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kDimensionStyleFileMode, 3}));
}

TEST_F(DimensionStyles, TheStyleLineTellsAnEmptyNameAndAMissingFileIsCreatedOnYes) {
  // No has to come first: yes creates the file, and the question about a missing one would not
  // come up afterwards.
  for (const bool yes : {false, true}) {
    SetDimStyleName("");
    h.ClearShown();
    h.Key(yes ? Yes() : No());
    h.Run(kDimensionStyleFileMode);
    EXPECT_TRUE(Shown(Text(Msg(1865)) + Text(Msg(1884))));
    EXPECT_TRUE(Shown(Text(Msg(1862))));
    EXPECT_EQ(std::filesystem::exists(platform::SystemForm(DimStyleFileName())), yes);
    // After no the mode is left; after yes it stays open at its menu.
    EXPECT_EQ(h.Frames(), yes ? (std::vector<std::int16_t>{0, kDimensionStyleFileMode, 3})
                              : (std::vector<std::int16_t>{0}));
  }
  EXPECT_EQ(File(), "");
  // The last round left the mode open, so it is closed before the test ends.
  h.Key(kBackKey);
  h.Run();
}

TEST_F(DimensionStyles, ADamagedEntryChangesNoSettingAndIsNamed) {
  struct TCase {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers. Cutting ends after
    // a complete CR LF past the middle, so "*GOOD" still starts a line of its own. The other cases
    // find the size 250 given to Entry below; its line with both line ends is the 7 characters
    // replaced.
    std::string (*damage)(std::string);
  } cases[] = {
      {"cut short", [](std::string e) { return e.substr(0, e.find("\r\n", e.size() / 2) + 2); }},
      {"a text size of 0", [](std::string e) { return e.replace(e.find("\r\n250\r\n"), 7, "\r\n0\r\n"); }},
      {"NaN", [](std::string e) { return e.replace(e.find("\r\n250\r\n"), 7, "\r\nnan\r\n"); }},
      {"no number", [](std::string e) { return e.replace(e.find("\r\n250\r\n"), 7, "\r\n2,5\r\n"); }},
  };
  for (const TCase& c : cases) {
    WriteFile(c.damage(Entry("BAD", 250)) + Entry("GOOD", 3));
    SetDimStyleName("kept");
    DrawingSettings().SetReal(at::kDimTextSize, 100);
    // The snapshot is compared as raw bytes, so a change in any setting is noticed, not only one
    // in the text size.
    const TDrawingSettings before = DrawingSettings();
    h.ClearShown();
    h.Key(F(1));
    h.Text("bad");
    h.Key(kBackKey);
    h.Key(kBackKey);
    h.Run(kDimensionStyleFileMode);
    EXPECT_EQ(std::memcmp(&before, &DrawingSettings(), sizeof before), 0) << c.what;
    EXPECT_EQ(DimStyleName(), "kept") << c.what;
    bool named = false;
    // File and entry must be named together in one message; |= keeps a hit when later messages do
    // not match.
    for (const std::string& s : h.InfoTexts()) named |= s.find("KOTY.STY *BAD") != std::string::npos;
    EXPECT_TRUE(named) << c.what;
  }
}

// Three entries written by the mode from fixed settings make the golden file; a new drawing that
// loads each from the golden file has the settings they were written from.
TEST_F(DimensionStyles, TheGoldenFileIsWrittenAndReadBackEqual) {
  WriteFile("");
  std::vector<std::string> written;
  // Each n gives different values, so mixed-up entries show. For n = 2 the size is 150, the angle
  // 1, the tick kind 2, the font ISO and the style settings {3, 2.5, 2, -2}.
  auto settings = [](int n) {
    TDrawingSettings& d = DrawingSettings();
    d.SetReal(at::kDimTextSize, 100.0f + 25 * n);
    d.SetReal(at::kDimDirectionAngle, 0.5f * n);
    d.SetShort(at::kDimTickKind, static_cast<std::int16_t>(n));
    d.SetFlag(at::kDimTextAbove, n == 1);
    d.SetString(at::kDimFont, kSettingsFontNameMax, n == 2 ? "ISO" : "ROMAN");
    SetDimStyleSettings({3, 1.25f * n, static_cast<std::int16_t>(n), static_cast<std::int16_t>(-n)});
  };
  const char* names[] = {"plan", "FASADA", "rez"};
  const char* descriptions[] = {"Pudorys 1:100", "Fasada", ""};
  for (int n = 0; n < 3; ++n) {
    settings(n);
    // The expected lines are built from the settings directly, before the mode stores them. The
    // name is put in upper case because the file holds it so, however it was typed.
    written.push_back(Joined(DimStyleLines(CurrentDimStyle(UpperName(names[n]), descriptions[n]))));
    h.Key(F(2));
    h.Text(names[n]);
    h.Text(descriptions[n]);
    h.Key(kBackKey);
    h.Run(kDimensionStyleFileMode);
  }
  const std::string golden =
      testing::ReadFileBytes(testing::SourceDir() + "/annotation/dimensions/testdata/KOTY.STY");
  EXPECT_EQ(File(), golden);
  // KV_UPDATE_GOLDEN names the folder that receives the new file. The check above is an EXPECT, so
  // this is reached even when the files differ.
  if (const char* dir = std::getenv("KV_UPDATE_GOLDEN")) testing::WriteFileBytes(std::string(dir) + "/KOTY.STY", File());
  // Sorted by name the order is FASADA, PLAN, REZ, that is entries 1, 0 and 2 of the order in
  // which they were stored.
  EXPECT_EQ(File(), written[1] + written[0] + written[2]);
  for (int n = 0; n < 3; ++n) {
    // The settings of the last stored entry are still current. Without resetting both groups, n =
    // 2 would pass without anything being loaded.
    testing::UseNewDrawingSettings();
    SetDimStyleSettings({});
    WriteFile(golden);
    h.Key(F(1));
    h.Text(names[n]);
    h.Key(kBackKey);
    h.Run(kDimensionStyleFileMode);
    // The loaded style name is the description, so it is passed as such; for "rez" both are empty.
    EXPECT_EQ(Joined(DimStyleLines(CurrentDimStyle(UpperName(names[n]), DimStyleName()))), written[n]) << n;
  }
}

}  // namespace dimension_styles_test
}  // namespace
}  // namespace kv
