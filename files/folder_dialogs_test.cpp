/*
 * Drives both folder functions without a user: a fake message box port answers the question with a
 * set button, and the headless file dialog plays a scripted choice. Real temporary folders show
 * what was created.
 */
#include "files/folder_dialogs.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/ports/shell.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class TFolderBoxes final : public testing::TPortFake<TMessageBoxPort> {
 public:
  int ShowMessageBox(std::string_view text, std::string_view, unsigned style) override {
    texts.emplace_back(text);
    styles.push_back(style);
    return answer;
  }
  // The button each box reports: 6 is Yes, 7 is No.
  int answer = 6;
  std::vector<std::string> texts;
  std::vector<unsigned> styles;
};

TEST(CheckDirectory, AsksOnlyForAMissingFolderAndCreatesItOnYes) {
  testing::TTempFolder temp("kv_folder_dialogs");
  TFolderBoxes boxes;
  EXPECT_FALSE(CheckDirectory(""));
  EXPECT_TRUE(CheckDirectory(temp.Dir()));
  EXPECT_TRUE(boxes.texts.empty()) << "an existing folder asks nothing";

  // The accented letter checks the name's way through the code pages: the box gets ANSI text,
  // while the folder is created from UTF-8.
  const std::string missing = temp.Path("nový/a/b");
  boxes.answer = 7;
  EXPECT_FALSE(CheckDirectory(missing));
  EXPECT_FALSE(std::filesystem::exists(missing));
  boxes.answer = 6;
  EXPECT_TRUE(CheckDirectory(missing));
  EXPECT_TRUE(std::filesystem::is_directory(missing)) << "made with every missing parent";
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.texts[0]),
            "Adresář:\r\n" + missing + "\r\nneexistuje. Přejete si jej založit?");
  EXPECT_EQ(boxes.styles[0], 0x24u) << "Yes and No, a question";

  // A plain file stands where the parent folder would have to be, so creating the subfolder must
  // fail even after Yes.
  temp.Write("file", "x");
  EXPECT_FALSE(CheckDirectory(temp.Path("file/sub"))) << "a failed creation answers false";
  EXPECT_EQ(boxes.texts.size(), 3u) << "and shows nothing more than the question";
}

TEST(BrowseFolder, ChoosesThroughTheFolderDialogAndKeepsTheFolderOnCancel) {
  testing::TTempFolder temp("kv_folder_dialogs");
  std::filesystem::create_directory(temp.Path("sub"));
  // The headless dialog outlives a single test, so answers and records left by another one are
  // cleared first.
  platform::HeadlessFileDialog().script.clear();
  platform::HeadlessFileDialog().shown.clear();
  std::string folder = temp.Dir();
  platform::HeadlessFileDialog().Choose("sub");
  EXPECT_TRUE(BrowseFolder(folder));
  EXPECT_EQ(folder, temp.Path("sub"));
  EXPECT_EQ(platform::HeadlessFileDialog().shown.back().kind, platform::TFileDialogKind::folder);
  platform::HeadlessFileDialog().Cancel();
  EXPECT_FALSE(BrowseFolder(folder));
  EXPECT_EQ(folder, temp.Path("sub"));
}

}  // namespace
}  // namespace kv
