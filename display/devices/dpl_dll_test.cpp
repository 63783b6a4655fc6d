#include "display/devices/dpl_dll.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using TDplLog = const char* (*)();

TEST(DplDllCase, AMandatoryOnlyDriverBindsAndItsOptionalEntriesStandIn) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TDplDLL device;
  ASSERT_TRUE(device.LoadDisplayListDriver("DPLTEST.DLL"));
  EXPECT_TRUE(device.EntryTable()->complete);
  EXPECT_FALSE(device.CanFillPolygon());
  EXPECT_TRUE(boxes.boxes.empty());
  auto log = reinterpret_cast<TDplLog>(device.EntryTable()->GetEntryPoint("DPLTEST_LOG", false));
  ASSERT_NE(log, nullptr);

  // The swap folder goes length-prefixed; SETLEV1 is missing, so nothing follows OPEN.
  device.Open("/var/swap/", 3, "VEZUR32", 7, -8);
  // Ids come back as the low 16 bits of what the driver wrote.
  std::int16_t list = 1000;
  device.CreateDisplayList(list);
  EXPECT_EQ(list, 7);
  std::int16_t viewport = -1;
  device.CreateViewport(viewport);
  EXPECT_EQ(viewport, 3);
  device.SetViewport(viewport, {-1, 2}, {3, 4}, {5, 6}, {7, 8}, list);
  device.SetPickBox({10, 20}, {30, 40});
  const std::int16_t points[4] = {1, -2, 3, -4};
  device.Polyline(2, points);
  // The optional entries the driver lacks do nothing, and the layer is left to the caller.
  device.DrawMarker(1, 2, 3);
  device.Polygon(1, nullptr, nullptr);
  device.StartLayer(65598);
  std::int32_t done = 1;
  device.HideLayer(65598, done);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(std::string(log()),
            "OPEN /var/swap/ 7 -8;CREATE_DL 1000;CREATE_WINVWP -1;SET_WINVWP 3 -1 2 3 4 5 6 7 8 7;"
            "SET_PICKBOX 10 20 30 40;POLYLINE 2 1 -4;");
}

TEST(DplDllCase, ADriverLackingAMandatoryEntryIsReportedOnceAndRefused) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  EXPECT_FALSE(LoadDisplayListDevice("dpltest_nopick"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Funkce \"PICK\" v \"dpltest_nopick.dll\" nebyla nalezena.");
  EXPECT_FALSE(DisplayListDriverLoaded());
  // TDPLDum has taken over: the layer is left to the caller.
  std::int32_t done = 1;
  DisplayListHideLayer(1, done);
  EXPECT_EQ(done, 0);
}

TEST(DplDllCase, WithoutDevice2TheDummyStaysSilently) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  EXPECT_FALSE(LoadDisplayListDevice(""));
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_TRUE(LoadDisplayListDevice("VUVEZU32"));
  EXPECT_NE(dynamic_cast<TDplDLL*>(&CurrentDisplayListDriver()), nullptr);
  ReleaseDisplayListDevice();
  EXPECT_EQ(dynamic_cast<TDplDLL*>(&CurrentDisplayListDriver()), nullptr);
}

// VEZUR32 open on a headless window of 10 x 8 pixels as the current graphics device, and VUVEZU32
// loaded and opened on it with one list whose viewport shows list coordinates 100..107 x 100..105
// on the pixels 1..8 x 1..6. The ids are the drawing's, which the graphics device selects with.
struct TVuvezuBench {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  THeadlessWindow window{10, 8};
  TGdtDevice graphics{window.Id()};
  std::int16_t& list = CurrentDisplayListId();
  std::int16_t& viewport = CurrentViewportId();

  explicit TVuvezuBench(std::int16_t kilobytes = 0) {
    EXPECT_TRUE(graphics.LoadGraphicsDriver("VEZUR32"));
    SetCurrentGraphicsDevice(&graphics);
    std::int16_t status = -1;
    DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(LoadDisplayListDevice("VUVEZU32"));
    list = 1000;
    DisplayListOpen("/tmp/", graphics.DeviceNumber(), "VEZUR32", kilobytes, 0);
    DisplayListCreate(list);
    DisplayListCreateViewport(viewport);
    DisplayListActivateViewport(viewport);
    DisplayListSelect(list);
    DisplayListSetViewport(viewport, {100, 100}, {107, 105}, {1, 1}, {8, 6}, list);
  }
  ~TVuvezuBench() {
    DisplayListClose();
    ReleaseDisplayListDevice();
    SetCurrentGraphicsDevice(nullptr);
  }

  // The page as rows of characters, top row first: "." colour 0, else the colour's digit.
  std::string Picture() {
    std::vector<std::uint8_t> bytes(80);
    EXPECT_TRUE(DeviceGetBits(0, 7, 9, 0, bytes));
    std::string out;
    for (int i = 0; i < 80; ++i) {
      out += bytes[static_cast<std::size_t>(i)] == 0 ? '.' : static_cast<char>('0' + bytes[static_cast<std::size_t>(i)]);
      if (i % 10 == 9) out += '\n';
    }
    return out;
  }
  void Wipe() { DeviceFillRect(0, 0, 9, 7, 0); }
  // One entity recorded as the pipeline records it, its primitives sent by draw.
  void Recorded(std::int32_t id, std::int32_t layer, std::int16_t colour, const std::function<void()>& draw) {
    DisplayListStartLayer(layer);
    DisplayListStart();
    DisplayListSetPickId(id);
    DisplayListSetColour(colour);
    draw();
    DisplayListSetPickId(-1);
    DisplayListStop();
    DisplayListStopLayer();
  }
  // A polyline of (x, y) pairs in list coordinates.
  void Entity(std::int32_t id, std::int32_t layer, std::int16_t colour, std::initializer_list<std::int16_t> xy) {
    const std::vector<std::int16_t> points(xy);
    Recorded(id, layer, colour,
             [&points] { DisplayListPolyline(static_cast<std::int16_t>(points.size() / 2), points.data()); });
  }
  std::vector<std::int32_t> Picks(TPoint16 a, TPoint16 b) {
    DisplayListStop();
    DisplayListSetPickBox(a, b);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 16; ++i) {
      std::int32_t id = 0;
      DisplayListPick(id);
      ids.push_back(id);
      if (id == -1) break;
    }
    return ids;
  }
  TDisplayListStatus Status() {
    TDisplayListStatus status{};
    DisplayListStatus(status);
    return status;
  }
};

TEST(Vuvezu32, ExportsEveryEntry) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TDPLDLLCase table("VUVEZU32");
  ASSERT_TRUE(table.Load());
  EXPECT_TRUE(table.complete);
  EXPECT_TRUE(table.canPolygon);
  int mandatory = 0;
  for (int i = 0; i < dpl::kEntryCount; ++i) {
    EXPECT_NE(table.GetEntryPoint(dpl::kEntryNames[i], false), nullptr) << dpl::kEntryNames[i];
    mandatory += dpl::IsMandatoryEntry(i) ? 1 : 0;
  }
  EXPECT_EQ(mandatory, 18);
}

TEST(Vuvezu32, DrawsAtOnceThroughTheViewportAndReplaysWhatItRecorded) {
  TVuvezuBench b;
  EXPECT_EQ(b.list, 1);
  EXPECT_EQ(b.viewport, 1);
  const TDisplayListStatus opened = b.Status();
  EXPECT_EQ(opened[1], 16 * 1024);  // DEVICE2EMS and DEVICE2HD 0: the driver's own size
  // Drawn but not recorded: outside START .. STOP.
  DisplayListSetColour(9);
  const std::int16_t unrecorded[4] = {100, 100, 107, 100};
  DisplayListPolyline(2, unrecorded);
  // Recorded: a line reaching beyond the window is cut at the viewport, and a dot marker.
  b.Entity(0x10002, 65598, 3, {95, 103, 120, 103});
  b.Recorded(0x20002, 65598, 5, [] { DisplayListMarker(102, 101, 4); });
  EXPECT_EQ(b.Picture(),
            "..........\n"
            "..........\n"
            "..........\n"
            ".33333333.\n"
            "..........\n"
            "...5......\n"
            ".99999999.\n"
            "..........\n");
  EXPECT_EQ(b.Status()[3], 2);
  b.Wipe();
  DisplayListReplay(b.viewport);
  EXPECT_EQ(b.Picture(),
            "..........\n"
            "..........\n"
            "..........\n"
            ".33333333.\n"
            "..........\n"
            "...5......\n"
            "..........\n"
            "..........\n");
  EXPECT_TRUE(b.boxes.boxes.empty());
}

// A replay draws the pixels the recording drew: polylines wholly inside the viewport, crossing each
// of its sides, touching its corners and wholly outside it.
TEST(Vuvezu32, AReplayDrawsThePixelsTheRecordingDrew) {
  TVuvezuBench b;
  const std::vector<std::vector<std::int16_t>> polylines = {
      {101, 101, 106, 104, 102, 104},            // inside
      {100, 100, 107, 105},                      // corner to corner
      {103, 102, 99, 102, 99, 103, 103, 103},    // out past the left side and back
      {104, 101, 110, 101},                      // past the right side
      {105, 103, 105, 109, 106, 109, 106, 104},  // above and back
      {102, 104, 102, 97},                       // below
      {90, 90, 95, 95, 99, 99},                  // wholly outside
      {107, 105, 107, 100, 100, 100, 100, 105, 107, 105}};  // along the edges
  // List units one to a pixel, and about two to a pixel (the rounding of every point counts).
  for (const TPoint16 corner : {TPoint16{107, 105}, TPoint16{111, 107}}) {
    SCOPED_TRACE(corner.x);
    b.Wipe();
    std::int16_t list = b.list;
    DisplayListClear(list);
    DisplayListSetViewport(b.viewport, {100, 100}, corner, {1, 1}, {8, 6}, b.list);
    std::int32_t id = 1;
    for (const std::vector<std::int16_t>& points : polylines) {
      b.Recorded(id, 1, static_cast<std::int16_t>(id % 7 + 1),
                 [&points] { DisplayListPolyline(static_cast<std::int16_t>(points.size() / 2), points.data()); });
      ++id;
    }
    const std::string recorded = b.Picture();
    b.Wipe();
    DisplayListReplay(b.viewport);
    EXPECT_EQ(b.Picture(), recorded);
    EXPECT_NE(recorded.find_first_not_of(".\n"), std::string::npos);
  }
}

// A recording tests its 16-bit points against the spans of list coordinates each axis maps inside
// the viewport, a replay maps and tests the kept points in floating point: the same pixels, through
// viewports of many list units to a pixel, of few, of more than one pixel to a unit and over the
// whole 16-bit range, for points inside, on and beyond the window and at the ends of the range. Each polyline
// is sent whole and segment by segment, so that it is also kept lengthened: a box that did not grow
// with its later segments would leave them out of a replay or of the picks at their points.
TEST(Vuvezu32, ARecordingFindsThePointsInsideByItsSpansAsAReplayDraws) {
  struct TWindow {
    TPoint16 low, high;
  };
  const TWindow windows[] = {{{100, 100}, {107, 105}},      {{100, 100}, {111, 107}}, {{-50, -40}, {50, 40}},
                             {{0, 0}, {3, 2}},               {{-32768, -32768}, {32767, 32767}},
                             {{32700, -32768}, {32767, -32700}}};
  for (const TWindow& w : windows) {
    for (const bool oneByOne : {false, true}) {
      SCOPED_TRACE(std::to_string(w.low.x) + "," + std::to_string(w.low.y) + " " + std::to_string(w.high.x) + "," +
                   std::to_string(w.high.y) + (oneByOne ? " one by one" : " whole"));
      TVuvezuBench b;
      b.Wipe();
      DisplayListSetViewport(b.viewport, w.low, w.high, {1, 1}, {8, 6}, b.list);
      const auto along = [](std::int64_t low, std::int64_t high) {
        const std::int64_t span = high - low;
        std::vector<std::int16_t> at;
        for (const std::int64_t v : {std::int64_t{-32768}, low - 5, low - 1, low, low + span / 3, low + span / 2,
                                     high, high + 1, high + 7, std::int64_t{32767}}) {
          at.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)));
        }
        return at;
      };
      const std::vector<std::int16_t> xs = along(w.low.x, w.high.x), ys = along(w.low.y, w.high.y);
      std::vector<std::vector<std::int16_t>> polylines;
      for (std::size_t i = 0; i < xs.size(); ++i) {
        std::vector<std::int16_t> points;
        for (std::size_t j = 0; j < ys.size(); ++j) {
          points.push_back(xs[(i + 3 * j) % xs.size()]);
          points.push_back(ys[(j + i) % ys.size()]);
        }
        polylines.push_back(points);
        polylines.push_back({xs[i], ys[(i + 2) % ys.size()]});  // one point
      }
      std::int32_t id = 1;
      for (const std::vector<std::int16_t>& points : polylines) {
        b.Recorded(id, 1, static_cast<std::int16_t>(id % 7 + 1), [&] {
          if (!oneByOne || points.size() == 2) {
            DisplayListPolyline(static_cast<std::int16_t>(points.size() / 2), points.data());
            return;
          }
          for (std::size_t k = 0; k + 3 < points.size(); k += 2) DisplayListPolyline(2, points.data() + k);
        });
        ++id;
      }
      const std::string recorded = b.Picture();
      EXPECT_NE(recorded.find_first_not_of(".\n"), std::string::npos);
      EXPECT_EQ(b.Status()[3], static_cast<std::int32_t>(polylines.size()));
      b.Wipe();
      DisplayListReplay(b.viewport);
      EXPECT_EQ(b.Picture(), recorded);
      // Each polyline's last point picks it (among others through the same point).
      for (std::size_t k = 0; k < polylines.size(); k += 2) {
        const std::vector<std::int16_t>& points = polylines[k];
        const TPoint16 end{points[points.size() - 2], points[points.size() - 1]};
        const std::vector<std::int32_t> ids = b.Picks(end, end);
        EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<std::int32_t>(k + 1)), ids.end()) << k;
      }
    }
  }
}

TEST(Vuvezu32, HidesAndShowsLayersItself) {
  TVuvezuBench b;
  const std::int32_t first = DisplayListLayerId({2, 64}), second = DisplayListLayerId({2, 96});
  b.Entity(0x10002, first, 3, {100, 101, 107, 101});
  b.Entity(0x20002, second, 4, {101, 103, 101, 105});
  std::int32_t done = 0;
  DisplayListSetColour(0);  // the background
  DisplayListHideLayer(first, done);
  EXPECT_EQ(done, 1);
  const std::string onlySecond =
      "..........\n"
      "..4.......\n"
      "..4.......\n"
      "..4.......\n"
      "..........\n"
      "..........\n"
      "..........\n"
      "..........\n";
  EXPECT_EQ(b.Picture(), onlySecond);
  b.Wipe();
  DisplayListReplay(b.viewport);
  EXPECT_EQ(b.Picture(), onlySecond);
  EXPECT_EQ(b.Picks({100, 100}, {107, 105}), (std::vector<std::int32_t>{0x20002, -1}));
  done = 0;
  DisplayListShowLayer(first, done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(b.Picture(),
            "..........\n"
            "..4.......\n"
            "..4.......\n"
            "..4.......\n"
            "..........\n"
            ".33333333.\n"
            "..........\n"
            "..........\n");
}

TEST(Vuvezu32, APickBoxGivesEachEntityUnderItOnce) {
  TVuvezuBench b;
  b.Entity(1, 1, 3, {100, 100, 107, 105, 100, 105});  // two segments through the box
  b.Entity(2, 1, 3, {100, 100, 101, 100});             // beside it
  b.Entity(3, 1, 3, {103, 100, 103, 105});
  b.Entity(4, 1, 3, {90, 90, 120, 120});               // crosses it without a point in it
  // A square with a square hole: the box inside the hole misses it, the box inside the rest hits it.
  const std::int32_t rings[2] = {4, 4};
  const std::int32_t square[16] = {95, 95, 115, 95, 115, 115, 95, 115, 105, 105, 105, 110, 110, 110, 110, 105};
  b.Recorded(5, 1, 3, [&] { DisplayListPolygon(2, rings, square); });
  EXPECT_EQ(b.Picks({102, 102}, {104, 104}), (std::vector<std::int32_t>{1, 3, 4, 5, -1}));
  EXPECT_EQ(b.Picks({106, 106}, {107, 107}), (std::vector<std::int32_t>{4, -1}));
  std::int32_t after = 0;
  DisplayListPick(after);
  EXPECT_EQ(after, -1);
  // An entity drawn again is kept as drawn last (and once); an erased one is gone.
  b.Entity(1, 1, 5, {100, 100, 101, 100});
  DisplayListDeletePickId(3);
  EXPECT_EQ(b.Picks({102, 102}, {104, 104}), (std::vector<std::int32_t>{4, 5, -1}));
  EXPECT_EQ(b.Picks({100, 100}, {101, 100}), (std::vector<std::int32_t>{2, 4, 5, 1, -1}));
}

// Pick ids of every kind, record addresses of a drawing's store and any other numbers, find what
// they recorded last through redrawing, erasing and clearing: one row each on its own, along the
// top of the box; each an entity drawn over the whole box and the picks giving all in recording
// order.
TEST(Vuvezu32, EveryKindOfPickIdFindsWhatItRecordedLastThroughRedrawsErasuresAndClears) {
  const auto address = [](std::int16_t block, std::int16_t offset) { return DisplayListPickId({block, offset}); };
  // Record addresses in one block, at the ends of the blocks and offsets, past them and between
  // slots, and numbers that are none.
  const std::int32_t a = address(3, 96), sameBlock = address(3, 128), lastSlot = address(3, 4064),
                     lastBlock = address(4095, 0), pastBlocks = address(4096, 0), slotBefore = address(5, 32),
                     betweenSlots = address(5, 33),
                     zero = 0, negative = static_cast<std::int32_t>(0x80000003u), pastOffsets = address(3, 4096);
  const std::vector<std::int32_t> ids = {a,    sameBlock, lastSlot,   lastBlock,    pastBlocks,
                                         zero, negative,  slotBefore, betweenSlots, pastOffsets};
  TVuvezuBench b;
  const auto all = [&b] { return b.Picks({100, 100}, {107, 105}); };
  const auto recordAll = [&](const std::vector<std::int32_t>& which) {
    for (const std::int32_t id : which) b.Entity(id, 1, 3, {100, 100, 107, 105});
  };
  recordAll(ids);
  std::vector<std::int32_t> expected = ids;
  expected.push_back(-1);
  EXPECT_EQ(all(), expected);
  // Drawn again (moved off the box) and erased, ids of both kinds.
  b.Entity(sameBlock, 1, 3, {90, 90, 91, 90});
  b.Entity(betweenSlots, 1, 3, {90, 90, 91, 90});
  DisplayListDeletePickId(lastBlock);
  DisplayListDeletePickId(negative);
  EXPECT_EQ(all(), (std::vector<std::int32_t>{a, lastSlot, pastBlocks, zero, slotBefore, pastOffsets, -1}));
  EXPECT_EQ(b.Picks({90, 90}, {91, 90}), (std::vector<std::int32_t>{sameBlock, betweenSlots, -1}));
  // Cleared, nothing is found; recorded again in another order, each once, what was erased
  // before included.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::int16_t list = b.list;
    DisplayListClear(list);
    EXPECT_EQ(all(), (std::vector<std::int32_t>{-1}));
    recordAll({negative, lastBlock, a, pastOffsets, lastSlot});
    recordAll({lastBlock, pastOffsets});  // recorded twice in the round: kept as the second
    DisplayListDeletePickId(sameBlock);   // not recorded in this round
    DisplayListDeletePickId(betweenSlots);
    EXPECT_EQ(all(), (std::vector<std::int32_t>{negative, a, lastSlot, lastBlock, pastOffsets, -1}));
    EXPECT_EQ(b.Status()[3], 5);
  }
}

TEST(Vuvezu32, TheBreakCallbackEndsAReplayAtItsSecondCall) {
  TVuvezuBench b;
  b.Entity(1, 1, 3, {100, 101, 107, 101});
  b.Entity(2, 1, 4, {100, 104, 107, 104});
  int calls = 0;
  CurrentDisplayListDriver().SetOnBrkprss([&calls](IDisplayListDevice& sender) {
    ++calls;
    sender.SetOnBreak(1);  // End was pressed
  });
  b.Wipe();
  DisplayListReplay(b.viewport);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(b.Picture(),
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            ".33333333.\n"
            "..........\n"
            "..........\n");
}

// A polyline is kept as its segments sent one by one are: with room to spare, when the room runs
// out part way along it, and when none is left.
TEST(Vuvezu32, KeepsAPolylineAsItsSegmentsOneByOne) {
  const std::vector<std::int16_t> zigzag = {100, 100, 102, 104, 104, 100, 106, 104, 107, 101, 101, 103, 103, 105};
  for (const std::int32_t before : {0, 12, 13, 14}) {  // one-point entities of one kilobyte first
    SCOPED_TRACE(before);
    const auto recorded = [&](bool whole) {
      TVuvezuBench b(1);
      for (std::int32_t id = 1; id <= before; ++id) b.Entity(id, 1, 2, {100, 105, 100, 105});
      b.Recorded(99, 1, 3, [&] {
        if (whole) {
          DisplayListPolyline(static_cast<std::int16_t>(zigzag.size() / 2), zigzag.data());
          return;
        }
        for (std::size_t i = 0; i + 3 < zigzag.size(); i += 2) DisplayListPolyline(2, zigzag.data() + i);
      });
      b.Wipe();
      DisplayListReplay(b.viewport);
      const TDisplayListStatus status = b.Status();
      return b.Picture() + std::to_string(status[0]) + " kB, incomplete " + std::to_string(status[2]) +
             ", primitives " + std::to_string(status[3]);
    };
    EXPECT_EQ(recorded(true), recorded(false));
  }
}

TEST(Vuvezu32, KeepsWithinItsSizeAndSaysWhenAListIsIncomplete) {
  TVuvezuBench b(1);  // one kilobyte
  EXPECT_EQ(b.Status()[1], 1);
  // The same entity drawn again and again takes no more room.
  for (int i = 0; i < 100; ++i) b.Entity(1, 1, 3, {100, 101, 107, 101});
  EXPECT_EQ(b.Status()[2], 0);
  EXPECT_EQ(b.Status()[3], 1);
  for (std::int32_t id = 2; id < 100; ++id) b.Entity(id, 1, 3, {100, 101, 107, 101});
  const TDisplayListStatus full = b.Status();
  EXPECT_EQ(full[2], 1);
  EXPECT_LE(full[0], 1);
  EXPECT_GT(full[3], 1);
  EXPECT_LT(full[3], 99);
  // Emptied, the list has all its room again.
  std::int16_t list = b.list;
  DisplayListClear(list);
  b.Entity(1, 1, 3, {100, 101, 107, 101});
  EXPECT_EQ(b.Status()[2], 0);
  EXPECT_EQ(b.Status()[3], 1);
}

// A list keeps what its primitives cost as it goes (new ones, lengthened ones, ids recorded again
// or dropped): cleared, it has all its room again, to the very primitive a fresh list fits.
TEST(Vuvezu32, AClearedListFitsWhatAFreshOneFits) {
  const auto fill = [](TVuvezuBench& b) {
    std::int32_t id = 100;
    while (b.Status()[2] == 0 && id < 400) b.Entity(id++, 1, 3, {100, 101, 107, 101});
    return std::to_string(b.Status()[3]) + " primitives, " + std::to_string(b.Status()[0]) + " kB";
  };
  TVuvezuBench fresh(2);
  const std::string fits = fill(fresh);
  TVuvezuBench b(2);
  const std::vector<std::int16_t> zigzag = {100, 100, 102, 104, 104, 100, 106, 104, 107, 101, 101, 103, 103, 105};
  for (std::int32_t id = 1; id <= 12; ++id) {
    b.Recorded(id, 1 + id % 2, 5, [&] {
      DisplayListPolyline(3, zigzag.data());
      DisplayListPolyline(5, zigzag.data() + 4);  // lengthens the first
      DisplayListPolyline(2, zigzag.data() + 8);  // lengthens it again
      DisplayListPolyline(2, zigzag.data());      // one of its own
    });
  }
  for (std::int32_t id = 1; id <= 12; id += 3) b.Entity(id, 1, 2, {100, 105, 103, 100});  // recorded again
  DisplayListDeletePickId(5);
  DisplayListDeletePickId(6);
  EXPECT_GT(b.Status()[0], 0);
  std::int16_t list = b.list;
  DisplayListClear(list);
  EXPECT_EQ(b.Status()[0], 0);
  EXPECT_EQ(b.Status()[3], 0);
  EXPECT_EQ(fill(b), fits);
}

// ---- Overviews ---------------------------------------------------------------------------------

// VEZUR32 on a window of 64 x 48 pixels and VUVEZU32 with one list whose viewport shows list
// coordinates 0..6399 x 0..4799 on the pixels 4..59 x 4..43: a hundred list units or more to a
// pixel, as the bird's-eye inset shows a drawing. The primitives recorded and what the test
// expects the list to hold, in recording order.
struct TOverviewBench {
  static constexpr int kWidth = 64, kHeight = 48;
  struct TShape {
    std::int32_t id = 0, layer = 0;
    std::int16_t colour = 0;
    int kind = 0;  // 0 a polyline, 1 a marker (points: x, y, marker kind)
    std::vector<std::int16_t> points;
  };

  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  THeadlessWindow window{kWidth, kHeight};
  TGdtDevice graphics{window.Id()};
  std::int16_t& list = CurrentDisplayListId();
  std::int16_t& viewport = CurrentViewportId();
  std::vector<TShape> kept;
  std::uint32_t seed = 12345;

  TOverviewBench() {
    EXPECT_TRUE(graphics.LoadGraphicsDriver("VEZUR32"));
    SetCurrentGraphicsDevice(&graphics);
    std::int16_t status = -1;
    DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
    EXPECT_TRUE(LoadDisplayListDevice("VUVEZU32"));
    list = 1000;
    DisplayListOpen("/tmp/", graphics.DeviceNumber(), "VEZUR32", 0, 0);
    DisplayListCreate(list);
    DisplayListCreateViewport(viewport);
    DisplayListActivateViewport(viewport);
    DisplayListSelect(list);
    DisplayListSetViewport(viewport, {0, 0}, {6399, 4799}, {4, 4}, {59, 43}, list);
  }
  ~TOverviewBench() {
    DisplayListClose();
    ReleaseDisplayListDevice();
    SetCurrentGraphicsDevice(nullptr);
  }
  int Random(int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  }
  // Lines of up to three pixels, arcs as runs of short chords, markers of every kind (some on the
  // viewport's edge), lines reaching outside the viewport and single points; colours 1 to 9 and
  // one out of the palette.
  TShape Make(std::int32_t id) {
    TShape s;
    s.id = id;
    s.layer = 1 + id % 2;
    s.colour = static_cast<std::int16_t>(id % 23 == 0 ? 300 : 1 + Random(9));
    const auto x = static_cast<std::int16_t>(Random(6400)), y = static_cast<std::int16_t>(Random(4800));
    switch (Random(6)) {
      case 0:
      case 1:
        s.points = {x, y, static_cast<std::int16_t>(x + Random(600) - 300), static_cast<std::int16_t>(y + Random(600) - 300)};
        break;
      case 2:
        for (int k = 0; k < 8; ++k) {
          const double a = k * 0.4;
          s.points.push_back(static_cast<std::int16_t>(x + 150 * std::cos(a)));
          s.points.push_back(static_cast<std::int16_t>(y + 150 * std::sin(a)));
        }
        break;
      case 3:
        s.kind = 1;
        s.points = {static_cast<std::int16_t>(Random(2) == 0 ? x : 6399 * Random(2)), y,
                    static_cast<std::int16_t>(Random(5))};
        break;
      case 4:
        s.points = {x, y, static_cast<std::int16_t>(Random(2) == 0 ? -900 : 7300), static_cast<std::int16_t>(y + 400)};
        break;
      default:
        s.points = {x, y};
        break;
    }
    return s;
  }
  static void Send(const TShape& s) {
    DisplayListSetColour(s.colour);
    if (s.kind == 1) {
      DisplayListMarker(s.points[0], s.points[1], s.points[2]);
    } else {
      DisplayListPolyline(static_cast<std::int16_t>(s.points.size() / 2), s.points.data());
    }
  }
  // Recorded anew: what the list kept under the id goes, the shape comes last.
  void Record(const TShape& s) {
    std::erase_if(kept, [&s](const TShape& k) { return k.id == s.id; });
    kept.push_back(s);
    DisplayListStartLayer(s.layer);
    DisplayListStart();
    DisplayListSetPickId(s.id);
    Send(s);
    DisplayListSetPickId(-1);
    DisplayListStop();
    DisplayListStopLayer();
  }
  void Drop(std::int32_t id) {
    std::erase_if(kept, [id](const TShape& k) { return k.id == id; });
    DisplayListDeletePickId(id);
  }
  std::vector<std::uint8_t> Picture() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth * kHeight));
    EXPECT_TRUE(DeviceGetBits(0, kHeight - 1, kWidth - 1, 0, bytes));
    return bytes;
  }
  void Wipe() { DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0); }
  std::vector<std::uint8_t> Replayed() {
    Wipe();
    DisplayListReplay(viewport);
    return Picture();
  }
  // What the shapes the list should hold draw one after another, of the shown layers.
  std::vector<std::uint8_t> Expected(std::int32_t hiddenLayer = 0) {
    Wipe();
    DisplayListStop();
    for (const TShape& s : kept) {
      if (s.layer != hiddenLayer) Send(s);
    }
    return Picture();
  }
  static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
  }
};

// The replay of an overview draws each pixel once, from the primitive drawn last over it: the
// picture is the one the primitives leave drawn one by one, through every change the list goes
// through after it was first replayed.
TEST(Vuvezu32, AnOverviewReplaysThePictureItsPrimitivesLeaveThroughEveryChange) {
  TOverviewBench b;
  for (std::int32_t id = 1; id <= 1500; ++id) b.Record(b.Make(id));
  const std::vector<std::uint8_t> drawn = b.Picture();  // as they were drawn while recorded
  const std::vector<std::uint8_t> first = b.Replayed();
  EXPECT_EQ(TOverviewBench::Differing(first, drawn), 0);
  EXPECT_GT(std::count(first.begin(), first.end(), 0), 0);  // not every pixel drawn
  EXPECT_GT(std::count(first.begin(), first.end(), 1), 0);  // colour 300 as 1

  const auto check = [&b](const char* step, std::int32_t hiddenLayer = 0) {
    SCOPED_TRACE(step);
    const std::vector<std::uint8_t> replayed = b.Replayed();
    EXPECT_EQ(TOverviewBench::Differing(replayed, b.Expected(hiddenLayer)), 0);
  };
  for (std::int32_t id = 1501; id <= 1520; ++id) b.Record(b.Make(id));
  check("recorded since");
  for (std::int32_t id = 3; id <= 1500; id += 97) b.Drop(id);
  check("dropped");
  for (std::int32_t id = 10; id <= 1500; id += 61) b.Record(b.Make(id));
  check("recorded again under their ids");
  b.Drop(1520);
  b.Record(b.Make(1521));
  check("the last dropped, another recorded");

  // One entity lengthened after a replay: its second run goes on from where the first ended.
  TOverviewBench::TShape run;
  run.id = 2000;
  run.layer = 1;
  run.colour = 7;
  run.points = {100, 100, 3000, 2000};
  TOverviewBench::TShape second = run;
  second.points = {3000, 2000, 6000, 200};
  b.kept.push_back(run);
  DisplayListStartLayer(run.layer);
  DisplayListStart();
  DisplayListSetPickId(run.id);
  TOverviewBench::Send(run);
  check("before lengthened");
  TDisplayListStatus before{};
  DisplayListStatus(before);
  DisplayListStart();
  TOverviewBench::Send(second);
  TDisplayListStatus after{};
  DisplayListStatus(after);
  EXPECT_EQ(after[3], before[3]);  // no primitive of its own
  b.kept.push_back(second);
  DisplayListSetPickId(-1);
  DisplayListStop();
  DisplayListStopLayer();
  check("lengthened");

  std::int32_t done = 0;
  DisplayListSetColour(0);
  DisplayListHideLayer(2, done);
  ASSERT_EQ(done, 1);
  check("a layer hidden", 2);
  DisplayListShowLayer(2, done);
  check("shown again");

  // Most dropped at once: the list sweeps them out and renumbers the rest.
  for (std::int32_t id = 1; id <= 1100; ++id) b.Drop(id);
  check("swept");

  // Another mapping: the window's left half on the same pixels.
  DisplayListSetViewport(b.viewport, {0, 0}, {3199, 4799}, {4, 4}, {59, 43}, b.list);
  check("another window");
}

// A polygon is the graphics driver's to fill: a list holding one is replayed as recorded.
TEST(Vuvezu32, AnOverviewHoldingAPolygonIsReplayedAsItWasRecorded) {
  TOverviewBench b;
  for (std::int32_t id = 1; id <= 600; ++id) b.Record(b.Make(id));
  DisplayListStartLayer(1);
  DisplayListStart();
  DisplayListSetPickId(5000);
  DisplayListSetColour(8);
  const std::int32_t sizes[1] = {4};
  const std::int32_t square[8] = {1000, 1000, 3000, 1000, 3000, 3000, 1000, 3000};
  DisplayListPolygon(1, sizes, square);
  DisplayListSetPickId(-1);
  DisplayListStop();
  DisplayListStopLayer();
  b.Record(b.Make(601));
  const std::vector<std::uint8_t> drawn = b.Picture();
  EXPECT_EQ(TOverviewBench::Differing(b.Replayed(), drawn), 0);
  EXPECT_GT(std::count(drawn.begin(), drawn.end(), 8), 20);
}

}  // namespace
}  // namespace kv
