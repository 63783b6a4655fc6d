// Inserting from a library file: the library loaded once and placed with its scales typed between
// placements, the switches, the load errors back at the dialog, a dropped library taken without the
// dialog, and the names that keep two long library paths apart.
#include "symbols/commands/symbol_insert_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/objects/integrity_check.h"
#include "database/testing/symbol_fixture.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/dropped_file.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/commands/symbol_menu_modes.h"
#include "symbols/library/symbol_files.h"
#include "symbols/testing/file_request_stand_in.h"

namespace kv {
namespace {
namespace symbol_insert_command_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

class SymbolInsertCommandTest : public ::testing::Test {
 protected:
  SymbolInsertCommandTest() {
    // The hook holds its own copy of the texts and so does not refer to the fixture. A number
    // without a text gives an empty string.
    Hooks().messageText = [t = texts](int n) {
      const auto it = t.find(n);
      return it != t.end() ? it->second : std::string();
    };
    // The temporary folder becomes the symbol folder, so a library in it is defined under its
    // relative name, such as "DOORS".
    SetConfiguredPath(kPathSlotSymbols, folder.Dir());
    RegisterSymbolMenuModes();
    RegisterSymbolInsertCommand();
    // Mode 411 counted; it reads the file, or answers `loadAnswers` while there are any.
    RegisterMode(411, DefineMode<char, TReadSymbolFileRequest*>(
                          [this](char&, TReadSymbolFileRequest* b) {
                            ++loads;
                            // Prepared answers are used up from the front. They define nothing in
                            // the drawing, so choosing the same library again leads to mode 411
                            // once more.
                            if (!loadAnswers.empty()) {
                              b->result = loadAnswers.front();
                              loadAnswers.erase(loadAnswers.begin());
                            } else {
                              b->result = ReadSymbolFile(*b->def, b->file.View(), b->name.View());
                            }
                            return kModeLeave;
                          },
                          [](char&, TReadSymbolFileRequest*) { return kModeLeave; }));
    DrawingSettings().SetCurrentLayer(h.layers[0]);
  }
  ~SymbolInsertCommandTest() override {
    // The handler captured this, so it must not stay registered once the fixture is gone.
    UnregisterMode(411);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }

  // The small library of the tests' source under a name in the symbol folder.
  std::string Library(const std::string& relative) {
    // The relative name may contain subfolders, which are created. The returned path has the
    // extension, as the name of a dropped file needs it.
    const std::filesystem::path to = std::filesystem::path(folder.Dir()) / (relative + ".SM6");
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(testing::SourceDir() + "/symbols/library/testdata/line_symbol.sm6", to,
                               std::filesystem::copy_options::overwrite_existing);
    return to.string();
  }
  // Follows the next links of the layer made current in the constructor, so placed symbols come in
  // the order of that chain.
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
  bool Shown(int message) {
    const std::vector<std::string> infos = h.InfoTexts();
    // at throws for a number without a text, so a mistyped message number fails the test instead
    // of passing for a message not shown.
    return std::find(infos.begin(), infos.end(), texts.at(message)) != infos.end();
  }

  std::map<int, std::string> texts = testing::ShippedMessageTexts();
  testing::TEngineHarness h;
  testing::TTempFolder folder{"kv_symlib"};
  testing::TFileRequestStandIn files;
  int loads = 0;
  std::vector<std::int16_t> loadAnswers;
};

// The first back key leads to a second choice of DOORS, which the drawing has by then, so mode 411
// runs once. The typed 2 is kept in the drawing's settings and holds for the second placement too.
TEST_F(SymbolInsertCommandTest, ALibraryIsLoadedOnceAndPlacedWithTheTypedScale) {
  Library("DOORS");
  files.answers = {"DOORS", "DOORS", "#349"};
  h.Key(F(1));
  h.Text("2");
  h.Point(50, 60);
  h.Key(kBackKey);  // another library: the same once more
  h.Point(70, 60);
  h.Key(kBackKey);
  h.Run(kSymbolInsertCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(loads, 1) << "the definition the drawing has is not loaded again";
  ASSERT_EQ(files.prompts.size(), 3u);
  EXPECT_EQ(files.prompts[0], 1527);
  EXPECT_EQ(files.extensions[0], ".SM6");
  const std::vector<TEntityRecord> placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  for (const TEntityRecord& e : placed) {
    EXPECT_EQ(e.symname.Str(), "DOORS");
    // m[0] is the x scale times the cosine of the angle, here 2 * 1 = 2 at the default angle of 0.
    EXPECT_FLOAT_EQ(e.modmat.m[0], 2);
  }
  EXPECT_FLOAT_EQ(placed[1].modmat.m[12], 70);
  EXPECT_EQ(testing::TSymbolFixture::DefNames(), (std::vector<std::string>{"DOORS"}));
  EXPECT_EQ(SymbolLibraryName().Str(), "DOORS");
}

TEST_F(SymbolInsertCommandTest, ScalesAndSwitchesChangeBetweenPlacements) {
  // Defined beforehand, so LibraryChosen finds it and goes straight to Place; loads stays 0.
  testing::TSymbolFixture::Define("DOORS");
  files.answers = {"DOORS", "#349", "DOORS", "#349"};
  h.Key(F(1));
  // 0 lies within the bound of ScaleTyped, so the message appears and the stored scale remains 1.
  h.Text("0");
  h.Key(kBackKey);
  h.Run(kSymbolInsertCommandMode);
  EXPECT_TRUE(Shown(1620));
  EXPECT_FLOAT_EQ(SymbolInsertSettings().xScale, 1) << "a zero scale is not stored";
  h.Key(F(1));
  h.Text("-1.5");
  h.Key(F(5));  // by pointing
  h.Key(F(5));  // a fixed angle again, asked
  h.Text("30");
  // Two presses switch exploding on with message 94 and off again with 95, so the setting ends
  // where it began.
  h.Key(F(7));
  h.Key(F(7));
  h.Key(kBackKey);
  h.Run(kSymbolInsertCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(loads, 0);
  const TSymbolInsertSettings s = SymbolInsertSettings();
  EXPECT_FLOAT_EQ(s.xScale, -1.5f) << "a negative scale mirrors and is kept";
  EXPECT_FALSE(s.angleByPointing);
  EXPECT_NE(s.angle, 0);
  EXPECT_FALSE(s.explode);
  for (int m : {1584, 1585, 94, 95}) EXPECT_TRUE(Shown(m)) << m;
  EXPECT_TRUE(Placed().empty());
}

TEST_F(SymbolInsertCommandTest, LoadErrorsAreShownAndTheDialogComesBack) {
  files.answers = {"DOORS", "DOORS", "DOORS", "#349"};
  // 7 stands for a result without a message of its own: ShowLoadFailure then puts the library name
  // between texts 1152 and 278.
  loadAnswers = {kSymbolFileCheckFailed, kSymbolFileNotRecognised, 7};
  h.Run(kSymbolInsertCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(loads, 3);
  // Three failed loads each bring the dialog back and the last answer ends the command: one prompt
  // at the start and three more make 4.
  EXPECT_EQ(files.prompts.size(), 4u);
  EXPECT_TRUE(Shown(1890));
  EXPECT_TRUE(Shown(1843));
  const std::vector<std::string> lines = h.InputLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), texts.at(1152) + "DOORS" + texts.at(278)), lines.end());
  EXPECT_TRUE(Placed().empty());
}

TEST_F(SymbolInsertCommandTest, ADroppedLibraryNeedsNoDialogAndEndsWithTheBackKey) {
  DroppedFile().name = Library("DOORS");
  h.Point(10, 10);
  // With a dropped library the back key goes through ChooseAgain to kModeLeave, which is why no
  // dialog answer is prepared.
  h.Key(kBackKey);
  h.Run(kSymbolInsertCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(files.prompts.empty());
  EXPECT_TRUE(DroppedFile().name.empty());
  ASSERT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Placed()[0].symname.Str(), "DOORS");

  // A dropped file gone before its key came: the dialog instead.
  DroppedFile().name = folder.Path("GONE.SM6");
  files.answers = {"#349"};
  h.Run(kSymbolInsertCommandMode);
  EXPECT_EQ(files.prompts.size(), 1u);
}

TEST_F(SymbolInsertCommandTest, LongLibraryPathsKeepTheirOwnDefinitions) {
  const std::string sub = "A_RATHER_LONG_FOLDER_OF_LIBRARIES_FOR_DOORS_AND_WINDOWS/";
  // The whole path is longer than a definition's name may be, while the relative name fits: 56
  // characters of subfolder and 6 of "DOORS1" make 62. Whole paths cut to 63 characters could lose
  // the final digit and fall together.
  ASSERT_GT(folder.Dir().size() + sub.size(), 63u);
  Library(sub + "DOORS1");
  Library(sub + "DOORS2");
  files.answers = {sub + "DOORS1", sub + "DOORS2", "#349"};
  h.Point(10, 10);
  h.Key(kBackKey);
  h.Point(20, 10);
  h.Key(kBackKey);
  h.Run(kSymbolInsertCommandMode);
  EXPECT_EQ(loads, 2);
  const std::vector<TEntityRecord> placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].symname.Str(), sub + "DOORS1");
  EXPECT_EQ(placed[1].symname.Str(), sub + "DOORS2");
  EXPECT_EQ(testing::TSymbolFixture::DefNames().size(), 2u);
}

TEST_F(SymbolInsertCommandTest, ALibraryOutsideTheFolderWithATooLongPathIsRefused) {
  testing::TTempFolder outside{"kv_symlib_outside_with_a_name_long_enough_to_pass_63"};
  const std::string path = outside.Path("OUTSIDE_DOORS.SM6");
  // Without the 4 characters of ".SM6" at least 68 - 4 = 64 remain, one more than a definition's
  // name may have, so LibraryChosen refuses the library before mode 411 is asked.
  ASSERT_GT(path.size(), 67u);
  std::filesystem::copy_file(testing::SourceDir() + "/symbols/library/testdata/line_symbol.sm6", path);
  DroppedFile().name = path;
  h.Point(10, 10);
  h.Run(kSymbolInsertCommandMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(loads, 0);
  const std::vector<std::string> lines = h.InputLines();
  // The library name is cut to 8 characters before the message is built, so "OUTSIDE_DOORS"
  // appears as "OUTSIDE_".
  EXPECT_NE(std::find(lines.begin(), lines.end(), texts.at(1152) + "OUTSIDE_" + texts.at(278)), lines.end());
  EXPECT_TRUE(Placed().empty());
  EXPECT_TRUE(testing::TSymbolFixture::DefNames().empty());
}

TEST(SymbolLibraryNames, DefinitionNamesAndTheStoredLibraryName) {
  // In turn: a separator at the folder's end is dropped; case is ignored in the comparison, yet
  // the remaining name keeps its spelling; a folder that merely begins alike does not match, since
  // 'b' and no separator follows "/home/u/sym"; a path elsewhere stays whole.
  struct {
    const char* path;
    const char* folder;
    const char* name;
  } const cases[] = {
      {"/home/u/sym/DOORS", "/home/u/sym/", "DOORS"},
      {"/HOME/U/SYM/SUB/DOORS", "/home/u/sym", "SUB/DOORS"},
      {"/home/u/symbols2/DOORS", "/home/u/sym", "/home/u/symbols2/DOORS"},
      {"/elsewhere/DOORS", "/home/u/sym/", "/elsewhere/DOORS"},
  };
  for (const auto& c : cases) EXPECT_EQ(SymbolLibraryDefinitionName(c.path, c.folder), c.name) << c.path;
  EXPECT_EQ(SymbolLibraryDefinitionName(std::string(64, 'A'), "/x"), "");
  // Needed from here on, because the library name is kept in the drawing, while the definition
  // name above depends on its two arguments alone.
  testing::TDrawingFixture drawing;
  EXPECT_EQ(SymbolLibraryName().Str(), "");
  // Nine characters are cut to eight, which fill the stored array without a closing zero, so
  // reading has to stop at its size.
  ASSERT_TRUE(SetSymbolLibraryName("DOORSLONG"));
  EXPECT_EQ(SymbolLibraryName().Str(), "DOORSLON");
}

}  // namespace symbol_insert_command_test
}  // namespace
}  // namespace kv
