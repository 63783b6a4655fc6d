// Modes 1085 and 1086 on the engine harness: the pages of ten entries on the function keys, adding
// (and the full list that says so), deleting, a pick call that returns at once, and the point list
// file saved and loaded again with its unit line.
#include "render/photo/point_list_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_settings.h"
#include "render/photo/photo_settings.h"

namespace kv {
namespace {
namespace point_list_modes_test {

constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }
constexpr std::int16_t S(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }

class PointListModes : public ::testing::Test {
 protected:
  PointListModes() {
    RegisterPointListModes();
    AllocImageTables();
    UnregisterMode(504);
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            b.status = chosen.empty() ? 2 : 0;
                            b.key = chosen.empty() ? kBackKey : 0;
                            *b.fullName = TShortString(chosen);
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
  }
  ~PointListModes() override { AllocImageTables(); }
  static void Fill(TPointList& list, int count) {
    list.entries.clear();
    for (int i = 1; i <= count; ++i)
      list.entries.push_back({"P" + std::to_string(i), "bod " + std::to_string(i), float(i), float(2 * i), 0});
  }
  // The labels of F1..F10 and whether Shift+F2 and Shift+F3 are labelled.
  static std::string Labels() {
    std::string out;
    for (int n = 1; n <= 10; ++n) {
      const TBtnState* key = GetKey(n);
      if (key && key->set) out += std::string(key->label.View()).substr(0, key->label.View().find(' ')) + " ";
    }
    out += GetKey(12)->set ? "<" : "";
    out += GetKey(13)->set ? ">" : "";
    return out;
  }

  testing::TEngineHarness h;
  testing::TTempFolder folder{"kv_point_lists"};
  std::string chosen;
};

TEST_F(PointListModes, TwentyThreeEntriesArePagedByTen) {
  Fill(ImageTables().second, 23);
  h.Run(kWorldPointListMode);
  EXPECT_EQ(Labels(), "P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 >");
  h.Key(S(3));
  h.Run();
  EXPECT_EQ(Labels(), "P11 P12 P13 P14 P15 P16 P17 P18 P19 P20 <>");
  h.Key(S(3));
  h.Run();
  EXPECT_EQ(Labels(), "P21 P22 P23 <");
  // Shift+F3 is not labelled now and does nothing; F5 has no entry.
  h.Keys({S(3), F(5)});
  h.Run();
  EXPECT_EQ(Labels(), "P21 P22 P23 <");
  h.Keys({S(2), S(2)});
  h.Run();
  EXPECT_EQ(Labels(), "P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 >");
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(PointListModes, DeletingTheEntryOnF2MovesTheThirdOntoF2) {
  Fill(ImageTables().first, 3);
  h.Keys({S(6), F(2)});
  h.Run(kStationListMode);
  EXPECT_EQ(Labels(), "P1 P3 ");
  ASSERT_EQ(ImageTables().first.entries.size(), 2u);
  EXPECT_EQ(ImageTables().first.entries[1].name, "P3");
  // Deleting goes on until Shift+F10, which returns to the menu.
  h.Keys({F(1), kBackKey});
  h.Run();
  EXPECT_EQ(ImageTables().first.entries.size(), 1u);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kStationListMode, 3}));
}

TEST_F(PointListModes, APickCallReturnsAtOnceWithTheEntrysPoint) {
  Fill(ImageTables().second, 12);
  TPointListRequest request;
  request.pick = 1;
  h.Keys({S(3), F(2)});
  h.Run(kWorldPointListMode, &request);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(request.resultKind, kPointListPicked);
  EXPECT_EQ(request.point[0], 12);
  EXPECT_EQ(request.point[1], 24);
  ASSERT_FALSE(h.InfoTexts().empty());
  EXPECT_EQ(h.InfoTexts().back(), "P12{2290}bod 12");
  TPointListRequest left;
  left.pick = 1;
  h.Key(kBackKey);
  h.Run(kStationListMode, &left);
  EXPECT_EQ(left.resultKind, kPointListLeft);
}

TEST_F(PointListModes, NewEntriesAreAddedAndAFullListSaysSo) {
  h.Key(S(5));
  h.Text("ROH");
  h.Text("roh domu");
  for (const char* v : {"100", "200", "300"}) h.Text(v);
  h.Run(kStationListMode);
  ASSERT_EQ(ImageTables().first.entries.size(), 1u);
  EXPECT_EQ(ImageTables().first.entries[0].name, "ROH");
  EXPECT_EQ(ImageTables().first.entries[0].description, "roh domu");
  // Typed in the drawing's length unit.
  EXPECT_GT(ImageTables().first.entries[0].x, 0);
  EXPECT_FLOAT_EQ(ImageTables().first.entries[0].z, 3 * ImageTables().first.entries[0].x);
  EXPECT_EQ(Labels(), "ROH ");
  // Leaving an input with a key drops the entry.
  h.Key(S(5));
  h.Text("X");
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(ImageTables().first.entries.size(), 1u);
  // List 1 holds 20 entries: the 21st is refused with a message and the list stays as it was.
  Fill(ImageTables().first, 20);
  h.ClearShown();
  h.Key(S(5));
  h.Text("NEW");
  h.Text("");
  for (const char* v : {"1", "2", "3"}) h.Text(v);
  h.Run();
  EXPECT_EQ(ImageTables().first.entries.size(), 20u);
  EXPECT_EQ(ImageTables().first.entries.back().name, "P20");
  ASSERT_FALSE(h.InfoTexts().empty());
  EXPECT_EQ(h.InfoTexts().back(), "{2293}");
}

TEST_F(PointListModes, AListIsSavedWithItsUnitLineAndLoadedAgain) {
  Fill(ImageTables().second, 3);
  ImageTables().second.entries[2].x = 1259.84251969f;
  DrawingSettings().SetLengthUnitSystem(9);
  SetPhotoUnitsInFiles(true);
  chosen = folder.Path("points.bod");
  h.Key(S(9));
  h.Run(kWorldPointListMode);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(chosen, bytes));
  EXPECT_EQ(bytes.substr(0, 2), "\x15 ");
  EXPECT_NE(bytes.find("\r\n1\r\n"), std::string::npos);
  ImageTables().second.entries.clear();
  h.Key(S(8));
  h.Run();
  ASSERT_EQ(ImageTables().second.entries.size(), 3u);
  EXPECT_NEAR(ImageTables().second.entries[2].x, 1259.84251969f, 1e-2);
  EXPECT_EQ(ImageTables().second.entries[1].description, "bod 2");
  EXPECT_EQ(Labels(), "P1 P2 P3 ");
  SetPhotoUnitsInFiles(false);
}

}  // namespace point_list_modes_test
}  // namespace
}  // namespace kv
