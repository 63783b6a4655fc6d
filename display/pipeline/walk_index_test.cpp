// The screen's walk index: a zoom step onto a small part of the drawing reads only what can show,
// and whatever changes the drawing (a line added, moved or deleted) shows at once,
// with the same pixels as a walk of the whole drawing.
#include <gtest/gtest.h>

#include <functional>

#include "database/access/entity_access.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/testing/path_builder.h"
#include "display/generators/line_generators.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/walk_index.h"
#include "display/testing/counted_lines.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "display/testing/recording_display_list.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {
// Apart from the other tests of the folder, which share a compilation unit with these.
namespace walk_index {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr int kColumns = 40;
constexpr int kRows = 30;

using testing::GeneratedLines;

TEntityRecord Line(float x1, float y1, float x2, float y2, std::int16_t colour, std::int16_t width = 0) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.pt1 = {x1, y1, 0};
  r.pt2 = {x2, y2, 0};
  r.color = colour;
  r.width = width;
  return r;
}

struct WalkIndex : ::testing::Test {
  testing::TDisplayHarness h{kWidth, kHeight, 1, false};
  int lines = 0;

  // A grid of short lines, arcs and polylines with an arc edge over ten windows each way.
  WalkIndex() {
    testing::CountGeneratedLines();
    for (int i = 0; i < kColumns * kRows; ++i) {
      const float x = static_cast<float>(i % kColumns) * 24, y = static_cast<float>(i / kColumns) * 24;
      const auto colour = static_cast<std::int16_t>(1 + i % 14);
      TEntityRecord r = Line(x, y, x + 9, y + 5, colour, static_cast<std::int16_t>(i % 3));
      if (i % 3 == 1) {
        r.type = TEntityType::arc;
        r.Center = {x, y, 0};
        r.Radius = 6;
        r.Startang = 0.5f;
        r.Endang = 4;
      } else if (i % 3 == 2) {
        const testing::TPathChain path = testing::BuildPath({{x, y}, {x + 10, y, 0.4f}, {x + 10, y + 7}});
        r.type = TEntityType::polyline;
        r.firstVertex = path.head;
        r.lastVertex = path.tail;
        r.pclos = true;
      } else {
        ++lines;
      }
      TEntityStyle style;
      SaveEntityStyle(style, r);
      EXPECT_TRUE(AddEntity(r, style, h.layers[0]));
    }
  }

  static void View(float x, float y, float factor) {
    ZoomTable().SetOrigin(x, y);
    ZoomTable().SetCurrentFactor(factor);
    UpdateViewWindow();
  }

  static testing::TDeviceImage Repaint() {
    ClearActiveScreenArea();
    RepaintDrawing(1);
    return testing::DeviceImage(kWidth, kHeight);
  }

  // The picture of the close view as the index draws it, checked against a walk of everything.
  static testing::TDeviceImage CloseView() {
    View(300, 200, 1);
    const testing::TDeviceImage indexed = Repaint();
    DropWalkIndex();
    const testing::TDeviceImage walked = Repaint();
    EXPECT_EQ(indexed, walked);
    return indexed;
  }
};

TEST_F(WalkIndex, AZoomStepReadsOnlyWhatCanShowAndDrawsTheSamePixels) {
  View(0, 0, 0.1f);
  Repaint();
  View(300, 200, 1);
  GeneratedLines() = 0;
  const testing::TDeviceImage indexed = Repaint();
  const int read = GeneratedLines();
  DropWalkIndex();
  GeneratedLines() = 0;
  const testing::TDeviceImage walked = Repaint();
  EXPECT_EQ(indexed, walked);
  EXPECT_NE(walked, testing::TDeviceImage(walked.size(), walked.front()));
  // The index hands on the few lines near the window, the same the full walk lets through.
  EXPECT_EQ(read, GeneratedLines());
  EXPECT_GT(read, 0);
  EXPECT_LT(read, lines / 20);
}

// The display list keeps every entity under its pick id, those that draw nothing too: a recording
// through the index (kept by the recording before) hands the list what a walk of the chain hands
// it, in the same order, and the index a recording kept serves the screen's walk as well.
TEST_F(WalkIndex, ARecordingReadsEveryEntityInChainOrder) {
  testing::TRecordingDisplayList list;
  SetCurrentDisplayListDriver(&list);
  const auto record = [&list] {
    Sys().displayListMode = 2;
    list.calls.clear();
    GeneratedLines() = 0;
    Repaint();
    Sys().displayListMode = 0;
    return list.calls + " lines " + std::to_string(GeneratedLines());
  };
  for (const float factor : {1.0f, 0.1f}) {
    SCOPED_TRACE(factor);
    View(300, 200, factor);
    DropWalkIndex();
    const std::string walked = record();
    ASSERT_NE(FindLayerWalkIndex(h.layers[0], 0), nullptr);
    EXPECT_EQ(record(), walked);
    std::size_t starts = 0;
    for (std::size_t at = walked.find("start;"); at != std::string::npos; at = walked.find("start;", at + 1)) ++starts;
    EXPECT_EQ(starts, static_cast<std::size_t>(kColumns * kRows));
  }
  SetCurrentDisplayListDriver(nullptr);
  CloseView();
}

TEST_F(WalkIndex, AChangedDrawingShowsAtTheNextStep) {
  struct TEdit {
    const char* name;
    std::function<void(WalkIndex&)> apply;
  };
  const TEdit edits[] = {
      {"a line added",
       [](WalkIndex& t) {
         TEntityRecord r = Line(310, 210, 340, 230, 15, 2);
         EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), t.h.layers[0]));
       }},
      {"a line moved into the window",
       [](WalkIndex& t) {
         TLayerRecord layer;
         ASSERT_TRUE(ReadLayer(t.h.layers[0], layer));
         TEntityRecord r;
         ASSERT_TRUE(ReadEntity(r, layer.first));
         r.pt1 = {305, 205, 0};
         r.pt2 = {350, 215, 0};
         EXPECT_TRUE(UpdateEntity(r));
       }},
      {"a line in the window deleted",
       [](WalkIndex& t) {
         TLayerRecord layer;
         ASSERT_TRUE(ReadLayer(t.h.layers[0], layer));
         TEntityRecord r;
         for (TEntityAddress at = layer.first; ReadEntity(r, at); at = r.next) {
           if (r.type == TEntityType::line && r.pt1.x == 360 && r.pt1.y == 216) {
             EXPECT_TRUE(DeleteEntity(r));
             return;
           }
         }
         ADD_FAILURE() << "no line at (360, 216)";
       }},
  };
  for (const TEdit& edit : edits) {
    SCOPED_TRACE(edit.name);
    View(0, 0, 0.1f);
    Repaint();
    const testing::TDeviceImage before = CloseView();
    edit.apply(*this);
    // The index kept from before the edit would not show it.
    EXPECT_NE(CloseView(), before);
  }
}

// The entries' arrays share areas taken once: an array keeps what was put into it however it
// grew (past the small first area, past the half area that gets an area of its own), and once
// none is left the areas are filled again from their start instead of taking new ones.
TEST(WalkIndexAreas, ArraysKeepTheirEntriesAndTheAreasAreFilledAgain) {
  using TEntries = std::vector<TWalkIndexEntry, TWalkIndexAllocator<TWalkIndexEntry>>;
  const std::size_t inUse = WalkIndexBytesInUse();
  std::size_t areas = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<TEntries> arrays;
    // A small layer, one past the first area, one of an area of its own, and one more small one.
    for (const int count : {7, 9000, 120000, 5}) {
      TEntries& entries = arrays.emplace_back();
      for (int i = 0; i < count; ++i) {
        TWalkIndexEntry entry;
        entry.at = {static_cast<std::int16_t>(i / 128), static_cast<std::int16_t>(i % 128 * 32)};
        entry.lo = {static_cast<float>(i), static_cast<float>(count), 0};
        entries.push_back(entry);
      }
    }
    for (const TEntries& entries : arrays) {
      const auto count = static_cast<float>(entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].lo.x != static_cast<float>(i) || entries[i].lo.y != count ||
            entries[i].at.block != static_cast<std::int16_t>(i / 128)) {
          FAIL() << "entry " << i << " of " << entries.size();
        }
      }
    }
    EXPECT_GT(WalkIndexBytesInUse(), inUse);
    arrays.clear();
    EXPECT_EQ(WalkIndexBytesInUse(), inUse);
    if (round == 0) areas = WalkIndexAreaBytes();
    EXPECT_EQ(WalkIndexAreaBytes(), areas);
  }
}

// A whole view's walk keeps the layer's entries; dropped and walked again, the index takes the
// same areas and draws the same pixels.
TEST_F(WalkIndex, AWalkAfterADropTakesNoNewAreas) {
  View(0, 0, 0.1f);
  const testing::TDeviceImage first = Repaint();
  const TLayerWalkIndex* index = FindLayerWalkIndex(h.layers[0], 0);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->entries.size(), static_cast<std::size_t>(kColumns * kRows));
  const std::size_t areas = WalkIndexAreaBytes();
  for (int round = 0; round < 3; ++round) {
    DropWalkIndex();
    EXPECT_EQ(Repaint(), first);
    EXPECT_EQ(WalkIndexAreaBytes(), areas);
  }
}

}  // namespace walk_index
}  // namespace
}  // namespace kv
