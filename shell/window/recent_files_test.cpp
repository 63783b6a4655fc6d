/*
 * Checks the recent-file list against real files in a temporary folder and INI text held in
 * memory. The fixture makes a file and hands back its OEM name, since loading drops names with
 * nothing on disk. The three tests cover the round trip, the filtering of entries, and the cut to
 * the menu's limit.
 */
#include "shell/window/recent_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/files/file_dos.h"
#include "platform/text/codepages.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class RecentFiles : public ::testing::Test {
 protected:
  // The OEM name of a file made in the folder.
  std::string Made(const std::string& utf8Name) {
    folder.Write(utf8Name, "x");
    return Oem(folder.Path(utf8Name));
  }
  static std::string Oem(const std::string& systemName) {
    std::string oem;
    // A failed conversion marks the test as failed but lets it go on with whatever the name holds.
    EXPECT_TRUE(SystemNameToOem(systemName, oem));
    return oem;
  }
  static platform::TIniFile Ini(const std::string& text) { return platform::TIniFile::FromBytes(text); }

  testing::TTempFolder folder{"kv_recent_files"};
};

TEST_F(RecentFiles, AListSavedLoadsBackInItsOrderCzechNamesIncluded) {
  const std::vector<std::string> list = {Made("výkres.VX6"), Made("b.vx6"), Made("a.VX6")};
  // The text starts without the section, so saving has to create it.
  platform::TIniFile ini = Ini("[MainWindow]\r\nMaximized=1\r\n");
  SaveRecentFiles(ini, list);
  EXPECT_NE(ini.Bytes().find("[Recent File List]\r\n1="), std::string::npos);
  // The file holds the window's ANSI text, not the core's OEM bytes.
  EXPECT_NE(ini.Bytes().find(platform::OemToAnsi(list[0])), std::string::npos);
  EXPECT_EQ(LoadRecentFiles(ini), list);
}

TEST_F(RecentFiles, EntriesThatCannotBeOpenedOrRepeatAreSkippedInTheFilesOrder) {
  const std::string a = Made("a.vx6");
  const std::string c = Made("c.vx6");
  std::filesystem::create_directory(folder.Path("dir.vx6"));
  const std::string ansiA = platform::OemToAnsi(a);
  // Were [Other] read too, a would come before c in the result.
  std::string text = "[Other]\r\n1=" + ansiA + "\r\n[Recent File List]\r\n";
  text += "7=" + platform::OemToAnsi(c) + "\r\n";                // file order, not key order
  text += "1=\r\n";                                                // empty
  text += "2=" + platform::OemToAnsi(Oem(folder.Path("gone.vx6"))) + "\r\n";  // missing
  text += "x=" + ansiA + "\r\n";                                   // no number
  text += "3=a.vx6\r\n";                                           // relative
  text += "; 4=" + ansiA + "\r\n";                                 // a comment
  text += "5=" + ansiA + "\r\n";
  text += "6=" + platform::OemToAnsi(Oem(folder.Path("dir.vx6"))) + "\r\n";  // a folder
  std::string upperA = ansiA;
  // Replaces the last three characters, "vx6", so just the case differs from key 5's name.
  upperA.replace(upperA.size() - 3, 3, "VX6");
  text += "8=" + upperA + "\r\n";                                  // the same name in other case
  Made("left.vx$");
  // Nothing creates left.vx6 itself; its name must pass by way of left.vx$.
  const std::string left = Oem(folder.Path("left.vx6"));
  text += "9=" + platform::OemToAnsi(left) + "\r\n";                // only its in-use file: a crash's
  text += "[Recent File List]\r\n9=" + ansiA + "\r\n";             // a second section is not read
  // c comes from key 7, a from key 5 and left from key 9; key 8 repeats a and falls out.
  EXPECT_EQ(LoadRecentFiles(Ini(text)), (std::vector<std::string>{c, a, left}));
  EXPECT_EQ(LoadRecentFiles(Ini("[MainWindow]\r\nMaximized=1\r\n")), std::vector<std::string>{});
}

TEST_F(RecentFiles, EightEntriesShowItemsTwoToSixAndTheirKeysStayInTheFile) {
  std::vector<std::string> names;
  for (char c = '1'; c <= '8'; ++c) names.push_back(Made(std::string("d") + c + ".vx6"));
  platform::TIniFile ini = Ini("");
  SaveRecentFiles(ini, names);
  std::vector<std::string> list = LoadRecentFiles(ini);
  // Loading does not cut: all eight names come back, and the limit applies in
  // RebuildRecentEntries.
  ASSERT_EQ(list.size(), 8U);

  const std::vector<TRecentMenuEntry> entries = RebuildRecentEntries(list);
  EXPECT_EQ(list, std::vector<std::string>(names.begin(), names.begin() + 6));
  ASSERT_EQ(entries.size(), 5U);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The item number runs one behind the list position: entries[0] is "&1 " with names[1],
    // entries[4] is "&5 " with names[5].
    EXPECT_EQ(entries[i].caption, "&" + std::to_string(i + 1) + " " + platform::OemToAnsi(names[i + 1]));
    EXPECT_EQ(entries[i].fileName, names[i + 1]);
  }
  // The six names left rewrite keys 1 to 6, so 7 and 8 keep what the first save wrote.
  SaveRecentFiles(ini, list);
  EXPECT_EQ(ini.ReadString(kRecentFileSection, "7", ""), platform::OemToAnsi(names[6]));
  EXPECT_EQ(ini.ReadString(kRecentFileSection, "8", ""), platform::OemToAnsi(names[7]));

  std::vector<std::string> one = {names[0]};
  EXPECT_TRUE(RebuildRecentEntries(one).empty()) << "the open drawing alone shows no item";
}

}  // namespace
}  // namespace kv
