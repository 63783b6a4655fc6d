/*
 * Checks the rules that file dialogs share, namely filter parsing, pattern matching and default
 * extensions, and then the headless dialog that stands in for a real one. The headless dialog is
 * given its choices beforehand, holds each against the request's options as a real dialog would,
 * and records what it was asked. The last test covers the process-wide choice of dialog, which has
 * to be put back after use.
 */
#include "platform/file_dialog.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

TEST(FileDialogRules, FiltersSplitIntoEntriesOfPatterns) {
  // The text alternates descriptions and patterns between "|", and ";" separates patterns, with
  // the space after it dropped. Seven parts make three entries, as "Dangling" has no patterns to
  // go with it.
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
  // A "?" stands for exactly one character, so "P?AN.*" takes plan.txt but not pan.txt. A folder
  // called a.vx6 does not count, and "*.*" takes README though it has no dot.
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
  // Only a dot in the last component counts, so "/a.b/plan" still gets the extension. The closing
  // dot of "plan." counts as an extension already given, and "/a/" has no name to extend.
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

  // A bare name is taken from initialFolder and gets the default extension. The file need not
  // exist, since only kFileDialogPathMustExist is set.
  dialog.Choose("neu");
  TFileDialogAnswer answer = dialog.RunFileDialog(request);
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.fileName, folder.Path("neu.VX6"));
  EXPECT_EQ(answer.filterIndex, 2);

  // Here the folder "missing" itself does not exist, which the same option refuses.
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
  // Six runs in all: the two that threw are recorded like the others.
  EXPECT_EQ(dialog.shown.size(), 6u);
}

TEST(HeadlessFileDialog, IsTheDialogUntilAnotherIsInstalled) {
  THeadlessFileDialog mine;
  EXPECT_EQ(&FileDialog(), &HeadlessFileDialog());
  EXPECT_EQ(InstallFileDialog(&mine), nullptr);
  EXPECT_EQ(&FileDialog(), &mine);
  // Installing null brings the headless default back and returns the dialog that was in place. It
  // has to happen before mine goes out of scope, or the process would keep a pointer to a dead
  // object.
  EXPECT_EQ(InstallFileDialog(nullptr), &mine);
  EXPECT_EQ(&FileDialog(), &HeadlessFileDialog());
}

}  // namespace
}  // namespace kv::platform
