/*
 * Checks the dialog rules that need no window: splitting filters, matching patterns and adding the
 * default extension, then a headless dialog driven by a script. Choose and Cancel queue answers, a
 * run takes the next one, and the dialog records the requests and previews. The installed dialog
 * and the recogniser's target are shared by the whole program, so the tests that change them put
 * them back; the last test expects to start with nothing installed.
 */
#include "platform/dialogs/file_dialog.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

TEST(FileDialogRules, FiltersSplitIntoEntriesOfPatterns) {
  // Fields between '|' are read in pairs, description then patterns: these seven fields make three
  // entries, and the unpaired "Dangling" is dropped. Within the patterns ';' separates, and the
  // space after it is not kept.
  const std::vector<TFileDialogFilterEntry> entries =
      ParseFileDialogFilter("Kavrel (*.VX6)|*.VX6|Drawings|*.vx6; *.VX+|Everything|*.*|Dangling");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].description, "Kavrel (*.VX6)");
  EXPECT_EQ(entries[0].patterns, std::vector<std::string>{"*.VX6"});
  EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.vx6", "*.VX+"}));
  EXPECT_EQ(entries[2].patterns, std::vector<std::string>{"*.*"});
  EXPECT_TRUE(ParseFileDialogFilter("").empty());
  EXPECT_TRUE(ParseFileDialogFilter("No patterns|").empty());
}

TEST(FileDialogRules, PatternsMatchTheLastComponentWithoutCase) {
  // The whole last component has to match, so "plan.vx6.bak" fails and a ".vx6" in a folder name
  // does not count; '\' separates components as '/' does. "*.*" takes names without a dot too. '?'
  // stands for exactly one character: it is the "l" of "plan.txt", but in "pan.txt" it uses up the
  // "a" that the pattern needs next.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.VX6", "/a/plan.vx6", true},     {"*.VX6", "/a/PLAN.VX6", true},   {"*.VX6", "/a.vx6/plan", false},
      {"*.VX6", "/a/plan.vx6.bak", false}, {"*.*", "/a/README", true},       {"P?AN.*", "plan.txt", true},
      {"P?AN.*", "pan.txt", false},        {"*a*b", "xaxxab", true},         {"*.VX$", "d\\plan.vx$", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileDialogPatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(FileDialogRules, TheDefaultExtensionGoesOnlyToANameWithoutOne) {
  // A dot counts only in the last component, so "/a.b/plan" still gets the extension. A trailing
  // dot counts as having one, and a path that ends in a separator has no name to extend.
  const struct {
    const char* name;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/a/plan", "VX6", "/a/plan.VX6"},     {"/a/plan.vx6", "VX6", "/a/plan.vx6"},
      {"/a.b/plan", "VX6", "/a.b/plan.VX6"}, {"/a/plan.", "VX6", "/a/plan."},
      {"/a/plan", "", "/a/plan"},            {"/a/", "VX6", "/a/"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.name, c.extension), c.expected) << c.name;
}

TEST(HeadlessFileDialog, AnswersAsTheWindowSystemsDialogWouldOrRefusesTheScript) {
  testing::TTempFolder folder("kv_file_dialog");
  folder.Write("plan.vx6", "x");
  THeadlessFileDialog dialog;
  TFileDialogRequest request;
  request.initialFolder = folder.Path("");
  request.defaultExtension = "VX6";
  request.filterIndex = 2;
  request.options = kFileDialogPathMustExist;

  // A bare name is placed in initialFolder and given the default extension. The file need not
  // exist, since the option set above asks for the folder alone.
  dialog.Choose("neu");
  TFileDialogAnswer answer = dialog.RunFileDialog(request);
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.fileName, folder.Path("neu.VX6"));
  EXPECT_EQ(answer.filterIndex, 2);

  dialog.Choose(folder.Path("missing/neu"));
  EXPECT_THROW(dialog.RunFileDialog(request), std::invalid_argument);
  request.options = kFileDialogFileMustExist;
  dialog.Choose("PLAN.VX6");
  EXPECT_TRUE(dialog.RunFileDialog(request).accepted) << "found without case";
  dialog.Choose("other.vx6");
  EXPECT_THROW(dialog.RunFileDialog(request), std::invalid_argument);

  dialog.Cancel();
  EXPECT_FALSE(dialog.RunFileDialog(request).accepted);
  EXPECT_FALSE(dialog.RunFileDialog(request).accepted) << "a used-up script cancels";
  // Six runs, among them the two that threw: a request is recorded even when its scripted answer
  // is refused, and the refused answer is used up, so the next Choose is the one that counts.
  EXPECT_EQ(dialog.shown.size(), 6u);
}

TEST(HeadlessFileDialog, ChoosesFoldersAndPreviewsTheScriptedFile) {
  testing::TTempFolder folder("kv_file_dialog");
  std::filesystem::create_directory(folder.Path("sub"));
  folder.Write("sub/plan.vx6", "x");
  THeadlessFileDialog dialog;
  InstallFileDialog(&dialog);
  // Declared after the dialog, so it uninstalls the pointer before the dialog is destroyed, also
  // when a failed ASSERT leaves the test early.
  struct TUninstall {
    ~TUninstall() { InstallFileDialog(nullptr); }
  } uninstall;
  // ChooseFolder starts from this value and overwrites it when a folder is accepted.
  std::string chosen = folder.Path("");
  dialog.Choose("sub");
  EXPECT_TRUE(ChooseFolder(chosen, "Adresář"));
  EXPECT_EQ(chosen, folder.Path("sub"));
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].kind, TFileDialogKind::folder);
  EXPECT_EQ(dialog.shown[0].initialFolder, folder.Path(""));
  dialog.Choose("missing");
  EXPECT_THROW(ChooseFolder(chosen), std::invalid_argument);
  dialog.Cancel();
  EXPECT_FALSE(ChooseFolder(chosen));
  EXPECT_EQ(chosen, folder.Path("sub")) << "a cancel keeps the folder";

  TFileDialogRequest request;
  request.kind = TFileDialogKind::open;
  request.initialFolder = folder.Path("sub");
  request.defaultExtension = "VX6";
  std::vector<std::string> asked;
  request.preview = [&](const std::string& name) -> std::optional<TFileDialogPreviewPicture> {
    asked.push_back(name);
    // The comparison heeds case: "plan.vx6" gets a picture, while "other" arrives as "other.VX6"
    // and gets none.
    if (name.ends_with(".vx6")) return TFileDialogPreviewPicture{1, 1, {0xFF00FF00u}};
    return std::nullopt;
  };
  dialog.Choose("plan.vx6");
  dialog.Choose("other");
  dialog.RunFileDialog(request);
  dialog.RunFileDialog(request);
  EXPECT_EQ(asked, (std::vector<std::string>{folder.Path("sub/plan.vx6"), folder.Path("sub/other.VX6")}));
  ASSERT_EQ(dialog.previewed.size(), 2u);
  EXPECT_TRUE(dialog.previewed[0] && !dialog.previewed[0]->Empty());
  EXPECT_FALSE(dialog.previewed[1]);
  // 2 by 2 needs four pixels and three are given.
  EXPECT_TRUE((TFileDialogPreviewPicture{2, 2, {1, 2, 3}}.Empty())) << "a short pixel buffer is no picture";
}

// Every character but Enter is collected; Enter hands the text over once, and an Enter alone hands
// over an empty text (which empties the field it reaches).
TEST(RecognizedCharacters, AreCollectedUntilEnter) {
  TRecognizedTextCollector collector;
  EXPECT_FALSE(collector.Take('A'));
  EXPECT_FALSE(collector.Take(0x1ABC));  // only the low byte is the character
  EXPECT_EQ(collector.Take(kRecognizedEnter), std::optional<std::string>("A\xBC"));
  EXPECT_EQ(collector.Take(kRecognizedEnter), std::optional<std::string>(""));

  struct TTarget : TRecognizedCharTarget {
    void RecognizedChar(int) override {}
  } first, second;
  std::vector<TRecognizedCharTarget*> heard;
  // The listener refers to the local list, so it is removed below before the list goes away.
  SetRecognizerAnnouncementListener([&](TRecognizedCharTarget* target) { heard.push_back(target); });
  AnnounceRecognizerTarget(&first);
  AnnounceRecognizerTarget(&second);
  EXPECT_EQ(RecognizerTarget(), &second) << "the last announced wins";
  AnnounceRecognizerTarget(nullptr);
  // Withdrawing does not bring back the first target, although it was never withdrawn itself.
  EXPECT_EQ(RecognizerTarget(), nullptr);
  SetRecognizerAnnouncementListener({});
  EXPECT_EQ(heard, (std::vector<TRecognizedCharTarget*>{&first, &second, nullptr}));
}

TEST(HeadlessFileDialog, IsTheDialogUntilAnotherIsInstalled) {
  THeadlessFileDialog mine;
  EXPECT_EQ(&FileDialog(), &HeadlessFileDialog());
  // Installing returns the dialog installed before, or null when the built-in headless one was in
  // use.
  EXPECT_EQ(InstallFileDialog(&mine), nullptr);
  EXPECT_EQ(&FileDialog(), &mine);
  EXPECT_EQ(InstallFileDialog(nullptr), &mine);
  EXPECT_EQ(&FileDialog(), &HeadlessFileDialog());
}

}  // namespace
}  // namespace kv::platform
