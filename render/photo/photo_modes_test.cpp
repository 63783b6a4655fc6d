// The photo commands on the engine harness, over two synthetic photographs of a box taken from
// two known stations: orientation (stations, reference points and their markers, the
// rectification's report, removing and clearing), the image plane, the joint and single picks and
// their refusals, the 3D elements of every kind, the reference frame and the photo settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/fake_ports.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/photo/element_mode.h"
#include "render/photo/orientation_modes.h"
#include "render/photo/photo_menu.h"
#include "render/photo/photo_settings.h"
#include "render/photo/pick_modes.h"
#include "render/photo/point_list_modes.h"
#include "render/photo/rectification.h"

namespace kv {
namespace {
namespace photo_modes_test {

constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }
constexpr std::int16_t S(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }

// A pinhole camera with a long focal length (in drawing units on the picture), so that a pick
// rounded to a whole unit moves the measured point by a fraction of a unit.
struct TCamera {
  TVec3 station;
  double right[3], up[3], ahead[3];
  float offsetX;
  TCamera(TVec3 s, TVec3 target, float offset) : station(s), offsetX(offset) {
    double f[3] = {target.x - s.x, target.y - s.y, target.z - s.z};
    const double lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= lf;
    double r[3] = {f[1], -f[0], 0};
    const double lr = std::sqrt(r[0] * r[0] + r[1] * r[1]);
    for (double& v : r) v /= lr;
    const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    for (int i = 0; i < 3; ++i) right[i] = r[i], up[i] = u[i], ahead[i] = f[i];
  }
  // The picture point, rounded to the whole unit a pick gives.
  TVec3 Picture(const TVec3& p) const {
    const double d[3] = {p.x - station.x, p.y - station.y, p.z - station.z};
    const double x = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
    const double y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    const double z = d[0] * ahead[0] + d[1] * ahead[1] + d[2] * ahead[2];
    return MakeVec(std::round(offsetX + 10000 * x / z), std::round(10000 * y / z), 0);
  }
};

// The box: x 0..1000, y 0..600, z 0..800; its front face y = 0 holds the reference points.
const std::vector<TVec3> kCorners{MakeVec(0, 0, 0),     MakeVec(1000, 0, 0),  MakeVec(1000, 0, 800),
                                  MakeVec(0, 0, 800),   MakeVec(0, 600, 0),   MakeVec(1000, 600, 0),
                                  MakeVec(1000, 600, 800), MakeVec(0, 600, 800)};

double Distance(const TVec3& a, const TVec3& b) {
  return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
}

class PhotoModes : public ::testing::Test {
 protected:
  PhotoModes() {
    RegisterPointListModes();
    RegisterPhotoMenuModes();
    RegisterOrientationModes();
    RegisterPickModes();
    RegisterPhotoElementMode();
    AllocImageTables();
    ClearImageSlots(ImageSlots());
    UnregisterMode(504);
    RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                          [this](char&, TOpenFileRequest& b) {
                            b.status = chosen.empty() ? 2 : 0;
                            *b.fullName = TShortString(chosen);
                            return kModeLeave;
                          },
                          [](char&, TOpenFileRequest&) { return kModeLeave; }));
    TImageSlotTable& slots = ImageSlots();
    for (int n = 1; n <= 2; ++n) {
      Place(n);
    }
    slots.selectedMask = 2 | 4;
    ImageTables().first.entries = {{"S1", "", left.station.x, left.station.y, left.station.z},
                                   {"S2", "", right.station.x, right.station.y, right.station.z}};
    for (std::size_t i = 0; i < kCorners.size(); ++i)
      ImageTables().second.entries.push_back({"R" + std::to_string(i + 1), "", kCorners[i].x, kCorners[i].y, kCorners[i].z});
  }
  ~PhotoModes() override {
    ClearImageSlots(ImageSlots());
    AllocImageTables();
    SetPhotoPaneMask(0);
  }

  static void Place(int n) {
    TImageSlot& slot = *ImageSlots().Slot(n);
    slot.used = true;
    slot.fileName = "BOX" + std::to_string(n) + ".POF";
    slot.lowerLeft = MakeVec(-5000 + 12000.0f * float(n - 1), -5000, 0);
    slot.upperRight = MakeVec(5000 + 12000.0f * float(n - 1), 5000, 0);
  }
  void MakePhotoLayer() {
    TLayerRecord layer;
    ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
    std::fill(std::begin(layer.name), std::end(layer.name), ' ');
    const std::string name = PhotoLayerName();
    std::copy_n(name.begin(), name.size(), layer.name);
    ASSERT_TRUE(WriteLayer(layer));
    photoLayer = layer.addr;
  }
  // Both photographs oriented and rectified without the commands.
  void Orient() {
    TImageSlotTable& slots = ImageSlots();
    const TCamera* cameras[2] = {&left, &right};
    for (int n = 1; n <= 2; ++n) {
      SetSlotStation(slots, n, cameras[n - 1]->station);
      for (int i = 0; i < 4; ++i)
        AddSlotReferencePoint(slots, n, 0, 0, cameras[n - 1]->Picture(kCorners[std::size_t(i)]), kCorners[std::size_t(i)]);
    }
    ComputeRectificationScale(slots);
    ASSERT_EQ(ComputeSlotRectification(slots, 1), kRectificationDone);
    ASSERT_EQ(ComputeSlotRectification(slots, 2), kRectificationDone);
  }
  void PickOn(const TCamera& camera, const TVec3& p) {
    const TVec3 q = camera.Picture(p);
    h.Point(q.x, q.y);
  }
  // One box corner picked on both photographs.
  void PickCorner(int i) {
    PickOn(left, kCorners[std::size_t(i)]);
    PickOn(right, kCorners[std::size_t(i)]);
  }
  static std::vector<TEntityRecord> LayerEntities(TEntityAddress address) {
    std::vector<TEntityRecord> out;
    TLayerRecord layer;
    if (!ReadLayer(address, layer)) return out;
    for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  // "5:6 8:1": six points and one 3D line.
  std::string Summary() const {
    std::map<int, int> counts;
    for (const TEntityRecord& r : LayerEntities(photoLayer)) ++counts[static_cast<int>(r.type)];
    std::string out;
    for (const auto& [type, count] : counts) out += (out.empty() ? "" : " ") + std::to_string(type) + ":" + std::to_string(count);
    return out;
  }
  int MarkersInSet15() const {
    int count = 0;
    for (const TEntityRecord& r : LayerEntities(photoLayer))
      if (r.type == TEntityType::pt && IsInSelectionSet(kPhotoMarkerSet, r)) ++count;
    return count;
  }
  std::string LastInfo() const {
    const auto info = h.InfoTexts();
    return info.empty() ? std::string() : info.back();
  }

  testing::TEngineHarness h;
  testing::FakeEditDisplay display;
  TCamera left{MakeVec(-300, -3200, 1100), MakeVec(500, 300, 400), 0};
  TCamera right{MakeVec(1500, -2800, 900), MakeVec(500, 300, 400), 12000};
  TEntityAddress photoLayer{};
  std::string chosen;
};

TEST_F(PhotoModes, OrientationPlacesStationsAndReferencePointsWithOneMarkerEach) {
  MakePhotoLayer();
  std::uint16_t mask = ImageSlots().selectedMask;
  // F1: station 1 on photograph 1, station 2 on photograph 2, then back to the menu.
  h.Keys({F(1), F(1)});
  h.Point(0, 0);
  h.Key(F(2));
  h.Point(12000, 0);
  h.Key(kBackKey);
  h.Run(kOrientationMode, &mask);
  EXPECT_TRUE(ImageSlots().Slot(1)->stationSet);
  EXPECT_TRUE(ImageSlots().Slot(2)->stationSet);
  EXPECT_EQ(MarkersInSet15(), 2);
  // F2: four front corners, each on both photographs; one marker per world point.
  h.Key(F(2));
  for (int i = 0; i < 4; ++i) {
    h.Key(F(i + 1));
    PickCorner(i);
    h.Key(kBackKey);
  }
  // A fifth point on photograph 1 only; a point beside the photographs is refused.
  h.Key(F(5));
  PickOn(left, kCorners[4]);
  h.Point(6000, 0);
  h.Keys({kBackKey, kBackKey});
  h.Run();
  EXPECT_EQ(LastInfo(), "{2008}");
  EXPECT_EQ(ImageSlots().Slot(1)->referenceCount, 5);
  EXPECT_EQ(ImageSlots().Slot(2)->referenceCount, 4);
  EXPECT_EQ(MarkersInSet15(), 2 + 5);
  // F5: both rectified.
  h.Key(F(5));
  h.Run();
  EXPECT_EQ(LastInfo(), "{2014}1, 2");
  EXPECT_EQ(mask & (2 | 4), 2 | 4);
  // Removing a point on photograph 1: only the marker no other photograph uses goes.
  h.Keys({F(2), F(1), F(1)});
  h.Point(0, 0);
  h.Keys({kBackKey, kBackKey});
  h.Run();
  EXPECT_EQ(ImageSlots().Slot(1)->referenceCount, 4);
  EXPECT_EQ(MarkersInSet15(), 2 + 4);
  EXPECT_EQ(mask & 2, 0);
  // Photograph 2 short of a point: the rectification reports it and stops there.
  h.Keys({F(2), F(1), F(1)});
  h.Point(12000, 0);
  h.Keys({kBackKey, kBackKey, F(5)});
  h.Run();
  EXPECT_EQ(LastInfo(), "{2016}");
  EXPECT_EQ(mask, 2);
  // Photograph 2 cleared: its station and its points go.
  h.Key(F(6));
  h.Point(12000, 0);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(LastInfo(), "{2018}");
  EXPECT_FALSE(ImageSlots().Slot(2)->stationSet);
  EXPECT_EQ(ImageSlots().Slot(2)->referenceCount, 0);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(PhotoModes, TheImagePlaneComesFromAPolygonOnAPhotograph) {
  MakePhotoLayer();
  const auto polygon = [](float x0, float y0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polygon);
    r.npnts = 4;
    const TVec3 v[4] = {MakeVec(x0, y0, 100), MakeVec(x0 + 400, y0, 150), MakeVec(x0 + 400, y0 + 300, 200),
                        MakeVec(x0, y0 + 300, 150)};
    for (int k = 0; k < 4; ++k) r.poly[k] = v[k], r.isln[k] = true;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  };
  const auto line = [](float x0, float y0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = MakeVec(x0, y0, 0);
    r.pt2 = MakeVec(x0 + 400, y0, 0);
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  };
  // A measured figure: the polygon in the building (between the photographs) and its outline on
  // photograph 1, one group; the pick on the outline finds the polygon through the group.
  polygon(5500, 100);
  line(100, 100);
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  // A group of flat lines alone on photograph 1 has no polygon off the ground.
  line(-3000, -3000);
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  std::uint16_t mask = ImageSlots().selectedMask;
  h.Key(F(2));
  h.Point(-2900, -3000);
  h.Run(kImagePlaneMode, &mask);
  EXPECT_EQ(LastInfo(), "{2567}");
  EXPECT_FALSE(ImageSlots().Slot(1)->imagePlaneSet);
  h.Point(200, 100);
  h.Run();
  EXPECT_EQ(LastInfo(), "{2572}");
  EXPECT_TRUE(ImageSlots().Slot(1)->imagePlaneSet);
  h.Point(5500, 100);
  h.Run();
  EXPECT_EQ(LastInfo(), "{2522}");
  h.Keys({kBackKey, kBackKey});
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(PhotoModes, AJointPickMeetsTheRaysOfBothPhotographs) {
  Orient();
  Place(3);
  TPickResult result;
  // Shift+F10 after one pick reports the key.
  PickOn(left, kCorners[6]);
  h.Key(kBackKey);
  h.Run(kJointPickMode, &result);
  EXPECT_EQ(result.kind, kPickKey);
  EXPECT_EQ(result.key, kBackKey);
  // Two picks compute the back corner; the refusals come first.
  result = TPickResult{};
  h.Point(6000, 0);               // beside the photographs
  PickOn(left, kCorners[6]);
  PickOn(left, kCorners[6]);      // photograph 1 again
  h.Point(24000, 0);              // photograph 3, not selected
  PickOn(right, kCorners[6]);
  h.Run(kJointPickMode, &result);
  std::vector<std::string> refusals = h.InfoTexts();
  std::erase(refusals, "{1008}");
  EXPECT_EQ(refusals, (std::vector<std::string>{"{2008}", "{1971}", "{2411}"}));
  ASSERT_EQ(result.kind, kPickComputed);
  ASSERT_TRUE(result.valid);
  EXPECT_LT(Distance(result.world, kCorners[6]), 1.0);
  // A single pick needs an image plane.
  result = TPickResult{};
  PickOn(left, kCorners[0]);
  h.Key(kBackKey);
  h.Run(kSinglePickMode, &result);
  EXPECT_EQ(LastInfo(), "{2573}");
  EXPECT_EQ(result.kind, kPickKey);
}

TEST_F(PhotoModes, EveryElementKindGoesToThePhotoLayerAndOntoBothPhotographs) {
  Orient();
  SetPhotoPaneMask(1);
  const struct {
    const char* name;
    std::int16_t key;
    std::vector<int> corners;
    bool finish;     // Shift+F10 after the points
    const char* typed;
    const char* made;
  } cases[] = {
      {"a point and its two picture points", F(1), {6}, false, nullptr, "5:3"},
      {"two lines, restarting after each second point", F(2), {0, 1, 2, 3}, false, nullptr, "1:4 8:2"},
      {"a polyline of two points", F(3), {0, 1}, true, nullptr, "1:2 8:1"},
      {"a polyline of one point is dropped", F(3), {0}, true, nullptr, ""},
      {"a polygon of four points with its height picked", F(6), {0, 1, 5, 4, 3}, true, nullptr, "14:2 23:1"},
      {"a text on the plane of three points", F(7), {0, 1, 3}, false, "ABC", "7:3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const TEntityRecord& r : LayerEntities(photoLayer)) DeleteEntity(r);
    if (IsNilAddress(photoLayer)) MakePhotoLayer();
    TPhotoElementRequest request{0, ImageSlots().selectedMask};
    h.Key(c.key);
    const std::size_t last = c.corners.size() - (c.key == F(6) ? 1 : 0);
    for (std::size_t i = 0; i < last; ++i) PickCorner(c.corners[i]);
    if (c.finish) h.Key(kBackKey);
    if (c.key == F(6)) PickCorner(c.corners.back());
    if (c.typed) h.Text(c.typed);
    h.Keys({kBackKey, kBackKey});
    h.Run(kPhotoElementMode, &request);
    EXPECT_EQ(Summary(), c.made);
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  }
}

TEST_F(PhotoModes, ArcsAndCirclesThroughThreePoints) {
  Orient();
  MakePhotoLayer();
  for (const std::int16_t key : {F(4), F(5)}) {
    for (const TEntityRecord& r : LayerEntities(photoLayer)) DeleteEntity(r);
    TPhotoElementRequest request{0, ImageSlots().selectedMask};
    h.Key(key);
    for (int i : {0, 1, 2}) PickCorner(i);
    h.Keys({kBackKey, kBackKey});
    h.Run(kPhotoElementMode, &request);
    const auto made = LayerEntities(photoLayer);
    EXPECT_FALSE(made.empty());
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const TEntityRecord& r) { return r.type == TEntityType::arc3d; }));
  }
}

TEST_F(PhotoModes, TheFrameMakesThePhotoLayerAndRefusesAnEmptySide) {
  float typed[4] = {};
  TVec3 corners[4];
  PhotoFrameCorners(1, 10, 4, typed, corners);
  EXPECT_EQ(corners[0].x, -5);
  EXPECT_EQ(corners[0].y, -2);
  EXPECT_EQ(corners[2].x, 5);
  EXPECT_EQ(corners[2].y, 2);
  h.Key(F(1));
  h.Text("0");
  h.Text("10");
  h.Text("4");
  h.Run(kPhotoFrameMode);
  const auto info = h.InfoTexts();
  EXPECT_EQ(std::count(info.begin(), info.end(), "{121}"), 1);
  TEntityAddress layer;
  ASSERT_TRUE(FindPhotoLayer(layer));
  photoLayer = layer;
  EXPECT_EQ(Summary(), "8:4");
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const TEntityRecord& r : LayerEntities(layer)) {
    minX = std::min({minX, r.pt1.x, r.pt2.x});
    maxX = std::max({maxX, r.pt1.x, r.pt2.x});
    minY = std::min({minY, r.pt1.y, r.pt2.y});
    maxY = std::max({maxY, r.pt1.y, r.pt2.y});
  }
  EXPECT_FLOAT_EQ(minX, -maxX);
  EXPECT_FLOAT_EQ(minY, -maxY);
  EXPECT_FLOAT_EQ(maxX / maxY, 10.0f / 4.0f);
  // A second frame takes the first's place.
  h.Keys({F(1)});
  h.Text("10");
  h.Text("4");
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(Summary(), "8:4");
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(PhotoModes, SettingsTogglesAndAFailedRead) {
  SetPhotoPaneMask(5);
  h.Keys({S(2), S(2), S(7)});
  h.Run(kPhotoSettingsMode);
  EXPECT_EQ(PhotoPaneMask(), 5);
  EXPECT_EQ(PhotoRounding(), 1);
  chosen = "/nonexistent/kavrel/NOTHERE.OBN";
  const auto colours = ImageTables().settings.colours;
  h.Keys({F(6), kBackKey});
  h.Run();
  EXPECT_EQ(LastInfo(), "{2344}");
  EXPECT_EQ(ImageTables().settings.colours, colours);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  SetPhotoRounding(0);
}

// Kind 7's keys while its points are picked: F5 then F4 leaves value 2 clear, F8 sets value 8;
// the switches stay with the drawing after the command.
TEST_F(PhotoModes, TheTextKeysSwitchTheTextSwitches) {
  Orient();
  SetPhotoElementSwitches(TPhotoElementSwitches{});
  TPhotoElementRequest request{0, ImageSlots().selectedMask};
  h.Keys({F(7), F(5), F(4), F(8), F(1), kBackKey, kBackKey});
  h.Run(kPhotoElementMode, &request);
  EXPECT_EQ(PhotoElementSwitches().textSwitches, 1 | 8);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  SetPhotoElementSwitches(TPhotoElementSwitches{});
}

// A text on the plane of three points: on each photograph it starts at the first point's picture
// and runs along the picture of the plane's first direction.
TEST_F(PhotoModes, TheTextOnAPlaneIsSeenOnEachPhotograph) {
  Orient();
  MakePhotoLayer();
  DrawingSettings().SetReal(settings_at::kTextHeight, 100);
  TPhotoElementRequest request{0, ImageSlots().selectedMask};
  h.Key(F(7));
  for (int i : {0, 1, 3}) PickCorner(i);
  h.Text("ABC");
  h.Keys({kBackKey, kBackKey});
  h.Run(kPhotoElementMode, &request);
  std::vector<TEntityRecord> texts;
  for (const TEntityRecord& r : LayerEntities(photoLayer))
    if (r.type == TEntityType::chars) texts.push_back(r);
  ASSERT_EQ(texts.size(), 3u);
  const TCamera* cameras[2] = {&left, &right};
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const TVec3 start = cameras[c]->Picture(kCorners[0]), along = cameras[c]->Picture(kCorners[1]);
    const TEntityRecord& t = texts[std::size_t(c + 1)];
    EXPECT_NEAR(t.start.x, start.x, 1.5);
    EXPECT_NEAR(t.start.y, start.y, 1.5);
    EXPECT_NEAR(t.ang, std::atan2(along.y - start.y, along.x - start.x), 0.01);
    // The text's upright is the face's upright edge, 800 units high in the building.
    const TVec3 top = cameras[c]->Picture(kCorners[3]);
    EXPECT_NEAR(t.txtsiz, 100 * std::hypot(top.x - start.x, top.y - start.y) / 800, 0.02 * t.txtsiz);
  }
  DrawingSettings().SetReal(settings_at::kTextHeight, 0);
}

// The photo settings belong to the drawing: they are its settings blob, so a drawing read back
// brings them along; a damaged blob's values out of range read as the defaults.
TEST_F(PhotoModes, ThePhotoSettingsAreKeptInTheDrawing) {
  SetPhotoRounding(2);
  SetPhotoUnitsInFiles(true);
  SetPhotoBandMode(3);
  SetPhotoClosingSwitch(true);
  SetFaceEdgeMode(4);
  SetPhotoPaneMask(6);
  TPhotoElementSwitches w;
  w.polylineShape = 4;
  w.arcForm = 2;
  w.polygonForm = 1;
  w.slab = true;
  w.slabHeight = 250.5f;
  w.textSwitches = 9;
  SetPhotoElementSwitches(w);
  std::array<std::uint8_t, 17> stored{};
  ASSERT_TRUE(ReadIdBlobVersion(kPhotoSettingsBlob, kPhotoSettingsVersion, stored));
  EXPECT_EQ(stored[0], 2);
  EXPECT_EQ(stored[5], 6);
  EXPECT_EQ(PhotoRounding(), 2);
  EXPECT_TRUE(PhotoUnitsInFiles());
  EXPECT_EQ(PhotoBandMode(), 3);
  EXPECT_TRUE(PhotoClosingSwitch());
  EXPECT_EQ(FaceEdgeMode(), 4);
  EXPECT_EQ(PhotoPaneMask(), 6);
  const TPhotoElementSwitches back = PhotoElementSwitches();
  EXPECT_EQ(back.polylineShape, 4);
  EXPECT_EQ(back.arcForm, 2);
  EXPECT_EQ(back.polygonForm, 1);
  EXPECT_TRUE(back.slab);
  EXPECT_FLOAT_EQ(back.slabHeight, 250.5f);
  EXPECT_EQ(back.textSwitches, 9);
  // A damaged blob: rounding 7, polyline shape 9, a slab height that is no number.
  stored[0] = 7;
  stored[8] = 9;
  const float notANumber = std::nanf("");
  std::memcpy(&stored[12], &notANumber, 4);
  ASSERT_TRUE(WriteIdBlob(kPhotoSettingsBlob, kPhotoSettingsVersion, stored));
  EXPECT_EQ(PhotoRounding(), 0);
  EXPECT_EQ(PhotoElementSwitches().polylineShape, 0);
  EXPECT_EQ(PhotoElementSwitches().slabHeight, 0);
  EXPECT_EQ(PhotoElementSwitches().arcForm, 2);
  SetPhotoElementSwitches(TPhotoElementSwitches{});
  SetPhotoRounding(0);
  SetPhotoUnitsInFiles(false);
  SetPhotoBandMode(0);
  SetPhotoClosingSwitch(false);
  SetFaceEdgeMode(0);
}

}  // namespace photo_modes_test
}  // namespace
}  // namespace kv
