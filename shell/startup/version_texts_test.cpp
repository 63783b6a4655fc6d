/*
 * Checks the version code from parsing to the values that callers read: tables of texts and
 * numbers for the pure functions, then the record kept in the context, then the fixed file
 * versions against the drawing header's constant. The test that overwrites the shared record runs
 * in a fixture with a fresh context.
 */
#include "shell/startup/version_texts.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_header.h"
#include "foundation/testing/fresh_context.h"
#include "kavrel_version.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

bool VersionSameNumbers(const TVersionNumbers& a, const TVersionNumbers& b) {
  return a.versionRead == b.versionRead && a.major == b.major && a.minor == b.minor && a.release == b.release &&
         a.build == b.build;
}

TEST(VersionRecord, ReadFromTheProjectVersionText) {
  // A rejected text must give this all-zero record, even when valid parts came first, as in
  // "10.3.0.918.1".
  const TVersionNumbers kNone{};
  const struct {
    const char* text;
    TVersionNumbers numbers;
  } cases[] = {
      {"10.3.0", {1, 10, 3, 0, 0}},
      {"10.3.0.918", {1, 10, 3, 0, 918}},
      {"10.3", {1, 10, 3, 0, 0}},
      {"65535.0.0.65535", {1, 65535, 0, 0, 65535}},
      {"10", kNone},
      {"", kNone},
      {"10.3.0.918.1", kNone},
      {"10..3", kNone},
      {"10.3.", kNone},
      {".10.3", kNone},
      {"+10.3", kNone},
      {"10.-3", kNone},
      {"10.65536", kNone},
      {"10.3a", kNone},
  };
  for (const auto& c : cases) {
    const TVersionNumbers got = VersionNumbersFromText(c.text);
    EXPECT_TRUE(VersionSameNumbers(got, c.numbers))
        << '"' << c.text << "\" gave " << int(got.versionRead) << " " << got.major << "." << got.minor << "."
        << got.release << "." << got.build;
  }
}

TEST(VersionRecord, OfThisBuildIsTheProjectVersion) {
  const TVersionNumbers numbers = ReadVersionResource();
  EXPECT_EQ(numbers.versionRead, 1);
  EXPECT_EQ(numbers.major, kVersionMajor);
  EXPECT_EQ(numbers.minor, kVersionMinor);
  // The build number is not compared, since the project version may leave it out.
  EXPECT_EQ(numbers.release, kVersionPatch);
}

TEST(ProgramVersion, JoinsMinorAndReleaseAsDecimals) {
  const struct {
    TVersionNumbers numbers;
    double version;
  } cases[] = {
      {{1, 10, 3, 0, 918}, 10.3},
      {{1, 10, 3, 5, 0}, 10.35},
      {{1, 10, 12, 5, 0}, 10.125},  // the texts are joined, not the values added
      {{1, 9, 0, 0, 0}, 9.0},
      {{0, 10, 3, 0, 0}, 9.0},  // numbers without the record are not used
  };
  // The version text is formed with a point whatever the separator, so each case must give the
  // same number under both.
  for (const char separator : {'.', ','}) {
    platform::SetDecimalSeparator(separator);
    for (const auto& c : cases) {
      EXPECT_DOUBLE_EQ(ProgramVersionOf(c.numbers), c.version)
          << c.numbers.major << "." << c.numbers.minor << "." << c.numbers.release << " separator " << separator;
    }
  }
  // Put back so that the comma does not carry over into later tests.
  platform::ResetDecimalSeparator();
}

class ProcessVersionTest : public ::testing::Test {
 protected:
  testing::FreshContext fresh_;
};

TEST_F(ProcessVersionTest, WithAndWithoutTheRecord) {
  // The numbers expected below are literals for 10.3.0; a build of another version skips the test
  // instead of failing it.
  if (kVersionMajor != 10 || kVersionMinor != 3 || kVersionPatch != 0) GTEST_SKIP() << "written for 10.3.0";
  EXPECT_DOUBLE_EQ(GetProgramVersion(), 10.3);
  EXPECT_EQ(GetMajorVersionText(), "10");

  // Clears versionRead along with the numbers, which is what makes ProgramVersionOf fall back to
  // 9.0.
  VersionNumbers() = {};
  EXPECT_DOUBLE_EQ(GetProgramVersion(), 9.0);
  EXPECT_EQ(GetMajorVersionText(), "9");

  // A fresh process reads its record again.
  ResetContext();
  EXPECT_DOUBLE_EQ(GetProgramVersion(), 10.3);
}

// The rejected texts fail at different checks: "10.0" on its length, "100.0" and "10,00" on the
// third character, "1a.00" on a digit.
TEST(VersionNumber, FourDigitsOfAVersionText) {
  const struct {
    const char* text;
    std::int16_t number;
  } cases[] = {
      {"10.00", 1000}, {"06.00", 600}, {"09.50", 950}, {"00.01", 1},
      {"10.0", 0},     {"100.0", 0},   {"10,00", 0},   {"1a.00", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionNumberFromText(c.text), c.number) << '"' << c.text << '"';
}

TEST(FileVersions, MatchTheirNumbersAndTheDrawingHeader) {
  EXPECT_EQ(GetDrawingVersionText(), "10.00");
  EXPECT_EQ(GetProgramVersionNumber(), 1000);
  // The header writer keeps its own constant; a drift would write drawings this program refuses.
  EXPECT_EQ(GetProgramVersionNumber(), kProgramVersion);
  EXPECT_EQ(GetSymbolVersionText(), "06.00");
  EXPECT_EQ(GetSymbolVersionNumber(), 600);
  EXPECT_EQ(GetSymbolWriteVersionText(), "06.00");
  EXPECT_EQ(GetSymbolWriteVersionNumber(), 600);
}

// Only asks that the resource yields some text; the wording may change freely.
TEST(StartNotice, HasItsText) { EXPECT_FALSE(GetStartNotice().Empty()); }

}  // namespace
}  // namespace kv
