/*
 * Checks how the mapping file is read and rewritten, from single values up to whole files on disk.
 * The first tests work on bytes in memory and on bare values. The later ones use a fixture with a
 * folder and a mapping file name of its own, because the file in use, the colour map and the save
 * as all depend on that stored name. Rewrites are compared byte for byte, so order, comments and
 * line ends count too.
 */
#include "dxf/mapping/mapping_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dxf/mapping/testing/mapping_fixture.h"

namespace kv {
namespace {

using testing::TMappingFixture;

// Puts each entry into one "key=value" string, so that a whole section can be compared, order
// included, in one step.
std::vector<std::string> Joined(const std::vector<TMappingEntry>& entries) {
  std::vector<std::string> out;
  for (const TMappingEntry& e : entries) out.push_back(e.key + "=" + e.value);
  return out;
}

TEST(MappingFile, SectionsGiveTheirUsableEntriesInFileOrder) {
  const platform::TIniFile ini = platform::TIniFile::FromBytes(
      "[linetype]\r\n"
      "  Dashed = X\r\n"          // one character: no assignment
      "HIDDEN= carka \r\n"
      "; a comment=is no entry\r\n"
      "=NOKEY\r\n"
      "Border=carka\r\n"
      "hidden=tecka\r\n"          // a repeated key comes too, after the first
      "[LTYPE_SEG]\r\n"
      "ZIGZAG=A,.5,-.25\r\n");
  // Section names match without case, and blanks around a value are gone before its length is
  // tested. The line with an empty key is dropped.
  EXPECT_EQ(Joined(ReadMappingSection(ini, "LINETYPE")),
            (std::vector<std::string>{"HIDDEN=carka", "Border=carka", "hidden=tecka"}));
  EXPECT_EQ(Joined(ReadMappingSection(ini, "ltype_seg")), (std::vector<std::string>{"ZIGZAG=A,.5,-.25"}));
  EXPECT_TRUE(ReadMappingSection(ini, "FONTS").empty());
}

// The number 7 stands for the key's own colour, so a result of 7 means the value was refused. "5x"
// and "1.5" begin with a valid digit but are refused because the whole text must be the number.
TEST(MappingFile, ColourValuesThatAreNoColourKeepTheirNumber) {
  struct Case {
    const char* value;
    int expected;
  } cases[] = {{"5", 5}, {" 255 ", 255}, {"300", 7}, {"-1", 7}, {"0", 7}, {"x", 7}, {"", 7}, {"5x", 7}, {"1.5", 7}};
  for (const Case& c : cases) EXPECT_EQ(ColourMapEntry(c.value, 7), c.expected) << c.value;
}

// Deriving from the fixture gives each test a new one and lets it call Folder() and
// UseMappingFile() directly.
class MappingFileTest : public ::testing::Test, public TMappingFixture {};

TEST_F(MappingFileTest, TheColourMapIsReadFromTheNamedFileOrTheLanguageFolder) {
  // Only colour 9 should change. 300 and x are no colours, the first of the two keys for 9 holds,
  // "010" never equals a key built from a plain number, and 256 lies past the last colour.
  const std::string bytes = "[Color]\na_color_7=300\nA_Color_8=x\nA_COLOR_9=12\na_color_9=13\nA_Color_010=3\nA_Color_256=4\n";
  // No file at all: the identity.
  DxfColourMap()[0] = 99;
  // The 99 put into the first entry must be gone, which shows that a load starts from the identity
  // and not from the previous map.
  EXPECT_TRUE(LoadDxfColourMap());
  TColourMap identity;
  SetIdentityColourMap(identity);
  EXPECT_EQ(DxfColourMap(), identity);

  // Without DXFIN_DFG the dialogs' file in the language folder, whatever folder is current.
  Folder().Write("lang/transfer.dfg", bytes);
  // A decoy: if the current folder were searched, colour 9 would become 1 instead of 12.
  Folder().Write("transfer.dfg", "[COLOR]\nA_Color_9=1\n");
  const auto previous = std::filesystem::current_path();
  for (const std::string& current : {Folder().Dir(), std::string("/")}) {
    std::filesystem::current_path(current);
    LoadDxfColourMap();
    TColourMap expected = identity;
    expected[8] = 12;
    EXPECT_EQ(DxfColourMap(), expected) << current;
  }
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  std::filesystem::current_path(previous);

  // The named file wins.
  UseMappingFile("mine.dfg", "[COLOR]\nA_Color_1=2\n");
  LoadDxfColourMap();
  EXPECT_EQ(DxfColourMap()[0], 2);
  // Colour 9 is itself again: neither the earlier load nor the language folder's file adds to the
  // named one.
  EXPECT_EQ(DxfColourMap()[8], 9);
}

TEST_F(MappingFileTest, SavingTheColoursKeepsTheRestOfTheFile) {
  const std::string before =
      "; transfer\r\n[LINETYPE]\r\nHIDDEN=carka\r\n\r\n[COLOR]\r\nA_Color_3=5\r\n; keep me\r\nA_Color_4=4\r\n"
      "[FONTS]\r\nARIAL.TTF=ARIAL";  // no line end at the end
  platform::TIniFile ini = platform::TIniFile::FromBytes(before);
  TColourMap map;
  SetIdentityColourMap(map);
  // Both old keys go, the one that differed (3=5) and the one that did not (4=4), while the
  // comment between them stays.
  WriteColourSection(ini, map);
  EXPECT_EQ(ini.Bytes(),
            "; transfer\r\n[LINETYPE]\r\nHIDDEN=carka\r\n\r\n[COLOR]\r\n; keep me\r\n[FONTS]\r\nARIAL.TTF=ARIAL")
      << "an identity map leaves the section empty";
  // Index n - 1 holds colour n, so these two lines map colour 2 to 7 and colour 255 to 1.
  map[1] = 7;
  map[254] = 1;
  WriteColourSection(ini, map);
  EXPECT_EQ(ini.Bytes(),
            "; transfer\r\n[LINETYPE]\r\nHIDDEN=carka\r\n\r\n[COLOR]\r\nA_Color_2=7\r\nA_Color_255=1\r\n; keep me\r\n"
            "[FONTS]\r\nARIAL.TTF=ARIAL");
}

TEST_F(MappingFileTest, SaveAsCarriesTheDefaultsOfTheFileInUse) {
  // Two of the five defaults are present, one with its key in lower case; the other three must
  // come from the fallbacks.
  const std::string old = UseMappingFile("old.dfg", "[DEFAULTS]\nFONTNAME=ISO\nrgbfile=barvy.rgb\n");
  ASSERT_EQ(MappingFileName(), old);
  Folder().Write("new.dfg", "[LINETYPE]\nA=bb\n");
  platform::TIniFile target;
  ASSERT_TRUE(BeginMappingFileSaveAs(Folder().Path("new.dfg"), target));
  // The new name is already in use before the save, so the old file's defaults have to be read
  // before the name changes.
  EXPECT_EQ(MappingFileName(), Folder().Path("new.dfg"));
  ASSERT_TRUE(target.Save());
  EXPECT_EQ(Folder().Read("new.dfg"),
            "[LINETYPE]\nA=bb\n[DEFAULTS]\nLINETYPE={135}\nFONTNAME=ISO\nHATCH PATTERN=ANSI31\nINTERATIVE=dummy\n"
            "RGBFILE=barvy.rgb\n");

  // From no file at all, every default.
  SetMappingFileName("");
  // With no file in use there is nothing to carry over, and the chosen file does not have to exist
  // yet.
  ASSERT_TRUE(BeginMappingFileSaveAs(DefaultMappingFileName(), target));
  ASSERT_TRUE(target.Save());
  // A file started from nothing gets CR LF line ends, whereas new.dfg above kept its bare LF.
  EXPECT_EQ(Folder().Read("lang/transfer.dfg"),
            "[DEFAULTS]\r\nLINETYPE={135}\r\nFONTNAME=ROMAN\r\nHATCH PATTERN=ANSI31\r\nINTERATIVE=dummy\r\n"
            "RGBFILE=dummy\r\n");

  // A chosen file that cannot be read changes nothing.
  if (geteuid() != 0) {
    // Skipped for root, who can read a file whatever its permissions, so the load would not fail.
    Folder().Write("locked.dfg", "[A]\n");
    std::filesystem::permissions(Folder().Path("locked.dfg"), std::filesystem::perms::none);
    EXPECT_FALSE(BeginMappingFileSaveAs(Folder().Path("locked.dfg"), target));
    // The name is still the one set by the save before, because the failed load returns ahead of
    // any change.
    EXPECT_EQ(MappingFileName(), DefaultMappingFileName());
  }
}

}  // namespace
}  // namespace kv
