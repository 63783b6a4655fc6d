/*
 * Checks the reading of hatch family lines on plain strings, then the search, listing and opening
 * of pattern files on real files. The fixture points path slot 6 at a temporary folder, and most
 * tests write a small SRAFY.PAT there before opening a channel on it. A channel moves forward
 * through the file, so each step reads on from where the one before stopped, and a test reopens
 * the file to search from its start again. The last test runs the same calls on a copy of the
 * pattern file from the source tree.
 */
#include "symbols/hatch/hatch_pattern_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "database/testing/store_fixture.h"
#include "foundation/files/paths.h"
#include "geometry/constants.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "symbols/hatch/hatch_settings.h"

namespace kv {
namespace {

// Blanks go before the line is split, so "9 0" reads as 90. An unreadable field counts as 0 in the
// angle, origin and offset ("a" gives origin x 0), but in the dash list it ends the list: "5,x,7"
// and "5,,7" both keep just the 5. Of eight dashes the first six stay.
TEST(HatchPatternLine, FieldsAsTheGrammarReadsThem) {
  const struct {
    const char* text;
    double angleDegrees;
    TVec3 origin, offset;
    std::vector<float> dashes;
    // 1 for a drawn dash and 0 for a gap: "10,-5" gives lengths 10 and 5 with pens 1 and 0.
    std::vector<int> pens;
  } cases[] = {
      {"0,0,45,0,0,0,12.5,10,-5", 45, {0, 0, 0}, {0, 12.5f, 0}, {10, 5}, {1, 0}},
      {" 1 , 2 , 9 0,1, 2 ,3,4 ", 90, {1, 2, 0}, {3, 4, 0}, {}, {}},
      {"0,0,0,0,0,0,1,1,-2,3,-4,5,-6,7,-8", 0, {0, 0, 0}, {0, 1, 0}, {1, 2, 3, 4, 5, 6}, {1, 0, 1, 0, 1, 0}},
      {"0,0,30,a,2,3,4,5", 30, {0, 2, 0}, {3, 4, 0}, {5}, {1}},
      {"0,0,0,0,0,0,10,5,x,7", 0, {0, 0, 0}, {0, 10, 0}, {5}, {1}},
      {"0,0,0,0,0,0,10,5,,7", 0, {0, 0, 0}, {0, 10, 0}, {5}, {1}},
      {"0,0,60", 60, {0, 0, 0}, {0, 0, 0}, {}, {}},
      {"", 0, {0, 0, 0}, {0, 0, 0}, {}, {}},
  };
  for (const auto& c : cases) {
    THatchLine line;
    line.origin = line.offset = {9, 9, 9};  // what a line before left
    // The rows without dashes would still show this 4 if the parser did not reset the count.
    line.dashCount = 4;
    ParseHatchLine(c.text, line);
    EXPECT_NEAR(line.angle, c.angleDegrees * Pi / 180, 1e-6) << c.text;
    EXPECT_EQ(line.origin, c.origin) << c.text;
    EXPECT_EQ(line.offset, c.offset) << c.text;
    // Stops the test on a wrong count, since the loop below indexes the expected dashes by it.
    ASSERT_EQ(line.dashCount, static_cast<int>(c.dashes.size())) << c.text;
    for (int i = 0; i < line.dashCount; ++i) {
      EXPECT_EQ(line.dashes[i], c.dashes[i]) << c.text << " dash " << i;
      EXPECT_EQ(line.pen[i], c.pens[i]) << c.text << " dash " << i;
    }
  }
}

class HatchPatternFile : public ::testing::Test {
 protected:
  // The slash is needed because the file name is appended to the folder as it stands. The member
  // home is already built when this body runs.
  HatchPatternFile() { SetConfiguredPath(6, home.Dir() + "/"); }
  void Write(const std::string& text, const std::string& name = "SRAFY.PAT") { home.Write(name, text); }
  TFileChannel Open() {
    TFileChannel channel;
    EXPECT_EQ(OpenHatchPatternFile(channel), 0);
    return channel;
  }
  // The angles in degrees of the families that follow the channel's position.
  std::vector<long> Families(TFileChannel& channel) {
    // The line that ends a pattern is consumed too, so a header met here is gone for the next
    // search. The limit of 20 keeps a reader that never answers false from looping for ever.
    std::vector<long> angles;
    THatchLine line;
    while (ReadHatchPatternLine(channel, line) && angles.size() < 20) angles.push_back(std::lround(line.angle * 180 / Pi));
    return angles;
  }
  testing::TStoreFixture store;
  testing::TTempFolder home{"kv_hatch"};
};

TEST_F(HatchPatternFile, PatternsAreFoundByTheirWholeNameWithoutCase) {
  // One star, 131 X and a Y make 133 characters, one more than the search reads, so the Y is lost.
  const std::string longHeader = "*" + std::string(131, 'X') + "Y";
  Write(";; patterns\r\n*STEEL\r\n0,0,45,0,0,0,10\r\n*steel2,Ocel\r\n0,0,30,0,0,0,10\r\n*BLANK ,x\r\n0,0,60,0,0,0,1\r\n" +
        longHeader + "\r\n0,0,75,0,0,0,1");
  // "STEE" fails because whole names are compared. "BLANK" fails and "blank " succeeds because the
  // blank before the comma belongs to the name in the file.
  const struct {
    const char* name;
    bool found;
    long firstAngle;
  } cases[] = {
      {"STEEL", true, 45},   {"steel", true, 45},  {"Steel", true, 45},   {"STEEL2", true, 30},
      {"STEE", false, 0},    {"BLANK", false, 0},  {"blank ", true, 60},  {"", false, 0},
  };
  for (const auto& c : cases) {
    TFileChannel channel = Open();
    EXPECT_EQ(FindHatchPattern(channel, c.name), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(Families(channel).at(0), c.firstAngle) << c.name;
    }
    CloseHatchPatternFile(channel);
  }
  // The search reads 132 characters of a line: the header's name is what they hold.
  TFileChannel channel = Open();
  EXPECT_FALSE(FindHatchPattern(channel, longHeader.substr(1)));
  CloseHatchPatternFile(channel);
  // The failed search ran to the end of the file, so the next one needs a fresh channel.
  channel = Open();
  EXPECT_TRUE(FindHatchPattern(channel, std::string(131, 'X')));
  EXPECT_EQ(Families(channel), (std::vector<long>{75}));  // a last line without its line end
  CloseHatchPatternFile(channel);
}

TEST_F(HatchPatternFile, APatternEndsAtAnEmptyLineAHeaderOrTheEnd) {
  Write("*A\r\n0,0,10\r\n0,0,20\r\n\r\n0,0,30\r\n*B,b\n0,0,40\n*C\r\n0,0,50\r\n");
  TFileChannel channel = Open();
  ASSERT_TRUE(FindHatchPattern(channel, "a"));
  EXPECT_EQ(Families(channel), (std::vector<long>{10, 20}));
  // The search skips the 30, which stands after the empty line and belongs to no pattern.
  ASSERT_TRUE(FindHatchPattern(channel, "B"));
  EXPECT_EQ(Families(channel), (std::vector<long>{40}));
  CloseHatchPatternFile(channel);
  // Reading B's families consumed the header of C, so C can be found again only from the start.
  channel = Open();
  ASSERT_TRUE(FindHatchPattern(channel, "C"));
  EXPECT_EQ(Families(channel), (std::vector<long>{50}));
  EXPECT_EQ(Families(channel), (std::vector<long>{}));
  CloseHatchPatternFile(channel);
}

TEST_F(HatchPatternFile, NamesAreListedEightCharactersWide) {
  Write("*LONGNAME123,desc\r\n0,0,0\r\n*ab\r\n*X Y,\r\n");
  TFileChannel channel = Open();
  std::vector<std::string> names;
  std::string name;
  while (ReadNextHatchPatternName(channel, name) && names.size() < 10) names.push_back(name);
  // Names are cut or padded to eight characters; the comma ends "X Y" while its inner blank stays.
  EXPECT_EQ(names, (std::vector<std::string>{"LONGNAME", "ab      ", "X Y     "}));
  CloseHatchPatternFile(channel);
}

TEST_F(HatchPatternFile, TheDrawingsPatternIsFoundInTheFileOfAnyCase) {
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  TFileChannel channel;
  bool open = false;
  // No file: the file error is shown and the channel stays closed.
  EXPECT_FALSE(OpenAndFindCurrentPattern(channel, open));
  EXPECT_FALSE(open);
  ASSERT_EQ(status.calls.size(), 1u);
  EXPECT_NE(status.calls[0].find("SRAFY.PAT"), std::string::npos) << status.calls[0];
  // This call reports no error: the count of messages is still one at the end of the test.
  EXPECT_FALSE(OpenAndFindPatternByName("steel"));

  Write("*steel\r\n0,0,45\r\n*BRICK,Cihly\r\n0,0,0\r\n0,0,90\r\n", "srafy.pat");
  EXPECT_EQ(HatchPatternFileName(), home.Dir() + "/srafy.pat");
  EXPECT_TRUE(OpenAndFindPatternByName("Brick"));
  EXPECT_FALSE(OpenAndFindPatternByName("wood"));

  SetHatchPatternName("brick");
  ASSERT_TRUE(OpenAndFindCurrentPattern(channel, open));
  EXPECT_TRUE(open);
  EXPECT_EQ(Families(channel), (std::vector<long>{0, 90}));
  // Opened again, the file is read from its start.
  SetHatchPatternName("steel");
  // The channel is still open here, so the call closes it before opening the file anew.
  ASSERT_TRUE(OpenAndFindCurrentPattern(channel, open));
  EXPECT_EQ(Families(channel), (std::vector<long>{45}));
  ClosePatternFileIfOpen(channel, open);
  EXPECT_FALSE(open);
  EXPECT_EQ(channel.handle, 0);
  EXPECT_EQ(status.calls.size(), 1u);
}

// The patterns the program ships: each a name of at most 8 characters and families that draw.
TEST_F(HatchPatternFile, TheShippedFileHoldsDrawablePatterns) {
  std::filesystem::copy_file(testing::SourceDir() + "/data/SRAFY.PAT", home.Dir() + "/SRAFY.PAT");
  TFileChannel channel = Open();
  std::set<std::string> names;
  std::string name;
  while (ReadNextHatchPatternName(channel, name) && names.size() < 200) {
    // The padding must go, because the search below compares names in full.
    name.erase(name.find_last_not_of(' ') + 1);
    // A failed insert means two headers agree in their first eight characters.
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  CloseHatchPatternFile(channel);
  EXPECT_GE(names.size(), 10u);
  for (const std::string& pattern : names) {
    channel = Open();
    // A header name longer than eight characters was cut in the list and is not found here, which
    // is how the length limit is checked.
    ASSERT_TRUE(FindHatchPattern(channel, pattern)) << pattern;
    int families = 0;
    THatchLine line;
    while (ReadHatchPatternLine(channel, line) && families < 20) {
      ++families;
      // The offset's y is the spacing between the lines of a family, so it must be above zero.
      EXPECT_GT(line.offset.y, 0) << pattern;
      float length = 0;
      for (int i = 0; i < line.dashCount; ++i) length += line.dashes[i];
      // A family may have no dashes, but a dash list whose lengths add up to zero would never
      // advance along the line.
      EXPECT_TRUE(line.dashCount == 0 || length > 0) << pattern;
    }
    EXPECT_GT(families, 0) << pattern;
    CloseHatchPatternFile(channel);
  }
  EXPECT_TRUE(OpenAndFindPatternByName("steel"));
}

}  // namespace
}  // namespace kv
