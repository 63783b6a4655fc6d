// The function-key file picker: the list file's order, paging, the names it takes and refuses, and
// the folder it hands back to its path slot, through the engine (the folder browser a stand-in that
// answers with the folder the test names).
#include "commands2d/groups/file_picker.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

constexpr std::int16_t kMaskMessage = 7001;
constexpr int kFolderSlot = 9;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Names are compared at their full 8 characters, blanks included, so the expected ones are padded
// the same way.
std::string Field(std::string name) {
  name.resize(8, ' ');
  return name;
}

// Each case applies its lines to D, B, A, C, E in that order, an unsorted list, so the sort shows
// as well.
TEST(PickerList, PutsNamesFirstInsertsEmptyPlacesHidesNamesAndSortsTheRest) {
  struct TCase {
    std::vector<std::string> lines;
    std::vector<std::string> names;
  } cases[] = {
      {{}, {"A", "b", "C", "D", "E"}},
      {{"B", "^", "a"}, {"B", "", "A", "C", "D", "E"}},
      // The hidden name's place takes the list's last name before the sort.
      {{">c"}, {"A", "b", "D", "E"}},
      {{"E", "", "X", ">A"}, {"E", "b", "C", "D"}},
      // An empty place only at the start or after a placed name.
      {{"X", "^", "D"}, {"D", "A", "b", "C", "E"}},
      // The name whose place is emptied goes to the end and is sorted with the rest.
      {{"^", "C"}, {"", "C", "A", "b", "D", "E"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> names = {Field("D"), Field("B"), Field("A"), Field("C"), Field("E")};
    ApplyPickerList(names, c.lines);
    std::vector<std::string> want;
    // A small b in the table stands for B, which the names under test hold.
    for (const std::string& n : c.names) want.push_back(Field(n == "b" ? "B" : n));
    EXPECT_EQ(names, want) << (c.lines.empty() ? "" : c.lines[0]);
  }
}

// Length is tested on both sides of the limit: eight characters pass, nine give message 111.
TEST(PickerNames, ShortNamesAreCheckedAsTheFileSystemOnceTookThem) {
  struct TCase {
    const char* name;
    std::int16_t error;
  } cases[] = {{"plan", 0}, {"PLAN_1", 0}, {"a.b", Msg(114)}, {"abcdefghi", Msg(111)}, {"", Msg(112)},
               {"a b", Msg(114)}, {"a|b", Msg(114)}, {"abcdefgh", 0}};
  for (const TCase& c : cases) EXPECT_EQ(ShortNameError(c.name), c.error) << c.name;
  TShortString error;
  EXPECT_FALSE(IsValidShortName("a:b", error));
  EXPECT_TRUE(IsValidShortName("a_b", error));
}

// Runs the real modes 587 and 588 over a temporary folder. Messages, path slots and the folder
// browser are set up so that a test needs only to write files, run the mode and press keys.
class FilePickerTest : public testing::TConstructionFixture {
 protected:
  FilePickerTest() {
    Fresh();
    RegisterFilePickerModes();
    // The earlier hook is kept and called for the other numbers, so the remaining messages read as
    // before.
    const auto below = Hooks().messageText;
    Hooks().messageText = [below](int n) -> std::string {
      if (n == kMaskMessage) return ".TXT";
      if (n == kPickerListFileMessage) return "KVLIST.TXT";
      return below ? below(n) : std::string();
    };
    // The list file gets a folder of its own; beside the test files, KVLIST.TXT would match the
    // mask and be listed.
    std::filesystem::create_directories(files_.Path("list"));
    SetConfiguredPath(kPickerListSlot, files_.Path("list") + "/");
    SetConfiguredPath(kFolderSlot, files_.Dir() + "/");
    // Replaces the folder browser: it answers on entry with browsed_ and resultKind 0, so
    // FolderAnswered runs without a key being pressed.
    UnregisterMode(583);
    RegisterMode(583, DefineMode<int, TDirectoryRequest>(
                          [this](int&, TDirectoryRequest& io) -> std::int16_t {
                            *io.path = TShortString(browsed_);
                            io.resultKind = 0;
                            return kModeLeave;
                          },
                          [](int&, TDirectoryRequest&) -> std::int16_t { return kModeLeave; }));
    block_.pathSlot = kFolderSlot;
    block_.maskMessage = kMaskMessage;
    block_.showList = 1;
    block_.strict = 1;
    block_.appendMask = 1;
    block_.fullPath = &full_;
  }

  void Files(const std::vector<std::string>& names) {
    for (const std::string& n : names) files_.Write(n, "x");
  }
  // An unset key reads as "-", which sets it apart from a key labelled with blanks for an empty
  // place.
  std::string Label(int key) {
    const TBtnState* k = GetKey(key);
    return k && k->set ? std::string(k->label.View()) : std::string("-");
  }
  void Press(std::int16_t key) {
    h().Key(key);
    h().Run();
  }
  // Mode 587 is frame 1 and requests mode 588 as frame 2, above the base frame 0.
  bool Picking() { return h().Frames().size() > 2 && h().Frames()[2] == kFileNamePickerMode; }

  testing::TTempFolder files_{"kv_picker"};
  std::string browsed_;
  TFilePickerRequest block_;
  // block_.fullPath points here, so the path can be read after the mode has ended.
  TShortString full_;
};

TEST_F(FilePickerTest, TheListFileOrdersTheKeysAndATypedNameComesBackWithTheMask) {
  Files({"c.txt", "a.txt", "B.TXT", "d.txt", "e.doc"});
  // B and the empty place take keys 1 and 2, A key 3; D is hidden, so C, the only name left, takes
  // key 4. e.doc does not match the mask.
  files_.Write("list/KVLIST.TXT", "B\r\n^\r\nA\r\n>D\r\n");
  h().Run(kFilePickerMode, &block_);
  ASSERT_TRUE(Picking());
  EXPECT_EQ(Label(1), "B       ");
  EXPECT_EQ(Label(2).find_first_not_of(" -"), std::string::npos);
  EXPECT_EQ(Label(3), "A       ");
  EXPECT_EQ(Label(4), "C       ");
  EXPECT_EQ(Label(5), "-");
  EXPECT_EQ(Label(17), "-");
  EXPECT_EQ(Label(16), "-");
  // An empty place is no name in strict mode.
  Press(FunctionKeyCode(2));
  EXPECT_TRUE(Picking());
  EXPECT_EQ(Shown(Msg(112)), 1);
  h().Text("ab");
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(block_.resultKind, 0);
  EXPECT_EQ(block_.name, "ab");
  // In lower case, as the picker hands it back: the file layer finds it without case.
  EXPECT_EQ(full_.Str(), Lower(files_.Dir() + "/ab.txt"));
  EXPECT_EQ(GetPath(kFolderSlot), files_.Dir() + "/");
}

TEST_F(FilePickerTest, SixteenNamesMakeTwoPages) {
  std::vector<std::string> names;
  // Two digits keep the sorted order equal to the number order, so N14 falls on key 15 and N15
  // alone on the second page.
  for (int i = 0; i < 16; ++i) names.push_back("n" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
  Files(names);
  h().Run(kFilePickerMode, &block_);
  EXPECT_EQ(Label(15), "N14     ");
  EXPECT_EQ(Label(17), Field("{3299}"));
  EXPECT_EQ(Label(16), "-");
  Press(FunctionKeyCode(17));
  EXPECT_EQ(Label(1), "N15     ");
  EXPECT_EQ(Label(2), "-");
  EXPECT_EQ(Label(16), Field("{3300}"));
  EXPECT_EQ(Label(17), "-");
  // Key 1 now means N15: the key is looked up on the page shown, not in the whole list.
  Press(FunctionKeyCode(1));
  EXPECT_EQ(block_.name, "N15");
  EXPECT_EQ(full_.Str(), Lower(files_.Dir() + "/n15.txt"));
}

TEST_F(FilePickerTest, StrictRefusesBadNamesAndAnotherKeyEndsThePicker) {
  h().Run(kFilePickerMode, &block_);
  h().Text("a.b");
  h().Run();
  EXPECT_EQ(Shown(Msg(114)), 1);
  EXPECT_TRUE(Picking());
  // Back is not a picker key, so it ends both modes and reaches the caller as resultKind 2.
  Press(kBackKey);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(block_.resultKind, 2);
  EXPECT_EQ(block_.resultKey, kBackKey);
}

TEST_F(FilePickerTest, AFolderChosenThroughTheBrowserGoesBackIntoThePathSlot) {
  std::filesystem::create_directories(files_.Path("other"));
  files_.Write("other/x.txt", "x");
  // Given without a closing separator, so the backslash expected below is the one FolderAnswered
  // adds.
  browsed_ = files_.Path("other");
  h().Run(kFilePickerMode, &block_);
  Press(FunctionKeyCode(18));
  EXPECT_EQ(Label(1), "X       ");
  Press(FunctionKeyCode(1));
  EXPECT_EQ(full_.Str(), Lower(files_.Path("other") + "\\x.txt"));
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(full_.Str(), bytes)) << "found again without case";
  EXPECT_EQ(GetPath(kFolderSlot), files_.Path("other") + "\\");
}

TEST_F(FilePickerTest, MoreThanTwoHundredFilesListTheFirstTwoHundred) {
  // Numbers 1000 to 1204 are written. The limit cuts in the order the files are found, before
  // sorting, so the last name expected is F1199 only when they are found in name order.
  for (int i = 0; i < 205; ++i) files_.Write("f" + std::to_string(1000 + i) + ".txt", "");
  const std::vector<std::string> names = FolderNames(files_.Dir() + "/", ".TXT");
  ASSERT_EQ(names.size(), 200u);
  EXPECT_EQ(names.front(), "F1000   ");
  EXPECT_EQ(names.back(), "F1199   ");
}

}  // namespace
}  // namespace kv
