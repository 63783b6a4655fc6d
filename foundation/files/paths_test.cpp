#include "foundation/files/paths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "kavrel_version.h"
#include "platform/files/files.h"
#include "platform/files/program_folder.h"
#include "platform/files/registry.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A fresh context and a sandbox for the user's folders: registry, data home and private folder
// all lie in one temporary folder (ASCII, so OEM and UTF-8 names agree).
class PathsTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  PathsTest() : TTempFolder("kv_paths") {}
  void SetUp() override {
    Hooks().trace = [this](std::string_view line) { traces.emplace_back(line); };
  }
  static void WriteMachineValue(const std::string& name, const std::string& value) {
    platform::TRegistry reg(platform::TRootKey::kLocalMachine);
    ASSERT_TRUE(reg.OpenKey(GetProgramRegistryKey(), true));
    ASSERT_TRUE(reg.WriteString(name, value));
  }
  // The home directory in the folder's home/, named by the registry.
  std::string UseHome() {
    fs::create_directories(Path("home"));
    WriteMachineValue("Path", Path("home"));
    InitConfigFileNames();
    return Path("home/");
  }
  // The network base N:\NET\ and the project base P:\ (project HAUS1), both in use.
  static void UseNetworkAndProject() {
    SetConfiguredPath(kPathSlotNetwork, "N:\\NET\\");
    SetConfiguredPath(kPathSlotProject, "P:\\");
    Sys().currentProject = "HAUS1";
    SetDoNet(true);
    Sys().doProject = true;
  }

  testing::FreshContext context;
  const testing::TScopedEnv configHome{"XDG_CONFIG_HOME", Path("config")};
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", Path("data")};
  const testing::TScopedEnv stateHome{"XDG_STATE_HOME", Path("state")};
  std::vector<std::string> traces;
};

TEST_F(PathsTest, RegistryKeyFollowsTheProgramVersion) {
  const std::string version = std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
                              std::to_string(kVersionPatch);
  EXPECT_EQ(GetProgramRegistryKey(), "SOFTWARE\\Morvalin\\KAVREL\\" + version + "\\ger_Zeltabor");
  if (kVersionMajor == 10 && kVersionMinor == 3 && kVersionPatch == 0) {
    EXPECT_EQ(version, "10.30");
  }
}

TEST_F(PathsTest, HomeDirectoryFromTheRegistryElseTheUsersDataFolder) {
  // Nothing in the registry: the data home, made on the spot, never the program's folder.
  const std::string fallback = Path("data/kavrel/");
  EXPECT_EQ(HomeDirectory(), fallback);
  EXPECT_TRUE(fs::is_directory(fallback));
  EXPECT_EQ(IniFileName(), fallback + "Kavrel32.ini");
  EXPECT_EQ(ConfigFileName(), fallback + "vxad.cfg");
  EXPECT_EQ(ConfigBackupFileName(), fallback + "vxad.bak");
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0], "Registry entry not available: " + GetProgramRegistryKey() + "Path");

  // A value naming no folder falls back the same way.
  WriteMachineValue("Path", Path("nowhere"));
  EXPECT_EQ(ReadRegistryValue("KAVREL"), fallback);
  EXPECT_EQ(traces.size(), 2u);

  // An existing folder, found by either name in any case, always with a trailing separator.
  fs::create_directories(Path("home"));
  WriteMachineValue("Path", Path("home"));
  EXPECT_EQ(ReadRegistryValue("kavrel"), Path("home/"));
  EXPECT_EQ(ReadRegistryValue("PATH"), Path("home/"));
  WriteMachineValue("Path", Path("home/"));
  EXPECT_EQ(ReadRegistryValue("Kavrel"), Path("home/"));
  EXPECT_EQ(traces.size(), 2u);

  // Other values as they stand; missing ones empty, without a trace.
  WriteMachineValue("STATION", "PC-7");
  EXPECT_EQ(ReadRegistryValue("station"), "PC-7");
  EXPECT_EQ(ReadRegistryValue("KV-CTRL"), "");
  EXPECT_EQ(traces.size(), 2u);

  InitConfigFileNames();
  EXPECT_EQ(ConfigFileName(), Path("home/vxad.cfg"));
}

TEST_F(PathsTest, UserValuesUnderTheProgramKey) {
  EXPECT_EQ(ReadUserRegistryValue("RUDUDO", "DXFIN_UNIT", "cm"), "cm");
  ASSERT_TRUE(WriteUserRegistryValue("RUDUDO", "DXFIN_UNIT", "mm"));
  // One "\" between key and subkey, whichever way the subkey is given.
  EXPECT_EQ(ReadUserRegistryValue("\\RUDUDO", "dxfin_unit", "cm"), "mm");
  platform::TRegistry reg(platform::TRootKey::kCurrentUser);
  ASSERT_TRUE(reg.OpenKeyReadOnly(GetProgramRegistryKey() + "\\RUDUDO"));
  std::string value;
  ASSERT_TRUE(reg.ReadString("DXFIN_UNIT", value));
  EXPECT_EQ(value, "mm");
  // Czech texts go to the registry as UTF-8 and come back in OEM.
  ASSERT_TRUE(WriteUserRegistryValue("RUDUDO", "DXFIN", "\xA7" "ez"));  // "žez" in CP852
  EXPECT_EQ(ReadUserRegistryValue("RUDUDO", "DXFIN", ""), "\xA7" "ez");
}

TEST_F(PathsTest, PathExpansion) {
  const std::string home = UseHome();
  SetConfiguredPath(kPathSlotNetwork, "N:\\NET");
  SetConfiguredPath(kPathSlotProject, "P:\\");
  Sys().currentProject = "HAUS1";
  const std::string longName(300, 'a');
  struct Case {
    std::string configured;
    bool doNet;
    bool doProject;
    std::string expected;
  };
  const Case cases[] = {
      {"^DRW", true, false, "N:\\NET\\DRW\\"},
      {"^DRW", false, false, home + "DRW\\"},
      {"~PLAN\\", false, true, "P:\\HAUS1\\PLAN\\"},
      {"~PLAN\\", false, false, home + "PLAN\\"},
      {"^~X", true, true, "N:\\NET\\P:\\HAUS1\\X\\"},
      {"DRW", false, false, home + "DRW\\"},
      {"", false, false, home},
      {"\\", false, false, home},
      {"/srv/kavrel/drw/", false, false, "/srv/kavrel/drw/"},  // a Linux path is absolute
      {"C:\\X", false, false, "C:\\X\\"},                      // so is a drive: dropped on opening
      {"\\\\server\\share", false, false, "\\\\server\\share\\"},
      {longName, false, false, home + longName + "\\"},         // never cut
  };
  for (const Case& c : cases) {
    SetDoNet(c.doNet);
    Sys().doProject = c.doProject;
    SetConfiguredPath(0, c.configured);
    EXPECT_EQ(GetPath(0), c.expected) << c.configured;
    EXPECT_EQ(Sys().lastPathSlot, 0);
  }
  // The second character "\" is absolute for GetPath only.
  SetConfiguredPath(0, "\\\\server\\share");
  EXPECT_EQ(GetConfiguredPath(0), home + "\\\\server\\share\\");

  // The drive has no meaning when the path is opened.
  std::string system;
  ASSERT_EQ(platform::ResolvePath("C:\\X\\", system), 0);
  EXPECT_EQ(system, "/X/");

  // A path too long for a short string is refused as a file error, not cut.
  SetConfiguredPath(0, longName);
  TShortString text = "old";
  EXPECT_FALSE(GetPathString(text, 0));
  EXPECT_TRUE(text.Empty());
  EXPECT_EQ(platform::LastFileError(), platform::kErrorFilenameTooLong);
  SetConfiguredPath(0, "DRW");
  ASSERT_TRUE(GetPathString(text, 0));
  EXPECT_EQ(text, home + "DRW\\");

  // The bases themselves come raw; the override of a slot wins over its configured value.
  EXPECT_EQ(GetPath(kPathSlotNetwork), "N:\\NET\\");
  EXPECT_EQ(Sys().lastPathSlot, kPathSlotNetwork);
  SetPath(3, "/home/eva/forms/");
  SetConfiguredPath(3, "FORMS");
  EXPECT_EQ(GetPath(3), "/home/eva/forms/");
  EXPECT_EQ(GetConfiguredPath(3), home + "FORMS\\");
  EXPECT_EQ(GetPath(kPathSlots), "");
}

TEST_F(PathsTest, DriversAndTemporaryFilesAnswerFromThePlatform) {
  const std::string home = UseHome();
  SetConfiguredPath(kPathSlotDrivers, "DRV");
  EXPECT_EQ(GetPath(kPathSlotDrivers), platform::ModuleFolder());
  EXPECT_EQ(StoredConfiguredPath(kPathSlotDrivers), "DRV\\");  // kept for the write-back
  EXPECT_EQ(GetPath(kPathSlotTemp), Path("state/kavrel/"));
  SetConfiguredPath(kPathSlotTemp, "TMP");
  EXPECT_EQ(GetPath(kPathSlotTemp), home + "TMP\\");
}

TEST_F(PathsTest, SetPathKeepsThePrefixOfItsSlot) {
  const std::string home = UseHome();
  UseNetworkAndProject();

  SetConfiguredPath(0, "^DRW\\");
  SetPath(0, "N:\\NET\\NEU");
  EXPECT_EQ(GetPath(0), "N:\\NET\\NEU\\");
  EXPECT_EQ(StoredConfiguredPath(0), "^DRW\\");  // a prefixed configured value stays

  SetConfiguredPath(1, "~PLAN\\");
  SetPath(1, "P:\\HAUS1\\NEU");
  EXPECT_EQ(GetPath(1), "P:\\HAUS1\\NEU\\");
  SetDoNet(false);
  Sys().doProject = false;
  EXPECT_EQ(GetPath(0), home + "NEU\\");  // stored as ^NEU\ and ~NEU\: they follow their bases
  EXPECT_EQ(GetPath(1), home + "NEU\\");

  // A slot without a prefix takes the new folder as its configured value too, but for symbols.
  SetConfiguredPath(3, "FORMS\\");
  SetPath(3, "/home/eva/forms");
  EXPECT_EQ(StoredConfiguredPath(3), "/home/eva/forms\\");
  SetConfiguredPath(kPathSlotSymbols, "SYM\\");
  EXPECT_FALSE(SymbolPathChanged());
  SetPath(kPathSlotSymbols, "SYM2");
  EXPECT_EQ(StoredConfiguredPath(kPathSlotSymbols), "SYM\\");
  EXPECT_EQ(GetPath(kPathSlotSymbols), home + "SYM2\\");
  EXPECT_TRUE(SymbolPathChanged());
  SetPath(kPathSlotSymbols, "SYM\\");
  EXPECT_FALSE(SymbolPathChanged());

  // The bases themselves are configured values.
  SetPath(kPathSlotNetwork, "M:\\");
  EXPECT_EQ(StoredConfiguredPath(kPathSlotNetwork), "M:\\");

  // Start-up empties both tables.
  AllocPathTables();
  EXPECT_EQ(GetPath(0), home);
  EXPECT_FALSE(SymbolPathChanged());
}

TEST_F(PathsTest, PrefixAndNameHelpers) {
  const std::string home = UseHome();
  UseNetworkAndProject();
  EXPECT_EQ(ExpandPathPrefix("^X"), "N:\\NET\\X");
  EXPECT_EQ(ExpandPathPrefix("~X"), "P:\\X");  // the base without the project
  EXPECT_EQ(ExpandPathPrefix("X"), home + "X");
  EXPECT_EQ(ExpandPathPrefix("/abs"), "/abs");
  SetConfiguredPath(5, "^~FONT");
  EXPECT_EQ(GetConfiguredPathNoProject(5), "N:\\NET\\FONT\\");

  EXPECT_TRUE(SamePathIgnoringDrive("C:\\A\\", "D:\\A\\"));
  EXPECT_FALSE(SamePathIgnoringDrive("C:\\A\\", "C:\\a\\"));
  EXPECT_TRUE(SamePathIgnoringDrive("\\A\\", "C:\\A\\"));
  EXPECT_EQ(ExtractFileNameShort("C:\\A\\plan.vx6"), "plan.vx6");
  EXPECT_EQ(ExtractFileNameShort("/home/eva/plan.vx6"), "plan.vx6");
  EXPECT_EQ(ExtractFileNameShort("C:plan"), "plan");
}

TEST_F(PathsTest, LongNamesAreTheNamesTheFolderLists) {
  const std::string home = UseHome();
  fs::create_directories(home + "Drawings");
  testing::WriteFileBytes(home + "Drawings/Plan.VX6", "x");
  EXPECT_EQ(LongFileName(home + "DRAWINGS\\plan.vx6"), "Plan.VX6");
  EXPECT_EQ(LongFileName(home + "drawings"), "Drawings");
  EXPECT_EQ(LongFileName(home + "none.vx6"), home + "none.vx6");
  EXPECT_EQ(LongFileName("C:\\"), "C:\\");
  EXPECT_EQ(LongPathName(home + "drawings\\PLAN.vx6\\"), home + "Drawings\\Plan.VX6");
  EXPECT_EQ(LongPathName(home + "drawings\\none\\plan.vx6"), home + "Drawings\\none\\plan.vx6");
  EXPECT_EQ(LongPathName("/"), "/");

  std::string current;
  ASSERT_TRUE(platform::CurrentFolder(current));
  ASSERT_TRUE(platform::ChangeFolder(home));
  EXPECT_EQ(LongPathName("DRAWINGS"), home + "Drawings");
  ASSERT_TRUE(platform::ChangeFolder(current));
}

TEST_F(PathsTest, OptionsLiveInTheIniFileOfTheHomeDirectory) {
  const std::string home = UseHome();
  EXPECT_EQ(ReadOptionString("PLOT", "Oldstyle"), "");
  ASSERT_TRUE(WriteOptionString("PLOT", "Oldstyle", "2"));
  ASSERT_TRUE(WriteOptionString("Dialogs", "Last", "x"));
  EXPECT_EQ(ReadOptionString("plot", "OLDSTYLE"), "2");
  ASSERT_TRUE(EraseOptionSection("Plot"));
  EXPECT_EQ(ReadOptionString("PLOT", "Oldstyle"), "");
  EXPECT_EQ(testing::ReadFileBytes(home + "Kavrel32.ini"), "[Dialogs]\r\nLast=x\r\n");
}

}  // namespace
}  // namespace kv
