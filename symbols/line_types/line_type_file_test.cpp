/*
 * Tests the line-type loader with small files written to a temporary folder, and its number parser
 * directly. The fixture supplies the swap store that holds the table, and points the path slot at
 * the folder, so default and start-up files are found there too. Loaded types are compared as
 * short texts, in which a gap shows as a dx of 100 or more. The last test reads the line-type file
 * from the source tree against a fixed table.
 */
#include "symbols/line_types/line_type_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database/drawing/line_types.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "display/ports/symbols.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/engine_startup.h"
#include "symbols/symbol_services.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace line_type_file_test {

// One loaded type as text: "name kind factor (dx,dy) ...", numbers to four places.
std::string Describe(int type) {
  TLineTypeRecord r;
  if (!ReadLineTypeRecord(type, r)) return "none";
  std::ostringstream out;
  // With the stream's usual six digits, 100.4999 would come out as 100.5.
  out.precision(10);
  out << r.name.View() << " " << r.kind << " " << r.factor;
  for (int i = 0; i < r.segmentCount; ++i) {
    // Rounding hides the noise of the single values and of the cosine, which is not exactly 0 at
    // 90 degrees.
    out << " (" << std::round(r.dx[i] * 1e4) / 1e4 << "," << std::round(r.dy[i] * 1e4) / 1e4 << ")";
  }
  return out.str();
}

class LineTypeFile : public ::testing::Test {
 protected:
  LineTypeFile() {
    // The table lives in the swap store, so the store has to exist before a test loads anything.
    EXPECT_TRUE(CreateSwapStore());
    SetPath(kLineTypePathSlot, home.Dir() + "/");
  }
  // The file written and loaded; the types it gave.
  std::vector<std::string> Load(const std::string& text) {
    home.Write("T.LIN", text);
    LoadLineTypeFile(home.Path("T.LIN"));
    return Loaded();
  }
  static std::vector<std::string> Loaded() {
    std::vector<std::string> types;
    // Goes by the published count, so records left over from an earlier load are not listed.
    for (int t = kFirstLoadedLineType; t < kFirstLoadedLineType + LoadedLineTypeCount(); ++t) types.push_back(Describe(t));
    return types;
  }
  testing::TStoreFixture store;  // message n reads "{n}"
  testing::TTempFolder home{"kv_linetypes"};
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;  // over the status: the info line exists
};

TEST_F(LineTypeFile, TypesAsTheGrammarReadsThem) {
  std::string segments21 = "*MANY\n1\n";
  // The lengths run from 100 to 2100 and give dx 1 to 21; the expected text stops at 20.
  for (int i = 1; i <= 21; ++i) segments21 += "0 " + std::to_string(i * 100) + "\n";
  // The row of non-finite values traces like this: "0 inf" has the length 1 / 100 = 0.01. "1e39
  // -50" is an angle of 1 degree and a gap of 0.5, so dx is 0.4999 + 100 and dy 0.0087. "x 1e39"
  // is 1 degree and 0.01, whose dy of 0.00017 rounds to 0.0002.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> types;
  } cases[] = {
      {"a pattern with a gap", ">DASH2\n0.5\n0 250\n0 -125\n\n", {"DASH2 1 0.5 (2.5,0) (101.25,0)"}},
      {"line ends of CR LF, a name cut to 8", "*LONGNAME12\r\n2 rest\r\n90 100\r\n", {"LONGNAME 0 2 (0,1)"}},
      {"a first line that is no header", "DASH\n1\n0 10\n", {}},
      {"an empty line ends the file", "*A\n1\n0 10\n\n*B\n1\n0 10\n", {"A 0 1 (0.1,0)"}},
      {"an empty line among the segments", "*A\n1\n0 10\n\n0 20\n*B\n1\n", {"A 0 1 (0.1,0)"}},
      {"the 21st segment line is ignored", segments21, {"MANY 0 1 (1,0) (2,0) (3,0) (4,0) (5,0) (6,0) (7,0) (8,0) (9,0) "
                                                        "(10,0) (11,0) (12,0) (13,0) (14,0) (15,0) (16,0) (17,0) (18,0) "
                                                        "(19,0) (20,0)"}},
      {"values that are no finite numbers read as 1", "*N\nnan\n0 inf\n1e39 -50\nx 1e39\n",
       {"N 0 1 (0.01,0) (100.4999,0.0087) (0.01,0.0002)"}},
      {"a factor beyond the single's range", "*F\n1e39\n0 100\n", {"F 0 1 (1,0)"}},
      {"a last line without a line end", "*L\n2\n0 100\n0 -50", {"L 0 2 (1,0) (100.5,0)"}},
      {"a header as the last line", "*A\n1\n0 10\n*B", {"A 0 1 (0.1,0)", "B 0 1"}},
  };
  for (const auto& c : cases) {
    // The calls are emptied for each case, so the check below shows that none of these files
    // brings up a message, not even the one with too many segments.
    status.calls.clear();
    EXPECT_EQ(Load(c.text), c.types) << c.what;
    EXPECT_TRUE(status.calls.empty()) << c.what;
  }
}

TEST_F(LineTypeFile, TwoHundredTypesAtMost) {
  std::string text;
  // One type more than the table takes, each with a single segment of length 1.
  for (int i = 1; i <= 201; ++i) text += "*T" + std::to_string(i) + "\n1\n0 100\n";
  const std::vector<std::string> types = Load(text);
  ASSERT_EQ(types.size(), 200u);
  EXPECT_EQ(types.front(), "T1 0 1 (1,0)");
  EXPECT_EQ(types.back(), "T200 0 1 (1,0)");
  EXPECT_EQ(status.calls, std::vector<std::string>{"info {529}"});
  // A shorter file afterwards leaves no segments in the types it does not give.
  EXPECT_EQ(Load("*ONE\n1\n0 100\n"), std::vector<std::string>{"ONE 0 1 (1,0)"});
  // Only the segments were emptied: the name, kind and factor of the earlier load are still in the
  // record.
  EXPECT_EQ(Describe(kLastLoadedLineType), "T200 0 1");
}

TEST_F(LineTypeFile, AMissingFileLoadsTheDefaultAndNoneKeepsTheTable) {
  // The file name is the text the fixture gives for messages 1849 and 1847, name and extension.
  home.Write("{1849}{1847}", "*DEFAULT\n1\n0 100\n");
  LoadLineTypeFile(home.Path("MISSING.LIN"));
  EXPECT_EQ(Loaded(), std::vector<std::string>{"DEFAULT 0 1 (1,0)"});
  // Now neither the named file nor the default exists, so the load stops at opening.
  std::filesystem::remove(home.Path("{1849}{1847}"));
  LoadLineTypeFile(home.Path("MISSING.LIN"));
  EXPECT_EQ(LoadedLineTypeCount(), 0);
  // The record is read directly, since with a count of 0 Loaded() would list nothing.
  EXPECT_EQ(Describe(kFirstLoadedLineType), "DEFAULT 0 1 (1,0)");
}

TEST_F(LineTypeFile, TheStartUpStepLoadsTheFileOfMessage528) {
  // The start-up name comes from message 528 alone, with no extension added to it.
  home.Write("{528}", "*START\n3\n0 100\n");
  // The step is called through the engine's services, so they have to be installed first.
  InstallSymbolServices();
  ASSERT_TRUE(EngineServices().loadLineTypes);
  EngineServices().loadLineTypes();
  EXPECT_EQ(Loaded(), std::vector<std::string>{"START 0 3 (1,0)"});
}

TEST_F(LineTypeFile, TheSegmentsSeeAlongLengthsAndOffsets) {
  InstallSymbolServices();
  // Type 5 gets a dash of 1, a gap of 0.5 and a stroke of 0.25 at 90 degrees; type 6 gets the ">"
  // header.
  Load("*A\n1\n0 100\n0 -50\n90 25\n>B\n2\n0 10\n");
  EXPECT_EQ(LineTypePort().LoadedLineTypeCount(), 2);
  TFileLineType a, b;
  ASSERT_TRUE(LineTypePort().GetFileLineType(5, a));
  ASSERT_TRUE(LineTypePort().GetFileLineType(6, b));
  // Two types were loaded, so 7 is the first number without one. The argument also resets b, which
  // is why type 6 is fetched again further down.
  EXPECT_FALSE(LineTypePort().GetFileLineType(7, b = TFileLineType()));
  ASSERT_EQ(a.count, 3);
  EXPECT_FLOAT_EQ(a.along[0], 1);
  EXPECT_FLOAT_EQ(a.along[1], 100.5f);  // a gap keeps its marker
  // The cosine of 90 degrees is only nearly 0 in floating point, hence the tolerance.
  EXPECT_NEAR(a.along[2], 0, 1e-6);
  EXPECT_FLOAT_EQ(a.offset[2], 0.25f);
  EXPECT_EQ(a.fit, 0);
  ASSERT_TRUE(LineTypePort().GetFileLineType(6, b));
  EXPECT_EQ(b.fit, 1);  // a ">" header: whole repetitions
}

TEST(LineTypeNumber, TokensOfASegmentLine) {
  // Each row gives the line, the start position, the value and the position afterwards. From 4 in
  // "12.5 7" the blank is skipped and 7 is read, ending at 6. A start beyond the end, 9 in "7",
  // gives 1 and stays at 9.
  const struct {
    const char* line;
    std::size_t from;
    double value;
    std::size_t after;
  } cases[] = {
      {"  12.5 7", 0, 12.5, 6}, {"12.5 7", 4, 7, 6},     {"-3", 0, -3, 2},   {"abc 1", 0, 1, 3},
      {"", 0, 1, 0},            {"\t4\t5", 0, 4, 2},     {"1e39", 0, 1, 4},  {"-inf", 0, 1, 4},
      {"nan", 0, 1, 3},         {"1e-3 x", 0, 0.001, 4}, {"7", 9, 1, 9},
  };
  for (const auto& c : cases) {
    std::size_t at = c.from;
    EXPECT_DOUBLE_EQ(ReadLineTypeNumber(c.line, at), c.value) << c.line;
    EXPECT_EQ(at, c.after) << c.line;
  }
}

TEST_F(LineTypeFile, TheShippedFileEqualsItsTable) {
  // The name as the program has it from its messages: OEM.
  LoadLineTypeFile(platform::Utf8ToOem(testing::SourceDir() + "/data/ZÁKLAD.LIN"));
  // The types come in threes with the same segments and the factors 1, 0.5 and 2. Only the OSA
  // group has kind 1, from a ">" header.
  const std::vector<std::string> golden = {
      "CARKA 0 1 (0.5,0) (100.25,0)",
      "CARKA2 0 0.5 (0.5,0) (100.25,0)",
      "CARKAX2 0 2 (0.5,0) (100.25,0)",
      "TECKA 0 1 (0.01,0) (100.24,0)",
      "TECKA2 0 0.5 (0.01,0) (100.24,0)",
      "TECKAX2 0 2 (0.01,0) (100.24,0)",
      "CERCHA 0 1 (0.5,0) (100.2,0) (0.01,0) (100.2,0)",
      "CERCHA2 0 0.5 (0.5,0) (100.2,0) (0.01,0) (100.2,0)",
      "CERCHAX2 0 2 (0.5,0) (100.2,0) (0.01,0) (100.2,0)",
      "OSA 1 1 (1.25,0) (100.25,0) (0.25,0) (100.25,0)",
      "OSA2 1 0.5 (1.25,0) (100.25,0) (0.25,0) (100.25,0)",
      "OSAX2 1 2 (1.25,0) (100.25,0) (0.25,0) (100.25,0)",
      "SKRYTA 0 1 (0.25,0) (100.125,0)",
      "SKRYTA2 0 0.5 (0.25,0) (100.125,0)",
      "SKRYTAX2 0 2 (0.25,0) (100.125,0)",
  };
  EXPECT_EQ(Loaded(), golden);
}

}  // namespace line_type_file_test
}  // namespace
}  // namespace kv
