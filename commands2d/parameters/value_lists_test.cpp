// The value lists: entries added, changed and deleted by key, the lists kept in order (the scale
// names moving with their factors), full lists and bad scales refused, the view kept on the
// nearest scale, and lists saved and loaded as list files.
#include "commands2d/parameters/value_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "commands2d/testing/parameters_fixture.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "files/list_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class ValueListsTest : public testing::TParametersFixture {
 protected:
  ValueListsTest() { Fresh(); }

  void Fresh() {
    TParametersFixture::Fresh();
    SetConfiguredPath(kPathSlotUserLists, folder.Dir());
    // The file-name input answers `chosen` (a name without folder and extension), or is cancelled
    // when it is empty.
    UnregisterMode(504);
    // The handler captures the fixture and reads `chosen` when the mode runs, so a test may set it
    // at any time before the key that asks for a file.
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            // The kind is recorded and then reset, so a caller that does not set
                            // it before the next request is recorded as none and not with the old
                            // kind.
                            dialogKinds.push_back(FileDialogKind());
                            FileDialogKind() = kFileDialogKindNone;
                            if (chosen.empty()) {
                              b.status = 2;
                              b.key = kBackKey;
                            } else {
                              b.status = 0;
                              *b.name = TShortString(chosen);
                            }
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
    dialogKinds.clear();
  }

  // The scales 1:n given, 1:100 current.
  void Scales(std::initializer_list<std::pair<const char*, float>> scales) {
    // Table slots and steps count from 1, and the number of entries lives in the drawing settings,
    // not in the table, so both have to be written.
    TZoomTable& table = ZoomTable();
    int n = 0;
    for (const auto& [name, inverse] : scales) {
      ++n;
      // The factor is 32 divided by the inverse scale: 1:50 is 0.64, 1:100 is 0.32 and 1:1000 is
      // 0.032. The tests type these factors as the value of a scale.
      SetZoomScale(table, n, 32 / inverse);
      std::string label(name);
      // Names are stored side by side at a fixed width without a terminator. A shorter one is
      // padded with blanks, and the expected names carry the same blanks.
      label.resize(kZoomLabelLength, ' ');
      table.SetChars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label.data(), kZoomLabelLength);
    }
    DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(n));
    // The inverse is compared with a tolerance because it comes back from a float division. A list
    // without 1:100 leaves the step and the current factor as they were.
    for (int i = 1; i <= n; ++i)
      if (std::fabs(table.InverseScale(i) - 100) < 1e-3) {
        table.SetStep(static_cast<std::int16_t>(i));
        table.SetCurrentFactor(table.Factor(i));
      }
  }
  static std::vector<std::string> ScaleNames() {
    std::vector<std::string> names;
    for (int n = 1; n <= DrawingSettings().Short(settings_at::kZoomEntries); ++n) {
      char label[kZoomLabelLength];
      ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
      names.emplace_back(label, kZoomLabelLength);
    }
    return names;
  }
  // Rounded to whole numbers, so that the lists can be compared exactly in spite of the float
  // division behind each inverse.
  static std::vector<float> Inverses() {
    std::vector<float> out;
    for (int n = 1; n <= DrawingSettings().Short(settings_at::kZoomEntries); ++n)
      out.push_back(std::round(ZoomTable().InverseScale(n)));
    return out;
  }
  // Values come back as stored, angles in radians and lengths in drawing units, not as typed. A
  // kind other than the angle list reads the lengths.
  static std::vector<float> Values(std::int16_t kind) {
    const auto& list = kind == kAngleList ? Sys().angleSteps : Sys().lengthSteps;
    return std::vector<float>(list.steps, list.steps + list.count);
  }
  // Writes straight into the list with neither sorting nor a bounds check: callers pass ascending
  // values, 18 at most.
  static void Fill(std::int16_t kind, std::initializer_list<float> values) {
    auto& list = kind == kAngleList ? Sys().angleSteps : Sys().lengthSteps;
    list.count = 0;
    for (float v : values) list.steps[list.count++] = v;
  }
  // The centre of the drawing window in drawing units.
  static std::pair<double, double> Centre() {
    // Half the window size divided by the current factor is the distance from the origin to the
    // centre: at 0.32, a window 640 wide has its centre 1000 units from the origin.
    int w = 0, hgt = 0;
    DrawingWindowPort().DrawingWindowSize(w, hgt);
    const TZoomTable& t = ZoomTable();
    return {t.OriginX() + w / 2.0 / t.CurrentFactor(), t.OriginY() + hgt / 2.0 / t.CurrentFactor()};
  }

  // The mode receives the address of its parameter, so the kind is kept in a member that outlives
  // this call while the mode waits. A failed assertion here ends only this helper, not the calling
  // test.
  void Open(std::int16_t kind) {
    kind_ = kind;
    h().Run(kValueListMode, &kind_);
    ASSERT_EQ(h().Frames(), kMenu);
  }

  // The frames from the bottom up while the list menu waits for a key. Finding them again after a
  // command shows that it ended and came back to the menu.
  const std::vector<std::int16_t> kMenu{0, kValueListMode, 11, 3};
  testing::TTempFolder folder;
  std::string chosen;
  std::vector<std::int16_t> dialogKinds;

 private:
  std::int16_t kind_ = 0;
};

TEST_F(ValueListsTest, ScalesStayInOrderWithTheirNamesAndTheViewKeepsTheNearestScale) {
  Scales({{"1:1", 1}, {"1:100", 100}, {"1:500", 500}});
  ZoomTable().SetOrigin(1000, 2000);
  const auto centre = Centre();
  Open(kScaleList);
  h().Key(F(2));
  h().Text("1:50");
  h().Text("0.64");
  h().Run();
  EXPECT_EQ(Inverses(), (std::vector<float>{1, 50, 100, 500}));
  EXPECT_EQ(ScaleNames(), (std::vector<std::string>{"1:1     ", "1:50    ", "1:100   ", "1:500   "}));
  // 1:100 was step 2; the new 1:50 sorts in before it, so the same scale is now step 3.
  EXPECT_EQ(ZoomTable().Step(), 3) << "the view's scale moved down the list";
  EXPECT_FLOAT_EQ(ZoomTable().OriginX(), 1000) << "the same scale: the view stays";

  // 1:100 deleted: 1:500 is nearer to it than 1:50, and the centre stays where it was.
  Press({F(4), F(3)});
  // Nearest is meant by factor, not by the number in the name: from 0.32 it is 0.256 to 1:500
  // (0.064) but 0.32 to 1:50 (0.64). By inverse scale 1:50 would win.
  EXPECT_EQ(Inverses(), (std::vector<float>{1, 50, 500}));
  EXPECT_EQ(ZoomTable().Step(), 3);
  EXPECT_EQ(ZoomTable().CurrentFactor(), ZoomTable().Factor(3));
  // With a smaller factor the window covers more of the drawing, so the origin has to move for the
  // centre to stay. The tolerance allows for the origin's float rounding.
  EXPECT_NEAR(Centre().first, centre.first, 1e-2);
  EXPECT_NEAR(Centre().second, centre.second, 1e-2);

  // Changed by key: the name (edited from the old one) and the value, then sorted again.
  h().Key(F(3));
  // Entry 1 is 1:1. With the factor 0.032 it becomes 1:1000 and moves from the front of the list
  // to its end, taking its new name along.
  h().Key(F(1));
  h().Text("1:1000");
  h().Text("0.032");
  h().Run();
  EXPECT_EQ(Inverses(), (std::vector<float>{50, 500, 1000}));
  EXPECT_EQ(ScaleNames(), (std::vector<std::string>{"1:50    ", "1:500   ", "1:1000  "}));
  EXPECT_EQ(h().Frames(), kMenu);
}

TEST_F(ValueListsTest, FullListsAndScalesNotAboveZeroAreRefused) {
  const struct {
    std::int16_t kind;
    int full;
  } cases[] = {{kScaleList, 832}, {kAngleList, 817}, {kLengthList, 822}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Fresh();
    // The default table supplies the scales and the count is set to the limit, so all three lists
    // are full whichever kind is opened.
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kListEntries);
    Fill(kAngleList, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    Fill(kLengthList, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    Open(c.kind);
    // The add key alone brings the refusal: no name or value is typed, and the menu is back at
    // once.
    Press({F(2)});
    EXPECT_EQ(LastInfo(), Shown(c.full));
    EXPECT_EQ(h().Frames(), kMenu);
    EXPECT_EQ(Values(kAngleList).size(), 18u);
    EXPECT_EQ(Values(kLengthList).size(), 18u);
    EXPECT_EQ(DrawingSettings().Short(settings_at::kZoomEntries), kListEntries);
  }
  for (const char* typed : {"0", "-2"}) {
    SCOPED_TRACE(typed);
    Fresh();
    Scales({{"1:1", 1}, {"1:100", 100}});
    Open(kScaleList);
    h().Key(F(2));
    h().Text("bad");
    // The name is answered before the value, so a refused value must not leave an entry behind
    // that has only its name.
    h().Text(typed);
    h().Run();
    EXPECT_EQ(LastInfo(), Shown(1627));
    EXPECT_EQ(Inverses(), (std::vector<float>{1, 100}));
    EXPECT_EQ(h().Frames(), kMenu);
  }
}

TEST_F(ValueListsTest, AnglesAndLengthsAreAddedChangedAndDeletedByKey) {
  // In this unit the typed 15 means degrees: it is stored as pi/12, about 0.262, and so sorts in
  // before 0.5.
  SetDrawingAngleUnit(3);
  Fill(kAngleList, {0.5f, 1.0f});
  Open(kAngleList);
  h().Key(F(2));
  h().Text("15");
  h().Run();
  const float fifteen = static_cast<float>(std::numbers::pi / 12);
  ASSERT_EQ(Values(kAngleList).size(), 3u);
  EXPECT_NEAR(Values(kAngleList)[0], fifteen, 1e-6) << "sorted in";
  // Keys beyond the count are ignored while an entry is chosen; then entry 3 changes.
  h().Key(F(3));
  // The list has three entries, so F5 chooses nothing and the following F3 picks 1.0. Changed to
  // 0, it moves to the front and pushes 0.5 to third place.
  h().Key(F(5));
  h().Key(F(3));
  h().Text("0");
  h().Run();
  EXPECT_EQ(Values(kAngleList)[0], 0);
  EXPECT_NEAR(Values(kAngleList)[1], fifteen, 1e-6);
  EXPECT_FLOAT_EQ(Values(kAngleList)[2], 0.5f);
  // Deleting every entry leaves an empty list; the show key then labels no key.
  Press({F(4), F(9), F(1), F(4), F(1), F(4), F(1)});
  // F9 is ignored with three entries. After each deletion the next entry moves up to key 1, so F1
  // serves three times, each after a new F4.
  EXPECT_TRUE(Values(kAngleList).empty());
  Press({F(1)});
  for (int n = 1; n <= 18; ++n) EXPECT_FALSE(KeyOffered(n)) << n;
  Press({' '});
  EXPECT_TRUE(KeyOffered(1)) << "any key brings the menu back";
  Back();

  Fill(kLengthList, {2000});
  Open(kLengthList);
  h().Key(F(2));
  h().Text("500");
  h().Run();
  ASSERT_EQ(Values(kLengthList).size(), 2u);
  // A stored unit is 0.79375 of the typed one, so 500 becomes about 629.92 and sorts in before
  // 2000.
  EXPECT_NEAR(Values(kLengthList)[0], 500 / 0.79375, 1e-2);
  EXPECT_FLOAT_EQ(Values(kLengthList)[1], 2000);
  Press({F(4), F(3), F(4), F(2)});
  // With two entries, F3 and the second F4 choose nothing while the deletion waits for an entry;
  // F2 then removes just one.
  EXPECT_EQ(Values(kLengthList).size(), 1u);
  EXPECT_EQ(h().Frames(), kMenu);
}

TEST_F(ValueListsTest, ListsSavedAndLoadedRoundTripAsTheirFiles) {
  const std::string golden = testing::SourceDir() + "/commands2d/parameters/testdata/";
  const struct {
    std::int16_t kind;
    const char* file;
    int extension;
  } cases[] = {{kScaleList, "scales", kScaleListWriteName}, {kLengthList, "lengths", kLengthListWriteName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Fresh();
    Scales({{"1:1", 1}, {"1:100", 100}, {"1:500", 500}});
    Fill(kLengthList, {100, 1000, 2500});
    Open(c.kind);
    chosen = "mine";
    Press({F(6)});
    const std::string written = GetPath(kPathSlotUserLists) + "mine" + MessageText(c.extension);
    // The menu prompt names the file between two messages; the last one tells a save (827) from a
    // load (828).
    EXPECT_EQ(h().InputLines().back(), "{826}" + written + "{827}");
    std::string onDisk = written;  // the folder's separator as the system writes it
    std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
    ASSERT_FALSE(testing::ReadFileBytes(onDisk).empty()) << written;
    // KV_WRITE_GOLDEN=1 writes what was saved as the expected file, for a change of the format.
    if (std::getenv("KV_WRITE_GOLDEN")) testing::WriteFileBytes(golden + c.file + ".txt", testing::ReadFileBytes(onDisk));
    EXPECT_EQ(testing::ReadFileBytes(onDisk), testing::ReadFileBytes(golden + c.file + ".txt"));

    // Emptied, then loaded back.
    DrawingSettings().SetShort(settings_at::kZoomEntries, 0);
    // Both lists are emptied whichever kind is being tested, so the load has to bring the entries
    // back.
    Fill(kLengthList, {});
    Press({F(7)});
    EXPECT_EQ(h().InputLines().back(), "{826}" + written + "{828}");
    if (c.kind == kScaleList) {
      EXPECT_EQ(Inverses(), (std::vector<float>{1, 100, 500}));
      EXPECT_EQ(ScaleNames(), (std::vector<std::string>{"1:1     ", "1:100   ", "1:500   "}));
    } else {
      EXPECT_EQ(Values(kLengthList), (std::vector<float>{100, 1000, 2500}));
    }
    EXPECT_EQ(dialogKinds, (std::vector<std::int16_t>{kFileDialogKindSave, kFileDialogKindOpen}));
    // A cancelled choice goes back to the menu.
    chosen.clear();
    Press({F(7)});
    EXPECT_EQ(h().Frames(), kMenu);
  }
}

TEST_F(ValueListsTest, TheListsMenuCallsEachListAndComesBack) {
  h().Run(kValueListsMenuMode);
  for (int key = 1; key <= 3; ++key) {
    SCOPED_TRACE(key);
    Press({F(key)});
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kValueListsMenuMode, kValueListMode, 11, 3}));
    // The frames are the same for the three keys; the menu number, 347 to 349, shows that each key
    // opened a different list.
    EXPECT_EQ(GetMenuNumber(), 346 + key);
    Back();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kValueListsMenuMode, 11, 3}));
  }
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
