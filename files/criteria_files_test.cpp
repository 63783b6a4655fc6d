/*
 * Checks the criteria file layout, the round trip through a drawing, the refusal of damaged files
 * and the survival of the old file when a write fails. Most tests put a sample with a known seed
 * into the drawing, act through the file layer's object and read the drawing back. Different seeds
 * stand for the state before and the state in the file, so a load that should not have happened,
 * or happened only in part, shows up as a mismatch.
 */
#include "files/criteria_files.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "database/drawing/id_blobs.h"
#include "database/testing/drawing_fixture.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Blobs whose every byte tells where it came from.
TIdBlobs4to8 CriteriaSample(std::uint8_t seed) {
  TIdBlobs4to8 b;
  // Each blob follows its own pattern, so that blobs 5 and 6, equal in length, cannot be swapped
  // unnoticed: with seed 7 their second bytes are 9 and 10.
  for (std::size_t i = 0; i < b.blob4.size(); ++i) b.blob4[i] = static_cast<std::uint8_t>(seed + i);
  for (std::size_t i = 0; i < b.blob5.size(); ++i) b.blob5[i] = static_cast<std::uint8_t>(seed + 2 * i);
  for (std::size_t i = 0; i < b.blob6.size(); ++i) b.blob6[i] = static_cast<std::uint8_t>(seed + 3 * i);
  for (std::size_t i = 0; i < b.blob8.size(); ++i) b.blob8[i] = static_cast<std::uint8_t>(seed ^ i);
  return b;
}

bool SameCriteria(const TIdBlobs4to8& a, const TIdBlobs4to8& b) {
  return a.blob4 == b.blob4 && a.blob5 == b.blob5 && a.blob6 == b.blob6 && a.blob8 == b.blob8;
}

class CriteriaFiles : public ::testing::Test {
 protected:
  // Fails the test when the drawing holds no criteria, so it is called only after a sample has
  // been written.
  TIdBlobs4to8 DrawingCriteria() {
    TIdBlobs4to8 b;
    EXPECT_TRUE(ReadIdBlobs4to8(b));
    return b;
  }
  testing::TDrawingFixture drawing_{0};
  testing::TTempFolder folder_{"kv_criteria"};
  TFileLayerCriteriaFiles files_;
};

// Uses literal offsets instead of decoding, because an encoder and decoder that changed together
// would still agree with each other.
TEST_F(CriteriaFiles, LayoutFramesEachBlobWithItsLengthAndVersion) {
  const std::string bytes = EncodeCriteriaFile(CriteriaSample(7), "okna a dvere");
  ASSERT_EQ(bytes.size(), kCriteriaFileSize);
  EXPECT_EQ(bytes[0], 12) << "the description's length byte";
  EXPECT_EQ(bytes.substr(1, 12), "okna a dvere");
  // The zeros fill the rest of the 132-character field: 1 + 12 = 13 is their start, 132 - 12 = 120
  // their count.
  EXPECT_EQ(bytes.substr(13, 120), std::string(120, '\0'));
  struct TFrame {
    std::size_t at;
    int length;
  };
  // Each frame begins where the one before ends: 133 + 2 + 42 = 177, 177 + 2 + 78 = 257, 257 + 2 +
  // 78 = 337.
  for (const TFrame f : {TFrame{133, 42}, TFrame{177, 78}, TFrame{257, 78}, TFrame{337, 35}}) {
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[f.at]), f.length) << f.at;
    EXPECT_EQ(bytes[f.at + 1], 1) << f.at;
  }
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[135]), 7) << "blob 4's first payload byte";
  // Blob 8's payload starts at 337 + 2 = 339, so its last index, 34, lies at 373, the last byte of
  // the file.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[373]), 7 ^ 34) << "blob 8's last payload byte";
  // A description beyond its field is cut to it.
  const std::string longer = EncodeCriteriaFile(CriteriaSample(7), std::string(140, 'x'));
  EXPECT_EQ(static_cast<std::uint8_t>(longer[0]), kCriteriaDescriptionLength);
  EXPECT_EQ(longer.size(), kCriteriaFileSize);
}

TEST_F(CriteriaFiles, RoundTripCarriesTheCriteriaIntoAnotherDrawingState) {
  const TIdBlobs4to8 saved = CriteriaSample(40);
  ASSERT_TRUE(WriteIdBlobs4to8(saved));
  const std::string name = folder_.Path("VYBER.KRT");
  ASSERT_TRUE(files_.WriteCriteriaFile(name, "jen zdi"));
  // Overwrites the saved criteria, so that the later match with them can only come from the file.
  ASSERT_TRUE(WriteIdBlobs4to8(CriteriaSample(90)));

  std::string description;
  ASSERT_TRUE(files_.ReadCriteriaDescription(name, description));
  EXPECT_EQ(description, "jen zdi");
  EXPECT_TRUE(SameCriteria(DrawingCriteria(), CriteriaSample(90))) << "showing the description loads nothing";

  // Cleared so that the check below cannot pass on the text left by the first read.
  description.clear();
  ASSERT_TRUE(files_.ReadCriteriaFile(name, description));
  EXPECT_EQ(description, "jen zdi");
  EXPECT_TRUE(SameCriteria(DrawingCriteria(), saved));

  // Writing again replaces the file whole and leaves no temporary beside it.
  ASSERT_TRUE(files_.WriteCriteriaFile(name, ""));
  ASSERT_TRUE(files_.ReadCriteriaDescription(name, description));
  // The variable still held the earlier text, so this also shows that an empty description
  // replaces it.
  EXPECT_EQ(description, "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Dir()), {}), 1);
}

TEST_F(CriteriaFiles, DrawingWithoutCriteriaWritesTheDefaults) {
  TIdBlobs4to8 none;
  // The premise of the test: a fresh fixture's drawing has no criteria, which sends the write to
  // the defaults.
  ASSERT_FALSE(ReadIdBlobs4to8(none));
  const std::string name = folder_.Path("PRAZDNE.KRT");
  ASSERT_TRUE(files_.WriteCriteriaFile(name, "výchozí"));
  TIdBlobs4to8 fromFile, defaults;
  std::string description;
  // Decoded straight from the bytes, which leaves the drawing out of the comparison.
  ASSERT_TRUE(DecodeCriteriaFile(folder_.Read("PRAZDNE.KRT"), fromFile, description));
  DefaultIdBlobs4to8(defaults);
  EXPECT_TRUE(SameCriteria(fromFile, defaults));
}

TEST_F(CriteriaFiles, DamagedFileIsRefusedAndNothingChanges) {
  const std::string good = EncodeCriteriaFile(CriteriaSample(3), "vzor");
  struct TDamage {
    const char* what;
    std::string bytes;
  };
  // Changes a single byte of a good file, so that each such case breaks one rule and keeps the
  // right size, leaving the refusal to the decoder.
  const auto with = [&good](std::size_t at, char value) {
    std::string b = good;
    b[at] = value;
    return b;
  };
  // Offsets 133 and 257 are the length bytes of blobs 4 and 6; 178 and 338 are the version bytes
  // of blobs 5 and 8, one past their frames' starts. The last three cases have a wrong size
  // instead.
  const TDamage cases[] = {
      {"description longer than its field", with(0, static_cast<char>(133))},
      {"blob 4 length", with(133, 41)},
      {"blob 5 version", with(178, 2)},
      {"blob 6 length", with(257, 79)},
      {"blob 8 version", with(338, 0)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a byte too many", good + '\0'},
      {"empty", ""},
  };
  const TIdBlobs4to8 before = CriteriaSample(200);
  ASSERT_TRUE(WriteIdBlobs4to8(before));
  for (const TDamage& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("ZLE.KRT", c.bytes);
    // Preset to a text that is not in the files, so that any write to it by a refused read is
    // seen.
    std::string description = "beze změny";
    EXPECT_FALSE(files_.ReadCriteriaFile(folder_.Path("ZLE.KRT"), description));
    EXPECT_FALSE(files_.ReadCriteriaDescription(folder_.Path("ZLE.KRT"), description));
    EXPECT_EQ(description, "beze změny");
    EXPECT_TRUE(SameCriteria(DrawingCriteria(), before));
  }
  std::string description;
  EXPECT_FALSE(files_.ReadCriteriaFile(folder_.Path("CHYBI.KRT"), description)) << "a missing file";
  EXPECT_TRUE(SameCriteria(DrawingCriteria(), before));
}

TEST_F(CriteriaFiles, UnwritableFolderIsReportedAndTheOldFileStays) {
  ASSERT_TRUE(WriteIdBlobs4to8(CriteriaSample(1)));
  EXPECT_FALSE(files_.WriteCriteriaFile(folder_.Path("NENI/VYBER.KRT"), "x")) << "a missing folder";

  const std::string name = folder_.Path("VYBER.KRT");
  ASSERT_TRUE(files_.WriteCriteriaFile(name, "stary"));
  const std::string old = folder_.Read("VYBER.KRT");
  // New criteria and, below, a new description: a file replaced in spite of the failed rename
  // could not equal the old bytes.
  ASSERT_TRUE(WriteIdBlobs4to8(CriteriaSample(2)));
  {
    // The rename over the old file is refused, as by a folder without the right to write.
    platform::TFileFaults faults;
    faults.FailNth(platform::TFileCall::kRename, 1, EACCES);
    EXPECT_FALSE(files_.WriteCriteriaFile(name, "novy"));
  }
  EXPECT_EQ(folder_.Read("VYBER.KRT"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Dir()), {}), 1) << "no temporary left";

  if (geteuid() != 0) {  // the super-user writes anywhere
    const std::string locked = folder_.Path("ZAMCENO");
    // Mode 0500 lets the owner list and enter the folder but not create a file in it.
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    EXPECT_FALSE(files_.WriteCriteriaFile(locked + "/VYBER.KRT", "x"));
  }
}

TEST_F(CriteriaFiles, InstallServesThePort) {
  TCriteriaFilesPort* before = InstallCriteriaFiles();
  EXPECT_FALSE(PortOnDefault<TCriteriaFilesPort>());
  // Puts the earlier port back, so that tests run later in the same process do not meet this one.
  InstallPort<TCriteriaFilesPort>(before);
}

}  // namespace
}  // namespace kv
