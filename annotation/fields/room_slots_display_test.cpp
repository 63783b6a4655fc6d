// A room polyline drawn through the display with the annotation services installed: its area
// slot shows the room's area, and after the outline grew, the new area, both in the slot and in
// the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "annotation/fields/text_slots.h"
#include "annotation/testing/annotation_harness.h"
#include "database/access/entity_access.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/testing/path_builder.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"

namespace kv {
namespace {

constexpr int kWidth = 240, kHeight = 120;
constexpr std::int16_t kRoom = 1;  // the polyline kind of rooms

std::string Picture(const char* name) {
  const std::string picture = testing::DevicePicture(kWidth, kHeight);
  if (const char* dir = std::getenv("KV_SHOT_DIR")) std::ofstream(std::string(dir) + "/" + name + ".txt") << picture;
  return picture;
}

int Ink(const std::string& picture, char colour) {
  int count = 0;
  for (const char c : picture) count += c == colour;
  return count;
}

TEST(RoomSlotsDisplay, AGrownRoomShowsItsNewAreaWhereItIsDrawn) {
  testing::TAnnotationHarness h(kWidth, kHeight);
  AllocCalcVariables();
  TDrawingSettings& d = DrawingSettings();
  d.SetLengthUnitSystem(3);
  d.SetFlag(unit_settings_at::kUnitSymbolsOff, false);
  ViewState().SetFieldFormatSwitch(true);
  d.SetByte(262, 1);  // texts drawn as texts, not as their frames
  d.SetByte(930, 1);  // attribute texts drawn
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.1);
  UpdateViewWindow();

  // A room 1000 x 800 units (0.50 m2), drawn in colour 2, its area slot in colour 2 too.
  const testing::TPathChain path = testing::BuildPath({{100, 100}, {1100, 100}, {1100, 900}, {100, 900}});
  TEntityRecord room;
  InitEntityRecord(room, TEntityType::polyline);
  room.firstVertex = path.head;
  room.lastVertex = path.tail;
  room.pclos = true;
  room.Typ = kRoom;
  ASSERT_TRUE(AddEntity(room, CurrentEntityStyle(), h.layers[0]));
  room.color = 2;
  ASSERT_TRUE(UpdateEntity(room));
  ASSERT_TRUE(SetComputedTextAttribute(room.addr, 2, "{area:KF|}", 0, TVec3{200, 400, 0}, "roman", 1, 0, 150));
  ASSERT_TRUE(ReadEntity(room, room.addr));
  TShortString text;

  DrawEntity(room, 1, false);
  GetComputedTextText(room, 2, text);
  EXPECT_EQ(text.Str(), "{area:KF|0.50 m2}");
  const std::string before = Picture("room_before");
  EXPECT_GT(Ink(before, '2'), 300);

  // Erased, the outline grows to the right (1800 x 800 units) and is drawn again.
  DrawEntity(room, 0, false);
  EXPECT_EQ(Ink(testing::DevicePicture(kWidth, kHeight), '2'), 0);
  for (const int corner : {1, 2}) {
    TPathCursor v = testing::ReadPath(path.head)[static_cast<std::size_t>(corner)];
    v.pnt.x = 1900;
    ASSERT_TRUE(WritePathVertex(v));
  }
  ASSERT_TRUE(ReadEntity(room, room.addr));
  DrawEntity(room, 1, false);
  ASSERT_TRUE(ReadEntity(room, room.addr));
  GetComputedTextText(room, 2, text);
  EXPECT_EQ(text.Str(), "{area:KF|0.91 m2}");
  const std::string after = Picture("room_after");
  EXPECT_NE(after, before);
  // The slot's text region (x 20..100, y 40..55 in pixels) changed with the value.
  std::string slotBefore, slotAfter;
  for (int row = kHeight - 60; row < kHeight - 38; ++row) {
    slotBefore += before.substr(static_cast<std::size_t>(row * (kWidth + 1) + 18), 90);
    slotAfter += after.substr(static_cast<std::size_t>(row * (kWidth + 1) + 18), 90);
  }
  EXPECT_NE(slotBefore, slotAfter);
  EXPECT_GT(Ink(slotAfter, '2'), 20);
  EXPECT_GT(TextFrameDiagonal("ABC", 10), 10);
}

}  // namespace
}  // namespace kv
