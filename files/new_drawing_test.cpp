#include "files/new_drawing.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/testing/store_fixture.h"
#include "files/list_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"

namespace kv {
namespace {

using testing::TStoreFixture;

// The shipped lists, as data/ has them, and what they hold.
struct TShippedList {
  int message;
  const char* file;
};
constexpr TShippedList kShippedLists[] = {
    {kScaleListReadName, "MERITKA.MER"},
    {kAngleListReadName, "UHLY.UHL"},
    {kLengthListReadName, "DELKY.DEL"},
    {kRealStepListReadName, "KROKY.KRO"},
};
constexpr int kShippedScales = 12;
constexpr int kShippedAngles = 7;
constexpr int kShippedLengths = 9;
constexpr int kShippedSteps = 11;

// A new drawing's store with the language folder and the user's folder in the test's folder; the
// message texts are "{n}", so the list of message n is the file "{n}".
class NewDrawingTest : public ::testing::Test {
 protected:
  NewDrawingTest() {
    std::filesystem::create_directories(Path("language"));
    std::filesystem::create_directories(Path("user"));
    SetConfiguredPath(kPathSlotLanguage, Path("language"));
    SetConfiguredPath(kPathSlotUserLists, Path("user"));
  }
  std::string Path(const std::string& name) const { return store_.Folder().Path(name); }
  static std::string ListName(int message) { return "{" + std::to_string(message) + "}"; }
  void ShipLists(const std::string& folder) {
    for (const TShippedList& list : kShippedLists) {
      std::filesystem::copy_file(testing::SourceDir() + "/data/" + list.file,
                                 Path(folder + "/" + ListName(list.message)),
                                 std::filesystem::copy_options::overwrite_existing);
    }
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

// The lists come from the user's folder when it has them, else from the language folder (the
// further list only from there); a missing list names itself by its code, and only the language
// folder's failure is reported.
TEST_F(NewDrawingTest, ReadsTheListsFromEitherFolder) {
  struct TCase {
    const char* what;
    std::vector<int> missing;  // lists removed from the language folder
    std::vector<int> inUser;   // lists put into the user's folder (three scales, one value)
    int code;
    int scales;
    int angles;
  };
  const TCase cases[] = {
      {"the user's folder empty", {}, {}, kNewDrawingOk, kShippedScales, kShippedAngles},
      {"the user's lists win", {}, {kScaleListReadName, kAngleListReadName}, kNewDrawingOk, 3, 1},
      {"only the user has the scales", {kScaleListReadName}, {kScaleListReadName}, kNewDrawingOk, 3, kShippedAngles},
      {"no scale list", {kScaleListReadName}, {}, kNewDrawingNoScaleList, -1, -1},
      {"no angle list", {kAngleListReadName}, {}, kNewDrawingNoAngleList, -1, -1},
      {"no length list", {kLengthListReadName}, {}, kNewDrawingNoLengthList, -1, -1},
      {"no further list", {kRealStepListReadName}, {}, kNewDrawingNoValueList, -1, -1},
      {"the further list is not looked for in the user's folder", {kRealStepListReadName}, {kRealStepListReadName},
       kNewDrawingNoValueList, -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path("user"));
    std::filesystem::create_directories(Path("user"));
    ShipLists("language");
    for (int message : c.missing) std::filesystem::remove(Path("language/" + ListName(message)));
    for (int message : c.inUser) {
      const bool scales = message == kScaleListReadName;
      store_.Folder().Write("user/" + ListName(message),
                            scales ? "0\r\n384\r\nA\r\n192\r\nB\r\n96\r\nC\r\n-1\r\n" : "0\r\n0.5\r\n-1\r\n");
    }
    status_.calls.clear();
    const int code = InitNewDrawing();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(FileErrors(), c.code == kNewDrawingOk ? 0 : 1);
    if (c.code != kNewDrawingOk) continue;
    EXPECT_EQ(DrawingSettings().Short(settings_at::kZoomEntries), c.scales);
    EXPECT_EQ(Sys().angleSteps.count, c.angles);
    EXPECT_EQ(Sys().lengthSteps.count, kShippedLengths);
    EXPECT_EQ(Sys().realSteps.count, kShippedSteps);
  }
}

// A new drawing from the shipped lists: every list whole, the zoom table taken from the scales,
// the view of each kind and the scratch layer made, the first layer named, current and in the
// list, and the store sound.
TEST_F(NewDrawingTest, MakesASoundDrawingFromTheShippedLists) {
  ShipLists("language");
  ASSERT_EQ(InitNewDrawing(), kNewDrawingOk);
  ASSERT_TRUE(InitNewDrawingHeader());

  EXPECT_EQ(DrawingSettings().Short(settings_at::kZoomEntries), kShippedScales);
  EXPECT_FLOAT_EQ(ZoomTable().InverseScale(1), 1.0f);
  EXPECT_FLOAT_EQ(ZoomTable().InverseScale(kShippedScales), 1000.0f);
  EXPECT_EQ(ZoomTable().InverseScale(kShippedScales + 1), 1.0f);
  EXPECT_EQ(Sys().angleSteps.count, kShippedAngles);
  EXPECT_NEAR(Sys().angleSteps.steps[kShippedAngles - 1], 1.5707963f, 1e-6f);

  std::vector<TEntityAddress> views;
  for (int kind = 0; kind <= 3; ++kind) {
    const TEntityAddress view = ViewSlotAddress(kind);
    ASSERT_FALSE(IsNilAddress(view)) << kind;
    for (const TEntityAddress& other : views) EXPECT_FALSE(SameAddress(view, other));
    views.push_back(view);
  }
  EXPECT_EQ(ViewState().ViewKind(), 0);

  EXPECT_EQ(DrawingState().layerCount, 1);
  EXPECT_FALSE(IsNilAddress(DrawingState().scratchLayer));
  EXPECT_FALSE(SameAddress(DrawingState().scratchLayer, DrawingState().firstLayer));
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), DrawingState().firstLayer));
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingState().firstLayer, layer));
  EXPECT_EQ(std::string(layer.name, kLayerNameSize), "{102}1  ");
  EXPECT_EQ(layer.snapdivs.x, 6144.0f);
  EXPECT_TRUE(layer.Visible);
  EXPECT_EQ(std::string(Sys().colourNames[0], 8), "{602}   ");
  EXPECT_EQ(std::string(Sys().colourNames[14], 8), "{616}   ");

  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(FileErrors(), 0);
}

}  // namespace
}  // namespace kv
