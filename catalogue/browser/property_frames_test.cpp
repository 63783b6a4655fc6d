/*
 * Checks the frame models without any widgets, on items built on the stack. The first test shows a
 * door, a wall and a jamb and then empties their frames, through SetItem with null or through
 * ClearValues. The second counts OnChange calls to tell a real rename from merely leaving the box.
 */
#include "catalogue/browser/property_frames.h"

#include <gtest/gtest.h>

#include <memory>

#include "catalogue/lists/catalogue_links.h"

namespace kv {
namespace {

TEST(BtlPropertyFrames, EachKindShowsItsValuesAndClearsThemAll) {
  TDoorItem door;
  door.ID = "DV1";
  door.Name = "Dveře";
  door.Width = 0.9F;
  door.Height = 2.0F;
  door.FixMeasure = true;
  door.DoubleDoor = true;
  TFrameDoorBtlProps doorFrame;
  doorFrame.SetItem(&door);
  EXPECT_EQ(doorFrame.EdElement, "DV1");
  EXPECT_EQ(doorFrame.EdName, "Dveře");
  EXPECT_EQ(doorFrame.EdWidth, door.WidthText());
  EXPECT_EQ(doorFrame.EdHeight, door.HeightText());
  EXPECT_TRUE(doorFrame.CBFixed);
  EXPECT_TRUE(doorFrame.CBDoubleDoor);
  // A category shown in the browser: every box empty, the item kept.
  doorFrame.SetItem(nullptr);
  // Joined into one string, so text left in a single box is enough to fail the check.
  EXPECT_EQ(doorFrame.EdElement + doorFrame.EdName + doorFrame.EdWidth + doorFrame.EdHeight, "");
  EXPECT_FALSE(doorFrame.CBFixed);
  EXPECT_FALSE(doorFrame.CBDoubleDoor);
  EXPECT_EQ(doorFrame.Item(), &door);

  TWallItem wall;
  wall.ID = "ST1";
  wall.Width = 0.3F;
  wall.WallType = 3;
  wall.DIN = "300";
  wall.FixMeasure = true;
  TFrameWallBtlProps wallFrame;
  wallFrame.SetItem(&wall);
  EXPECT_EQ(wallFrame.EdThickness, wall.ThicknessText());
  EXPECT_EQ(wallFrame.EdType, WallTypeName(3));
  EXPECT_EQ(wallFrame.EdDIN, "300");
  EXPECT_TRUE(wallFrame.CBFixed);
  wallFrame.ClearValues();
  EXPECT_EQ(wallFrame.EdThickness + wallFrame.EdType + wallFrame.EdDIN, "");
  EXPECT_FALSE(wallFrame.CBFixed);

  TJambWinItem jamb;
  jamb.Height = 0.1F;
  // 60 characters exceed the box's 45, so the size check below sees whether ShowValues cuts the
  // name.
  jamb.Name = std::string(60, 'x');
  TFrameJambBtlProps jambFrame;
  jambFrame.SetItem(&jamb);
  EXPECT_EQ(jambFrame.EdDepth, jamb.DepthText());
  EXPECT_EQ(jambFrame.EdName.size(), static_cast<std::size_t>(kBtlNameMaxLength));
  jambFrame.SetItem(nullptr);
  EXPECT_EQ(jambFrame.EdDepth, "");
}

TEST(BtlPropertyFrames, LeavingTheNameRenamesTheItemOnlyWhenItChanged) {
  TWindowItem window;
  window.Name = "Okno";
  int notified = 0;
  window.OnChange = [&](TCommonBtlItem&) { return ++notified, 0; };
  TFrameWinBtlProps frame;
  frame.SetItem(&window);
  // EdName still holds the "Okno" that SetItem put there, so EdNameExit returns before SetName and
  // the counter stays at 0.
  frame.EdNameExit();
  EXPECT_EQ(notified, 0);
  frame.EdName = "Okno 2";
  frame.EdNameExit();
  EXPECT_EQ(window.Name, "Okno 2");
  EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace kv
