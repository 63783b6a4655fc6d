// The DXF/DWG export and import commands (modes 570, 571) through the engine, with stand-ins for the
// file dialog (504), the writer (572) and a reader (573) that imports five lines.
#include "commands2d/exchange/exchange_commands.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/exchange/exchange_settings.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/dxf_import_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace exchange_commands_test {

constexpr std::int16_t kF(int n) { return FunctionKeyCode(n); }
// Shifted keys follow the ten plain ones: Shift+F8 is number 18, the same number the commands test
// for.
constexpr std::int16_t kShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr std::int16_t kYes = FunctionKeyCode(5);
constexpr std::int16_t kNo = FunctionKeyCode(6);

// What the screen was given to draw.
class Screen final : public testing::TPortFake<TEditDisplayPort> {
 public:
  void BeginDeviceDraw() override {}
  void EndDeviceDraw() override {}
  // Other draw modes are ignored, so the list holds what was really put on the screen, one entry
  // for each call.
  void DrawEntity(const TEntityRecord& record, int mode) override {
    if (mode == kDrawDraw) drawn.push_back(record.addr);
  }
  void FormatFileErrorText(std::int32_t, std::string_view) override {}
  void ReportEntityError(std::int16_t, TEntityType) override {}
  std::vector<TEntityAddress> drawn;
};

struct TReaderCall {
  std::string path;
  float unitFactor;
  std::int16_t word;
  // Read inside the reader's call, so it proves what was hidden before the first entity came in.
  std::int16_t hiddenSet;
};

class ExchangeTest : public testing::TConstructionFixture {
 protected:
  ExchangeTest() { Fresh(); }
  ~ExchangeTest() override { screen_.reset(); }

  // Also called inside a test that loops, so it resets the counters and lists as well as the
  // drawing. The screen is made last and so records nothing of the setup.
  void Fresh() {
    screen_.reset();
    TConstructionFixture::Fresh();
    RegisterExchangeModes();
    chosen_.clear();
    dialogs_ = 0;
    writes_.clear();
    reads_.clear();
    importCount_ = 5;
    UnregisterMode(504);
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            ++dialogs_;
                            // Answers come from chosen_ in order. An empty list answers as a
                            // dialog ended by a key, which sends the command back to its menu
                            // instead of round the dialog for ever.
                            std::string next = chosen_.empty() ? "#349" : chosen_.front();
                            if (!chosen_.empty()) chosen_.erase(chosen_.begin());
                            // A name that starts with # stands for a key: status 2 and the number
                            // after the sign, with no file name written.
                            if (next[0] == '#') {
                              b.status = 2;
                              b.key = static_cast<std::int16_t>(std::stoi(next.substr(1)));
                            } else {
                              b.status = 0;
                              *b.name = TShortString(next);
                              *b.fullName = TShortString(folder_.Path(next));
                            }
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
    RegisterMode(kExportDxfMode, DefineMode<char, TMode572Request>(
                                     [this](char&, TMode572Request& b) {
                                       writes_.push_back(b);
                                       return kModeLeave;
                                     },
                                     [](char&, TMode572Request&) { return kModeLeave; }));
    RegisterMode(kImportDxfMode, DefineMode<char, TMode573Request>(
                                     [this](char&, TMode573Request& b) {
                                       reads_.push_back({b.name.Str(), b.unitFactor, b.flags, HiddenSelectionSet()});
                                       // Set 15 is filled only when the place bit is in the word,
                                       // so the tests without placing add no entities.
                                       if (b.flags & kExchangePlaceImport) Import();
                                       return kModeLeave;
                                     },
                                     [](char&, TMode573Request&) { return kModeLeave; }));
    screen_.emplace();
  }
  // Five lines from (10 i, 0) to (10 i + 5, 20), as the reader adds them to set 15.
  void Import() {
    imported_.clear();
    for (int i = 0; i < importCount_; ++i) {
      TEntityRecord r = Line(MakeVec(10.0f * i, 0, 0), MakeVec(10.0f * i + 5, 20, 0));
      AddToSelectionSet(kImportSet, r);
      imported_.push_back(r);
    }
  }
  void Options(std::uint16_t options) {
    // Starts from the stored settings, so scales and rotation set earlier in a test survive.
    TExchangeSettings x = ExchangeSettings();
    x.options = options;
    ASSERT_TRUE(SetExchangeSettings(x));
  }
  // Counts draw calls, not entities: a record drawn twice adds two.
  int DrawnOf(const std::vector<TEntityRecord>& records) {
    int n = 0;
    for (const TEntityAddress& a : screen_->drawn)
      for (const TEntityRecord& r : records) n += SameAddress(a, r.addr);
    return n;
  }
  // Matches by address and returns the record as the drawing holds it now, so a deleted entity
  // drops out.
  std::vector<TEntityRecord> Live(const std::vector<TEntityRecord>& records) {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& e : Entities())
      for (const TEntityRecord& r : records)
        if (SameAddress(e.addr, r.addr)) out.push_back(e);
    return out;
  }

  testing::TTempFolder folder_;
  std::vector<std::string> chosen_;
  int dialogs_ = 0;
  std::vector<TMode572Request> writes_;
  std::vector<TReaderCall> reads_;
  int importCount_ = 5;
  std::vector<TEntityRecord> imported_;
  std::optional<Screen> screen_;
};

// ---- Export ------------------------------------------------------------------------------------

TEST_F(ExchangeTest, AUnitOfBitOneBecomesBitFourAtTheNextStart) {
  Options(kExchangeUnitBit3);
  // Keys are queued here and used up by the next Run.
  h().Key(kF(10));  // bit 1
  h().Key(kBackKey);
  h().Run(kExportDxfCommandMode);
  // The unit bits are made one on entry, so bit 1, picked during this run, is still there when it
  // ends; the import's start below turns it into bit 4.
  EXPECT_EQ(ExchangeSettings().options & kExchangeUnitBits, kExchangeUnitBit1);
  h().Key(kBackKey);
  h().Run(kImportDxfCommandMode);
  EXPECT_EQ(ExchangeSettings().options & kExchangeUnitBits, kExchangeUnitBit4);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// The three lengths come second, first, third, and only for the first file format.
TEST_F(ExchangeTest, LengthsAreAskedOnlyForTheFirstFormatSecondFirstThird) {
  for (const bool second : {false, true}) {
    Fresh();
    chosen_ = {"out.dxf"};
    h().Key(kF(second ? 2 : 1));
    h().Key(kShiftF(8));
    if (!second) {
      // Typed in the order asked, so the second length gets 1, the first 2 and the third 3.
      for (const char* typed : {"1", "2", "3"}) h().Text(typed);
    }
    h().Run(kExportDxfCommandMode);
    EXPECT_EQ(ExchangeSettings().options & kExchangeSecondFormat, second ? kExchangeSecondFormat : 0) << second;
    ASSERT_EQ(writes_.size(), 1u) << second;
    const TMode572Request& w = writes_[0];
    EXPECT_EQ(w.path.Str(), folder_.Path("out.dxf")) << second;
    if (second) {
      // No length was asked, so all three still have the value given at the start.
      EXPECT_EQ(w.first, 384);
      EXPECT_EQ(w.second, 384);
      EXPECT_EQ(w.third, 384);
    } else {
      ASSERT_GT(w.second, 0);
      // Ratios are compared, so the test does not depend on the unit in which typed lengths are
      // read.
      EXPECT_NEAR(w.first / w.second, 2, 1e-5);
      EXPECT_NEAR(w.third / w.second, 3, 1e-5);
    }
    EXPECT_EQ(Sys().lastExchangeFile.Str(), "out.dxf") << second;
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << second;
  }
}

TEST_F(ExchangeTest, AnExistingFileIsReplacedOnlyAfterYes) {
  // The command looks on the disk, so the file has to be there for the question to come up.
  std::ofstream(folder_.Path("old.dxf")) << "0\nEOF\n";
  Options(kExchangeSecondFormat | kExchangeUnitBit4);
  // The name is needed twice, because a No leads back to the dialog.
  chosen_ = {"old.dxf", "old.dxf"};
  h().Key(kShiftF(8));
  h().Key(kNo);   // the dialog again
  h().Key(kYes);
  h().Run(kExportDxfCommandMode);
  EXPECT_EQ(dialogs_, 2);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].path.Str(), folder_.Path("old.dxf"));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Import ------------------------------------------------------------------------------------

TEST_F(ExchangeTest, F3AndF4NeverLeaveBothImportBitsSet) {
  Options(kExchangeUnitBit4);
  constexpr std::uint16_t both = kExchangePlaceImport | kExchangeImportOption;
  const struct {
    int key;
    std::uint16_t expected;
  } steps[] = {{4, kExchangePlaceImport}, {3, kExchangeImportOption}, {4, kExchangePlaceImport},
               {4, 0},                    {3, kExchangeImportOption}, {3, 0}};
  h().Run(kImportDxfCommandMode);
  // The command stays open in its menu between the runs, so each row starts from the bits the row
  // before it left. The second 4 in a row and the second 3 in a row switch their own bit off.
  for (const auto& step : steps) {
    h().Key(kF(step.key));
    h().Run();
    EXPECT_EQ(ExchangeSettings().options & both, step.expected) << step.key;
  }
}

// Three placements of the import, scaled 2 by 0.5, turned a quarter and shifted: five copies each.
TEST_F(ExchangeTest, PlacementsCopyTheImportScaledTurnedAndMoved) {
  TExchangeSettings x;
  x.options = kExchangePlaceImport | kExchangeUnitBit4;
  x.scale[0] = 2;
  x.scale[1] = 0.5f;
  x.rotation = static_cast<float>(M_PI / 2);
  ASSERT_TRUE(SetExchangeSettings(x));
  TDxfImportSettings kept;
  kept.unitFactor = 32;
  ASSERT_TRUE(SetDxfImportSettings(kept));
  // A number that is neither 0 nor 15, so putting it back cannot be mistaken for a reset or for
  // the import's own set.
  SetHiddenSelectionSet(3);  // whatever the command finds, it puts back
  chosen_ = {"in.dxf"};
  h().Key(kShiftF(8));
  const TVec3 targets[3] = {MakeVec(100, 100, 0), MakeVec(-50, 200, 0), MakeVec(300, -40, 0)};
  for (const TVec3& p : targets) h().Point(p.x, p.y);
  h().Run(kImportDxfCommandMode);
  ASSERT_EQ(reads_.size(), 1u);
  EXPECT_EQ(reads_[0].path, folder_.Path("in.dxf"));
  EXPECT_EQ(reads_[0].unitFactor, 32) << "the drawing's import unit factor";
  EXPECT_EQ(reads_[0].word, static_cast<std::int16_t>(x.options));
  EXPECT_EQ(reads_[0].hiddenSet, kImportSet);
  EXPECT_EQ(HiddenSelectionSet(), kImportSet) << "while placing";
  // The originals stay off the screen while copies are placed.
  EXPECT_EQ(DrawnOf(imported_), 0);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kImportPlacementLabel));
  // The import spans (0, 0) .. (45, 20): its centre is (22.5, 10).
  const std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 5u + 15u);
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 5; ++i) {
      // The five originals come first, then five copies for each point: k = 1 and i = 2 is entry
      // 12.
      const TEntityRecord& copy = all[static_cast<std::size_t>(5 + 5 * k + i)];
      // (p - c) scaled (2, 0.5) and turned a quarter: (x, y) -> (-0.5 y, 2 x).
      const double ax = 10.0 * i - 22.5, ay = -10, bx = 10.0 * i + 5 - 22.5, by = 10;
      // For the first line at the first target, (0, 0) lies at (-22.5, -10) from the centre,
      // becomes (-45, -5) when scaled and (5, -45) when turned, and ends at (105, 55).
      EXPECT_NEAR(copy.pt1.x, targets[k].x - 0.5 * ay, 1e-4) << k << i;
      EXPECT_NEAR(copy.pt1.y, targets[k].y + 2 * ax, 1e-4) << k << i;
      EXPECT_NEAR(copy.pt2.x, targets[k].x - 0.5 * by, 1e-4) << k << i;
      EXPECT_NEAR(copy.pt2.y, targets[k].y + 2 * bx, 1e-4) << k << i;
      // A copy in set 15 would be copied again by the next placement.
      EXPECT_FALSE(IsInSelectionSet(kImportSet, copy));
    }
  }
  EXPECT_EQ(DrawnOf(std::vector<TEntityRecord>(all.begin() + 5, all.end())), 15);
  // Each placement is its own step.
  Undo();
  // Of the 20 entities the last five copies go; the import and two placements stay.
  EXPECT_EQ(Entities().size(), 15u);
  // Shift+F10 takes the import away and keeps the copies; Undo brings it back.
  h().Key(kBackKey);
  h().Run();
  // The list of names is used up, so this second dialog ends without a file and the command waits
  // in its menu.
  EXPECT_EQ(dialogs_, 2) << "the file dialog again";
  EXPECT_EQ(Live(imported_).size(), 0u);
  EXPECT_EQ(Entities().size(), 10u);
  // The number 3 comes back when the command ends, not when the import is removed.
  EXPECT_EQ(HiddenSelectionSet(), 0);
  Undo();
  EXPECT_EQ(Entities().size(), 15u) << "the import is back";
  h().Key(kBackKey);  // the menu
  h().Run();
  EXPECT_EQ(HiddenSelectionSet(), 3);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ExchangeTest, ACancelWhilePlacingPutsTheHiddenSetBack) {
  Options(kExchangePlaceImport | kExchangeUnitBit4);
  SetHiddenSelectionSet(0);
  chosen_ = {"in.dxf"};
  h().Key(kShiftF(8));
  h().Run(kImportDxfCommandMode);
  ASSERT_EQ(HiddenSelectionSet(), kImportSet);
  h().Key(3);  // Ctrl+C
  h().Run();
  EXPECT_EQ(HiddenSelectionSet(), 0);
  // The set is emptied although its entities stay in the drawing.
  EXPECT_EQ(SelectionSetCount(kImportSet), 0);
  EXPECT_EQ(Live(imported_).size(), 5u) << "the import stays";
}

TEST_F(ExchangeTest, ScaleKeysDoubleAndTinyScalesAreIgnored) {
  Options(kExchangePlaceImport | kExchangeUnitBit4);
  chosen_ = {"in.dxf"};
  h().Key(kShiftF(8));
  h().Key(kF(9));
  h().Key(kF(9));
  h().Key(kShiftF(4));  // the scale page
  h().Key(kF(1));
  // Below the least scale, so X keeps the 2 that the two F9 presses gave it. The scale page comes
  // back after the entry, which is why F2 can follow at once.
  h().Text("0.0000001");
  h().Key(kF(2));
  h().Text("3");
  h().Run(kImportDxfCommandMode);
  const TExchangeSettings x = ExchangeSettings();
  EXPECT_NEAR(x.scale[0], 2, 1e-5);
  EXPECT_NEAR(x.scale[1], 3, 1e-5);
  // Z was not typed, so it shows the doubling alone.
  EXPECT_NEAR(x.scale[2], 2, 1e-5);
}

TEST_F(ExchangeTest, AnImportWithoutEntitiesReturnsToTheFileDialog) {
  importCount_ = 0;
  Options(kExchangePlaceImport | kExchangeUnitBit4);
  chosen_ = {"empty.dxf"};
  h().Key(kShiftF(8));
  h().Run(kImportDxfCommandMode);
  EXPECT_EQ(reads_.size(), 1u);
  // The first dialog gave the empty file; the second finds no name left and falls back to the
  // menu.
  EXPECT_EQ(dialogs_, 2);
  h().Key(kBackKey);  // the dialog answered back: the menu, then out
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// Without placing, the reader's return ends the command.
TEST_F(ExchangeTest, WithoutPlacingTheReaderEndsTheCommand) {
  Options(kExchangeUnitBit4);
  chosen_ = {"plain.dxf"};
  h().Key(kShiftF(8));
  h().Run(kImportDxfCommandMode);
  ASSERT_EQ(reads_.size(), 1u);
  // Without placing, the command does not touch the hidden set before the reader runs.
  EXPECT_EQ(reads_[0].hiddenSet, 0);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// The settings survive as the drawing's blob; a blob of another length reads as the defaults.
TEST_F(ExchangeTest, SettingsAreKeptAsTheirBlob) {
  TExchangeSettings x;
  x.options = 0x80A0;
  x.scale[2] = 4;
  x.placementZ = 12;
  x.readerValue = -2;
  x.exportFlag = 1;
  ASSERT_TRUE(SetExchangeSettings(x));
  const TExchangeSettings y = ExchangeSettings();
  EXPECT_EQ(y.options, 0x80A0);
  EXPECT_EQ(y.scale[2], 4);
  EXPECT_EQ(y.placementZ, 12);
  EXPECT_EQ(y.readerValue, -2);
  EXPECT_EQ(y.exportFlag, 1);
  const std::uint8_t shorter[3] = {1, 2, 3};
  // Written with the right version, so the length alone makes it unreadable as settings.
  ASSERT_TRUE(WriteIdBlob(kExchangeSettingsBlob, kExchangeSettingsVersion, shorter));
  EXPECT_EQ(ExchangeSettings().scale[0], 1);
  EXPECT_EQ(ExchangeSettings().options, 0);
  // Bits outside the unit group pass through, as the place bit does here.
  EXPECT_EQ(NormaliseExchangeUnits(kExchangeUnitBit1 | kExchangePlaceImport), kExchangeUnitBit4 | kExchangePlaceImport);
  EXPECT_EQ(NormaliseExchangeUnits(kExchangeUnitBit2 | kExchangeUnitBit3), kExchangeUnitBit3);
  EXPECT_EQ(NormaliseExchangeUnits(kExchangeUnitBit2), kExchangeUnitBit2);
}

}  // namespace exchange_commands_test
}  // namespace
}  // namespace kv
