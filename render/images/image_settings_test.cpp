// The image settings file, the point list files with their unit line, and the unit table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "annotation/testing/shipped_messages.h"
#include "foundation/core/system_variables.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_settings.h"

namespace kv {
namespace {

class ImageSettingsTest : public ::testing::Test {
 protected:
  ImageSettingsTest() {
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
  }
  testing::TTempFolder folder;
};

TEST_F(ImageSettingsTest, AUnitLineInMetresScalesThePoints) {
  folder.Write("m.pkt", "\x15 m\r\nP1\r\nroh domu\r\n2.5\r\n0\r\n-1\r\nP2\r\nbad\r\nx\r\n1\r\n1\r\n");
  std::vector<TPointListEntry> entries;
  ASSERT_TRUE(ReadPointList(folder.Path("m.pkt"), 20, entries));
  // The malformed second entry ends the reading; the first stays.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "P1");
  EXPECT_EQ(entries[0].description, "roh domu");
  EXPECT_NEAR(entries[0].x, 3149.6063, 1e-3);
  EXPECT_NEAR(entries[0].z, -1259.8425, 1e-3);
  // Without a unit line the values are drawing units; an unknown unit name counts as metres.
  folder.Write("plain.pkt", "A\r\n\r\n7\r\n8\r\n9\r\n");
  ASSERT_TRUE(ReadPointList(folder.Path("plain.pkt"), 20, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].x, 7);
  EXPECT_DOUBLE_EQ(UnitFactorFromName("furlong"), 1259.84251969);
  EXPECT_DOUBLE_EQ(UnitFactorFromName("mm"), 1.25984251969);
  EXPECT_DOUBLE_EQ(UnitFactor(42), 1);
  // A missing file leaves the list as it was.
  EXPECT_FALSE(ReadPointList(folder.Path("none.pkt"), 20, entries));
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(ImageSettingsTest, APointWrittenInMetresIsOne) {
  const std::vector<TPointListEntry> entries = {{"P", "bod", 1259.84251969f, 0, 0}};
  ASSERT_TRUE(WritePointList(folder.Path("w.pkt"), entries, 9, true));
  EXPECT_EQ(folder.Read("w.pkt"), "\x15 m       \r\nP\r\nbod\r\n1\r\n0\r\n0\r\n");
  std::vector<TPointListEntry> back;
  ASSERT_TRUE(ReadPointList(folder.Path("w.pkt"), 20, back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NEAR(back[0].x, 1259.8425, 1e-3);
  // The list's maximum is kept.
  ASSERT_TRUE(WritePointList(folder.Path("w.pkt"), {entries[0], entries[0], entries[0]}, 9, false));
  ASSERT_TRUE(ReadPointList(folder.Path("w.pkt"), 2, back));
  EXPECT_EQ(back.size(), 2u);
}

TEST_F(ImageSettingsTest, ATwoLineSettingsFileSetsTwoColours) {
  folder.Write("OBRAZY.OBN", "RA 7\r\nST 12\r\n");
  TImageSettings settings;
  EXPECT_FALSE(ReadWriteImageSettings(true, folder.Path("OBRAZY.OBN"), settings));
  EXPECT_EQ(settings.colours, (std::array<std::int16_t, 4>{7, 12, 1, 1}));
  EXPECT_EQ(settings.name, "OBRAZY");
  settings.colours = {2, 3, 4, 5};
  ASSERT_TRUE(ReadWriteImageSettings(false, folder.Path("NEW.OBN"), settings));
  EXPECT_EQ(folder.Read("NEW.OBN"), "RA 2\r\nST 3\r\nBO 4\r\nOB 5\r\n");
  TImageSettings back;
  EXPECT_TRUE(ReadWriteImageSettings(true, folder.Path("NEW.OBN"), back));
  EXPECT_TRUE(back.valid);
  EXPECT_EQ(back.colours, settings.colours);
  // A key out of its place ends the reading.
  folder.Write("BAD.OBN", "ST 7\r\n");
  EXPECT_FALSE(ReadWriteImageSettings(true, folder.Path("BAD.OBN"), back));
  EXPECT_EQ(back.colours, (std::array<std::int16_t, 4>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace kv
