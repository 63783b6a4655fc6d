/*
 * Drives the choice modes with scripted keys and texts, calls the folder functions directly, and
 * checks what is left in the callers' request blocks. A test queues its keys on the harness and
 * then runs a mode, which reads them in order. When they run out the mode stays waiting, and a
 * further key followed by a Run without arguments carries on with it. The requests point at the
 * test's local variables, so these must outlive the mode. The folder tests work on real
 * directories below a temporary folder.
 */
#include "engine/prompts/choice_inputs.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/testing/choice_fixture.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/port_fake.h"
#include "foundation/text/short_string.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::TChoiceHarness;

// Answers "Ano"/"Ne" for kind 0 and "Nový"/"Nechat" (one first letter) for kind 1.
class ChoiceInputsTest : public ::testing::Test {
 protected:
  // Other messages come back as their number in braces, such as "{3806}", so a test can recognise
  // them. Messages 1776 and 1777 are therefore no plain numbers, and yes and no stay on keys 5 and
  // 6.
  ChoiceInputsTest() {
    Hooks().messageText = [](int n) -> std::string {
      switch (n) {
        case 3706: return "Ano";
        case 3707: return "Ne";
        case 3708: return "Nov\xEC";
        case 3709: return "Nechat";
        default: return "{" + std::to_string(n) + "}";
      }
    };
  }
  // Constructed before the constructor's body runs, so the text hook set there stands over one the
  // harness may install.
  TChoiceHarness h;
};

TEST_F(ChoiceInputsTest, YesNoByKeyAndLetter) {
  struct Case {
    std::int16_t kind;
    std::int16_t key;
    std::uint8_t answer;
  };
  const Case cases[] = {
      {0, kKeyF1 + 4, 1}, {0, kKeyF1 + 5, 0}, {0, 'a', 1}, {0, 'A', 1}, {0, 'n', 0},
      {1, 'n', 0},  // both answers begin with N: the no answer wins
      {1, kKeyF1 + 4, 1},
  };
  for (const Case& c : cases) {
    TYesNoRequest block;
    block.questionKind = c.kind;
    // 7 is neither answer, so a match proves that the mode wrote the field.
    block.answer = 7;
    h.Keys({'x', c.key});  // a key that answers nothing is read past
    h.Run(530, &block);
    EXPECT_EQ(block.answer, c.answer) << c.kind << " " << c.key;
    // Only the root mode 0 is left on the stack: the question has removed its own record.
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

// The window shows the answers while the question waits: what it painted last holds them.
TEST_F(ChoiceInputsTest, TheQuestionsAnswersAreShownWhileItWaits) {
  struct TPainted final : testing::TPortFake<TKeyMenuWindowPort> {
    void RepaintKeyMenu() override {
      const TToolsState& menu = KeyMenuState();
      // Each repaint starts afresh, so the list holds the last painted menu and not a sum of all
      // of them.
      keys.clear();
      for (std::size_t k = 0; k < menu.keys.size(); ++k)
        if (menu.keys[k].set) {
          std::string label(menu.keys[k].label.View());
          // Labels are blank-padded. An all-blank one gives npos, and npos + 1 is 0, so it becomes
          // empty.
          label.erase(label.find_last_not_of(' ') + 1);
          keys.push_back("F" + std::to_string(k + 1) + " " + label);
        }
    }
    std::vector<std::string> keys;
  } painted;
  for (const std::int16_t mode : {530, 531}) {
    SCOPED_TRACE(mode);
    TYesNoRequest yesNo;
    std::int16_t answer = 7;
    h.Run(mode, mode == 530 ? static_cast<void*>(&yesNo) : static_cast<void*>(&answer));
    EXPECT_TRUE(h.Waiting());
    const std::vector<std::string> expected =
        mode == 530 ? std::vector<std::string>{"F5 Ano", "F6 Ne"} : std::vector<std::string>{"F1 {3806}", "F5 Ano", "F6 Ne"};
    EXPECT_EQ(painted.keys, expected);
    // Key 6 answers no and ends the mode before the request variables of this round go out of
    // scope.
    h.Key(kKeyF1 + 5);
    h.Run();
  }
}

TEST_F(ChoiceInputsTest, YesNoCancelAndTheRunningSave) {
  TYesNoCancelRequest block;
  h.Key(kKeyF1);
  h.Run(531, &block);
  EXPECT_EQ(block.answer, kAnswerCancel);
  EXPECT_EQ(GetKey(1)->label.View(), "{3806}  ");

  // While a save runs, a yes is turned into no and reported as a save error: "a" would otherwise
  // give 1.
  h.files.saveRunning = true;
  TYesNoRequest question;
  h.Key('a');
  h.Run(530, &question);
  EXPECT_EQ(question.answer, 0);
  ASSERT_FALSE(h.files.calls.empty());
  EXPECT_EQ(h.files.calls.back(), "save error NOVY 1159");
}

TEST_F(ChoiceInputsTest, ColourByKeyOrNumberWithinRange) {
  std::int16_t colour = 3;
  TColourRequest block{&colour, 0};
  h.Key(kKeyF1 + 6);
  h.Run(508, &block);
  EXPECT_EQ(colour, 7);

  // 300 is out of range and brings message 1834, the number is asked again and 200 is taken; the
  // back key then leaves the colour at 200.
  h.Key(kKeyShiftF1 + 7);  // key 18: a number
  h.Text("300");
  h.Text("200");
  h.Key(kBackKey);
  h.Run(508, &block);
  EXPECT_EQ(colour, 200);
  const std::vector<std::string> info = h.InfoTexts();
  EXPECT_NE(std::find(info.begin(), info.end(), "{1834}"), info.end());

  // With -5 in the request the back key itself sets a colour: 200 becomes 20.
  TColourRequest back{&colour, -5};
  h.Key(kBackKey);
  h.Run(508, &back);
  EXPECT_EQ(colour, 20);
}

TEST_F(ChoiceInputsTest, ListPagesByItsNextAndPreviousKeys) {
  std::int16_t answer = 0, offset = 0;
  TListPickRequest block;
  block.answer = &answer;
  block.pageOffset = &offset;
  block.firstPageCount = 2;
  // Four built-in line types on pages of 2, then 16.
  h.Key(kKeyF1 + 2);  // next
  // Paging ends the mode with result kind 1 and a changed offset; the caller runs it again for the
  // new page. There key 2 means offset 2 + 2 = line type 4.
  h.Run(509, &block);
  EXPECT_EQ(block.resultKind, 1);
  EXPECT_EQ(offset, 2);
  h.Key(kKeyF1 + 1);
  h.Run(509, &block);
  EXPECT_EQ(block.resultKind, 0);
  EXPECT_EQ(answer, 4);
  h.Key(FunctionKeyCode(18));  // previous
  h.Run(509, &block);
  EXPECT_EQ(block.resultKind, 1);
  EXPECT_EQ(offset, 0);
  h.Key(kKeyShiftF1 + 5);
  h.Run(509, &block);
  EXPECT_EQ(block.resultKind, 2);
  EXPECT_EQ(answer, 16);
}

class DirectoryBrowserTest : public ChoiceInputsTest {
 protected:
  // The trailing "/" matches the form in which the browser returns folders, so results can be
  // compared as they are.
  std::string Root() const { return tree.Dir() + "/"; }
  testing::TTempFolder tree{"kv_browse"};
};

TEST_F(DirectoryBrowserTest, ListsFoldersSortedWithTheWayUp) {
  for (const char* n : {"beta", "Alpha", "gamma"}) std::filesystem::create_directory(tree.Path(n));
  tree.Write("file.txt", "x");
  const std::vector<TBrowserEntry> entries = ListDirectory(Root());
  // The root entry, ".." and three folders; file.txt is not listed.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].kind, TBrowserEntryKind::root);
  EXPECT_EQ(entries[1].name, "..");
  EXPECT_EQ(entries[2].key, "ALPHA   ");
  EXPECT_EQ(entries[2].name, "Alpha");
  EXPECT_EQ(entries[4].name, "gamma");
  EXPECT_EQ(ListDirectory("/")[0].name != "..", true);
}

TEST_F(DirectoryBrowserTest, PagesPastFifteenAndEntersALongMixedCaseName) {
  for (int i = 0; i < 20; ++i) std::filesystem::create_directory(tree.Path("d" + std::to_string(100 + i)));
  std::filesystem::create_directory(tree.Path("MixedCaseDir"));
  TShortString path;
  AssignShortString(path, kShortStringMax, Root());
  TDirectoryRequest block{&path, 0, 9, 0};
  // 2 + 21 names: the second page starts at the 16th; MIXEDCAS is the 23rd, key 8 there.
  h.Keys({kKeyShiftF1 + 6, kKeyF1 + 7});
  h.Run(583, &block);
  // In the empty folder entered: the way to the root, "..", and empty keys.
  EXPECT_EQ(GetKey(2)->label.View(), "..      ");
  EXPECT_EQ(GetKey(3)->label.View(), "<<<<<<<<");
  h.Key(kBackKey);
  h.Run();
  // The path takes the entry's full name with its own case, not the 8 characters "MIXEDCAS" its
  // key shows.
  EXPECT_EQ(path.View(), Root() + "MixedCaseDir/");
  EXPECT_EQ(block.resultKind, kInputDone);
}

TEST_F(DirectoryBrowserTest, ATypedMissingFolderIsCreatedOnYes) {
  TShortString path;
  AssignShortString(path, kShortStringMax, Root());
  TDirectoryRequest block{&path, 0, 9, 0};
  h.Text(Root() + "new/sub");
  h.Key(kKeyF1 + 4);  // yes
  h.Run(583, &block);
  // Both missing levels, "new" and "sub" inside it, come from the one yes.
  EXPECT_TRUE(std::filesystem::is_directory(tree.Path("new/sub")));
  EXPECT_EQ(path.View(), Root() + "new/sub/");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(DirectoryBrowserTest, PathsBeyond255CharactersAreRefusedNotCut) {
  std::string folder;
  const std::string longName(300, 'a');
  EXPECT_EQ(EnterDirectory(Root() + longName, "/", folder), 206);
  EXPECT_EQ(CheckNewDirectoryName(longName, Root(), folder), 206);
  EXPECT_FALSE(std::filesystem::exists(tree.Path(longName.substr(0, 200))));
  // The drive is dropped and "\" read as "/", which leaves the root whatever the current folder
  // is.
  EXPECT_EQ(EnterDirectory("C:\\", Root(), folder), 0);
  EXPECT_EQ(folder, "/");
  EXPECT_EQ(EnterDirectory("..", Root(), folder), 0);
  EXPECT_EQ(folder, std::filesystem::path(tree.Dir()).parent_path().string() + "/");
  EXPECT_EQ(CheckNewDirectoryName("bad*name", Root(), folder), 10);
  // A blank name counts as empty here, while EnterDirectory takes a blank text as the current
  // folder.
  EXPECT_EQ(CheckNewDirectoryName("  ", Root(), folder), 20);
}

}  // namespace
}  // namespace kv
