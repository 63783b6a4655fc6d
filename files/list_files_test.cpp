#include "files/list_files.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "platform/testing/full_disk_for.h"

namespace kv {
namespace {

using testing::TStoreFixture;

// A list file's text from its lines, CR LF ended as the channel writes them.
std::string ListText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Scale list lines for n scales 1:k, k = 1..n (file value 384 / k).
std::vector<std::string> ScaleLines(int n, bool endMark) {
  std::vector<std::string> lines{"MERITKA"};
  for (int k = 1; k <= n; ++k) {
    lines.push_back(std::to_string(384.0 / k));
    lines.push_back("1:" + std::to_string(k));
  }
  if (endMark) lines.push_back("-1");
  return lines;
}

class ListFilesTest : public ::testing::Test {
 protected:
  ListFilesTest() { DefaultZoomTable(ZoomTable()); }
  std::string Path(const std::string& name) const { return store_.Folder().Path(name); }
  void Write(const std::string& name, const std::vector<std::string>& lines) {
    store_.Folder().Write(name, ListText(lines));
  }
  int ZoomCount() const { return DrawingSettings().Short(settings_at::kZoomEntries); }
  std::string Label(int n) const {
    char label[kZoomLabelLength];
    ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
    return std::string(label, kZoomLabelLength);
  }
  int FileErrors() const {
    int n = 0;
    for (const std::string& call : status_.calls) n += call.rfind("info ", 0) == 0;
    return n;
  }

  TStoreFixture store_;
  testing::FakeStatus status_;
  testing::FakeInfoLine infoLine_;  // over the recorder: the info line exists
};

// What a scale list gives: at most 18 scales, the -1 line, the end of the file or a scale that is
// not positive ending the list; the steps after the count take factor 0 and inverse scale 1.
TEST_F(ListFilesTest, ReadsScalesUpToTheEndOfTheList) {
  struct TCase {
    const char* what;
    std::vector<std::string> lines;
    int count;
  };
  std::vector<std::string> zeroScale = ScaleLines(3, false);
  zeroScale.insert(zeroScale.end(), {"0", "1:0", "384", "1:1", "-1"});
  std::vector<std::string> negativeScale = ScaleLines(2, false);
  negativeScale.insert(negativeScale.end(), {"-3.84", "1:100", "-1"});
  std::vector<std::string> badLine = ScaleLines(4, false);
  badLine.insert(badLine.end(), {"x", "1:5", "-1"});
  const TCase cases[] = {
      {"only the end mark", {"0", "-1"}, 0},
      {"twenty scales", ScaleLines(20, true), 18},
      {"twelve scales", ScaleLines(12, true), 12},
      {"no end mark", ScaleLines(5, false), 5},
      {"a zero scale", zeroScale, 3},
      {"a negative scale", negativeScale, 2},
      {"a line without a number", badLine, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    DefaultZoomTable(ZoomTable());
    Write("scales.mer", c.lines);
    ASSERT_TRUE(ReadScaleList(Path("scales.mer")));
    EXPECT_EQ(ZoomCount(), c.count);
    for (int n = 1; n <= kZoomSteps; ++n) {
      SCOPED_TRACE(n);
      if (n <= c.count) {
        EXPECT_NEAR(ZoomTable().InverseScale(n), float(n), 1e-3f * n);
        EXPECT_GT(ZoomTable().Factor(n), 0.0f);
        EXPECT_EQ(Label(n), ("1:" + std::to_string(n) + "      ").substr(0, 8));
      } else {
        EXPECT_EQ(ZoomTable().Factor(n), 0.0f);
        EXPECT_EQ(ZoomTable().InverseScale(n), 1.0f);
      }
    }
  }
  EXPECT_EQ(FileErrors(), 0);
}

// A list the file layer cannot open is reported with its name and changes nothing.
TEST_F(ListFilesTest, AMissingListChangesNothing) {
  const TZoomTable before = ZoomTable();
  DrawingSettings().SetShort(settings_at::kZoomEntries, 7);
  Sys().angleSteps.count = 2;
  Sys().angleSteps.steps[0] = 0.5f;
  EXPECT_FALSE(ReadScaleList(Path("none.mer")));
  EXPECT_FALSE(ReadValueList(Sys().angleSteps, Path("none.uhl"), kListEntries));
  EXPECT_EQ(FileErrors(), 2);
  EXPECT_EQ(std::memcmp(before.bytes, ZoomTable().bytes, sizeof before.bytes), 0);
  EXPECT_EQ(ZoomCount(), 7);
  EXPECT_EQ(Sys().angleSteps.count, 2);
  EXPECT_EQ(Sys().angleSteps.steps[0], 0.5f);
  // The Quiet reader leaves the report to its caller.
  EXPECT_NE(ReadScaleListQuiet(Path("none.mer")), 0);
  EXPECT_EQ(FileErrors(), 2);
}

// Value lists: the -1 line ends the angle and length lists, the further list takes it as a value;
// every list stops at its limit and at the end of the file.
TEST_F(ListFilesTest, ReadsValueListsToTheirEnd) {
  struct TCase {
    const char* what;
    std::vector<std::string> lines;
    TValueListEnd end;
    std::vector<float> values;
  };
  std::vector<std::string> twenty{"0"};
  std::vector<float> eighteen;
  for (int i = 1; i <= 20; ++i) twenty.push_back(std::to_string(i));
  for (int i = 1; i <= 18; ++i) eighteen.push_back(float(i));
  const TCase cases[] = {
      {"end mark", {"0", "1.5", "2.5", "-1", "7"}, TValueListEnd::kMinusOne, {1.5f, 2.5f}},
      {"no end mark", {"0", "1.5", "2.5"}, TValueListEnd::kMinusOne, {1.5f, 2.5f}},
      {"only the end mark", {"0", "-1"}, TValueListEnd::kMinusOne, {}},
      {"a bad line", {"0", "1.5", "abc", "2.5"}, TValueListEnd::kMinusOne, {1.5f}},
      {"past the limit", twenty, TValueListEnd::kMinusOne, eighteen},
      {"the further list takes -1", {"0", "1.5", "-1", "3"}, TValueListEnd::kFileEnd, {1.5f, -1.0f, 3.0f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write("values.txt", c.lines);
    TValueListHolder holder;
    holder.count = 9;
    ASSERT_TRUE(ReadValueList(holder, Path("values.txt"), kListEntries, c.end));
    ASSERT_EQ(holder.count, static_cast<std::int16_t>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(holder.steps[i], c.values[i]);
  }
}

// What is written reads back as it was: the scales with their names, all 18 angles (the last one
// too), and the count.
TEST_F(ListFilesTest, WrittenListsReadBack) {
  for (int n = 1; n <= 5; ++n) SetZoomScale(ZoomTable(), n, 32.0f / (n * 25));
  for (int n = 1; n <= 5; ++n) {
    const std::string label = ("S" + std::to_string(n) + "       ").substr(0, 8);
    ZoomTable().SetChars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label.data(), kZoomLabelLength);
  }
  DrawingSettings().SetShort(settings_at::kZoomEntries, 5);
  ASSERT_TRUE(WriteScaleList(Path("out.mer")));
  DefaultZoomTable(ZoomTable());
  DrawingSettings().SetShort(settings_at::kZoomEntries, 0);
  ASSERT_TRUE(ReadScaleList(Path("out.mer")));
  EXPECT_EQ(ZoomCount(), 5);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_NEAR(ZoomTable().InverseScale(n), n * 25.0f, 1e-4f * n * 25);
    EXPECT_EQ(Label(n), ("S" + std::to_string(n) + "       ").substr(0, 8));
  }

  TValueListHolder angles;
  angles.count = kListEntries;
  for (int i = 0; i < kListEntries; ++i) angles.steps[i] = float(i + 1) * 0.0872665f;
  ASSERT_TRUE(WriteValueList(angles, Path("out.uhl")));
  TValueListHolder read;
  ASSERT_TRUE(ReadValueList(read, Path("out.uhl"), kListEntries));
  ASSERT_EQ(read.count, kListEntries);
  for (int i = 0; i < kListEntries; ++i) EXPECT_NEAR(read.steps[i], angles.steps[i], 1e-6f * (i + 1));
  EXPECT_FALSE(std::filesystem::exists(Path("out.uhl.TMP")));
}

// A write that fails (a full disk) keeps the old list and leaves no temporary behind.
TEST_F(ListFilesTest, AFailedWriteKeepsTheOldList) {
  const std::string old = ListText({"0", "1.5", "-1"});
  store_.Folder().Write("keep.uhl", old);
  TValueListHolder holder;
  holder.count = 3;
  {
    platform::TFullDiskFor full(".TMP");
    EXPECT_FALSE(WriteValueList(holder, Path("keep.uhl")));
  }
  EXPECT_EQ(store_.Folder().Read("keep.uhl"), old);
  EXPECT_FALSE(std::filesystem::exists(Path("keep.uhl.TMP")));
  EXPECT_EQ(FileErrors(), 1);
}

// The settings group goes through the file and back into the drawing's blobs; a file of another
// version, or one that ends early, changes nothing.
TEST_F(ListFilesTest, SettingsGroupRoundTripAndRefusals) {
  TIdBlobs4to8 blobs;
  DefaultIdBlobs4to8(blobs);
  blobs.blob4[0] = 1;    // boolean 1
  blobs.blob4[14] = 1;   // boolean 10: the short texts and text 21 are written
  blobs.blob4[2] = 42;   // integer 3
  blobs.blob4[32] = 2;   // text 18
  blobs.blob4[33] = 'A';
  blobs.blob4[34] = 'B';
  blobs.blob5[0] = 3;  // text 21
  blobs.blob5[1] = 'x';
  blobs.blob5[2] = 'y';
  blobs.blob5[3] = 'z';
  blobs.blob6[0] = 1;  // text 22, not written while boolean 16 is off
  blobs.blob6[1] = 'q';
  blobs.blob8[34] = 1;
  ASSERT_TRUE(WriteIdBlobs4to8(blobs));
  ASSERT_TRUE(WriteSettingsGroupFile(Path("group.txt"), "Moje nastaveni"));

  TIdBlobs4to8 changed;
  DefaultIdBlobs4to8(changed);
  ASSERT_TRUE(WriteIdBlobs4to8(changed));
  std::string description;
  ASSERT_TRUE(ReadSettingsGroupFile(Path("group.txt"), description));
  EXPECT_EQ(description, "Moje nastaveni");
  TIdBlobs4to8 read;
  ASSERT_TRUE(ReadIdBlobs4to8(read));
  TIdBlobs4to8 expected = blobs;
  expected.blob6 = {};  // text 22 was not written
  EXPECT_EQ(read.blob4, expected.blob4);
  EXPECT_EQ(read.blob5, expected.blob5);
  EXPECT_EQ(read.blob6, expected.blob6);
  EXPECT_EQ(read.blob8, expected.blob8);

  const std::string text = store_.Folder().Read("group.txt");
  std::string version2 = text;
  version2[0] = '2';
  std::string cut = text.substr(0, text.size() / 2);
  for (const auto& [what, content] : {std::pair{"version 2", version2}, std::pair{"cut short", cut}}) {
    SCOPED_TRACE(what);
    store_.Folder().Write("bad.txt", content);
    ASSERT_TRUE(WriteIdBlobs4to8(changed));
    description = "before";
    EXPECT_FALSE(ReadSettingsGroupFile(Path("bad.txt"), description));
    EXPECT_EQ(description, "before");
    ASSERT_TRUE(ReadIdBlobs4to8(read));
    EXPECT_EQ(read.blob4, changed.blob4);
    EXPECT_EQ(read.blob8, changed.blob8);
  }
  EXPECT_TRUE(ReadSettingsGroupDescription(Path("group.txt"), description));
  EXPECT_EQ(description, "Moje nastaveni");
  store_.Folder().Write("bad.txt", version2);
  EXPECT_FALSE(ReadSettingsGroupDescription(Path("bad.txt"), description));
}

}  // namespace
}  // namespace kv
