// Styled segments drawn by VEZUR32 into a headless window, compared pixel for pixel: a window of
// 32 x 8 pixels showing the world (0, 0) .. (31, 7), one unit per pixel, on background 0.
#include "display/pipeline/styled_segments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/world_primitives.h"
#include "display/testing/display_harness.h"
#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/port_fake.h"
#include "foundation/testing/test_values.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 8;

struct StyledSegments : ::testing::Test {
  testing::TDisplayHarness h;
  TDisplayContext ctx;
  TMat4 identity{};
  explicit StyledSegments(bool displayList = false) : h(kWidth, kHeight, 2, displayList) {
    SetWorldWindow(0, 0, kWidth - 1, kHeight - 1);
    DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
    ctx.pixelSize = 1;
    ctx.widthStep = 1;
    ctx.viewMin = TVec3{0, 0, 0};
    ctx.viewMax = TVec3{kWidth - 1, kHeight - 1, 0};
    ctx.lineTypes = 1;
    ctx.widthCopies = 1;
    SetIdentity(identity);
  }
  // Rows from the top, "." for colour 0, else the colour's hex digit.
  static std::string Picture() {
    std::vector<std::uint8_t> bits(kWidth * kHeight);
    EXPECT_TRUE(DeviceGetBits(0, kHeight - 1, kWidth - 1, 0, bits));
    std::string out;
    for (int row = 0; row < kHeight; ++row) {
      for (int x = 0; x < kWidth; ++x) {
        const int c = bits[static_cast<std::size_t>(row * kWidth + x)];
        out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
      }
      out += '\n';
    }
    return out;
  }
  void Draw(float x1, float y1, float x2, float y2, std::int16_t lineType, float factor, std::int16_t width = 0,
            std::int16_t mode = kModeDraw) {
    TDrawAttributes a;
    a.color = 5;
    a.linetype = lineType;
    a.factor = factor;
    a.width = width;
    DrawStyledSegment(ctx, TVec3{x1, y1, 0}, TVec3{x2, y2, 0}, mode, a, identity);
  }
};

TEST_F(StyledSegments, TheFourKindsAndWidthCopies) {
  Draw(0, 7, 31, 7, 1, 8);
  Draw(0, 6, 31, 6, 2, 4);
  Draw(0, 5, 31, 5, 3, 8);
  Draw(0, 4, 31, 4, 4, 10);
  Draw(0, 1, 31, 1, 3, 8, 2);  // width 2: three copies one step apart
  EXPECT_EQ(Picture(),
            "55555555555555555555555555555555\n"
            "5...5...5...5...5...5...5...5...\n"
            "555555..555555..555555..555555..\n"
            "5555555.5.5555555.5.5555555.5.55\n"
            "................................\n"
            "555555..555555..555555..555555..\n"
            "555555..555555..555555..555555..\n"
            "555555..555555..555555..555555..\n");
}

TEST_F(StyledSegments, SolidWhenThePatternCannotBeShown) {
  Draw(0, 7, 31, 7, 3, 2);          // finer than three pixels
  Draw(0, 6, 31, 6, 9, 8);          // no such line type loaded
  Draw(0, 5, 31, 5, 3, testing::kNaN);
  Draw(0, 4, 31, 4, 3, -8);
  Draw(0, 3, 3, 3, 3, 8);           // shorter than one unit: one dash, cut at the end
  Draw(-40000, 1, 40000, 1, 1, 8);  // far beyond the device range
  EXPECT_EQ(Picture(),
            "55555555555555555555555555555555\n"
            "55555555555555555555555555555555\n"
            "55555555555555555555555555555555\n"
            "55555555555555555555555555555555\n"
            "5555............................\n"
            "................................\n"
            "55555555555555555555555555555555\n"
            "................................\n");
}

TEST_F(StyledSegments, ALongDashedLineDrawsWhatItsVisiblePartDraws) {
  Draw(-1e6f, 3, 1e6f, 3, 3, 8);
  const std::string far = Picture();
  DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
  Draw(-800, 3, 800, 3, 3, 8);  // cut where a repetition starts: the same phase
  EXPECT_EQ(Picture(), far);
  EXPECT_EQ(far.substr(4 * (kWidth + 1), kWidth), "555555..555555..555555..555555..");
}

TEST_F(StyledSegments, ExclusiveOrTwiceLeavesTheImageAndEraseLeavesTheBackground) {
  Draw(0, 3, 31, 5, 4, 10, 3);
  const std::string drawn = Picture();
  Draw(2, 0, 29, 7, 3, 8, 1, kModeExclusiveOr);
  EXPECT_NE(Picture(), drawn);
  Draw(2, 0, 29, 7, 3, 8, 1, kModeExclusiveOr);
  EXPECT_EQ(Picture(), drawn);

  ScreenColours()[0] = 15;
  DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 15);
  const std::string white = Picture();
  Draw(0, 3, 31, 3, 3, 8, 2);
  Draw(0, 3, 31, 3, 3, 8, 2, kModeErase);
  EXPECT_EQ(Picture(), white);
}

// A run gives the pixels of its segments drawn one by one, in every mode, whether its points lie
// inside the window, beyond it or are not numbers, and however long it is.
TEST_F(StyledSegments, ARunDrawsWhatItsSegmentsDraw) {
  std::vector<TVec3> zigzag;
  for (int k = 0; k < 150; ++k) {
    zigzag.push_back(TVec3{static_cast<float>(k % 37) - 3.5f, static_cast<float>((k * 5) % 13) - 2.25f, 0});
  }
  zigzag[40] = TVec3{testing::kNaN, 3, 0};
  zigzag[90] = TVec3{1e6f, -1e6f, 0};
  struct TCase {
    std::int16_t mode;
    std::int16_t colour;
    std::uint8_t xformDepth;  // not 0: the points go through the walk's matrix, one by one
  };
  const TCase cases[] = {{kModeDraw, 5, 0}, {kModeErase, 5, 0}, {kModeExclusiveOr, 6, 0},
                         {kModeDraw, 0, 0}, {kModeDraw, 7, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.colour * 10 + c.xformDepth);
    ctx.xformDepth = c.xformDepth;
    TDrawAttributes a;
    a.color = c.colour;
    const auto paint = [&](int how) {  // 0 nothing over the line, 1 the segments, 2 the run
      DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
      Draw(0, 2, 31, 6, 1, 8);  // something under the run for erasing and exclusive-or
      if (how == 2) {
        DrawClippedRun(ctx, zigzag.data(), static_cast<int>(zigzag.size()), c.mode, a, identity);
      } else if (how == 1) {
        for (std::size_t k = 0; k + 1 < zigzag.size(); ++k) {
          DrawClippedSegment(ctx, zigzag[k], zigzag[k + 1], c.mode, a, identity);
        }
      }
      return Picture();
    };
    const std::string apart = paint(1);
    EXPECT_NE(apart, paint(0));
    EXPECT_EQ(paint(2), apart);
  }
}

// The same drawn through VUVEZU32 while it records, its list space a hundred units a pixel: the
// run draws and keeps what its segments one by one draw and keep, and its replay shows the same.
struct RecordedStyledSegments : StyledSegments {
  RecordedStyledSegments() : StyledSegments(true) {
    DisplayListSetViewport(CurrentViewportId(), {0, 0}, {100 * (kWidth - 1), 100 * (kHeight - 1)}, {0, 0},
                           {kWidth - 1, kHeight - 1}, CurrentDisplayListId());
    SetDeviceWindow(0, 0, 100 * (kWidth - 1), 100 * (kHeight - 1));
  }
};

TEST_F(RecordedStyledSegments, ARunRecordsWhatItsSegmentsRecord) {
  ASSERT_EQ(Sys().displayListMode, 2);
  std::vector<TVec3> zigzag;
  for (int k = 0; k < 150; ++k) {
    zigzag.push_back(TVec3{static_cast<float>(k % 37) - 3.5f, static_cast<float>((k * 5) % 13) - 2.25f, 0});
  }
  zigzag[40] = TVec3{testing::kNaN, 3, 0};
  zigzag[90] = TVec3{1e6f, -1e6f, 0};
  for (const std::int16_t mode : {kModeDraw, kModeErase}) {
    SCOPED_TRACE(mode);
    TDrawAttributes a;
    a.color = 5;
    const auto record = [&](bool run) {
      std::int16_t list = CurrentDisplayListId();
      DisplayListClear(list);
      DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
      DisplayListStartLayer(1);
      DisplayListStart();
      DisplayListSetPickId(7);
      Draw(0, 2, 31, 6, 1, 8);
      if (run) {
        DrawClippedRun(ctx, zigzag.data(), static_cast<int>(zigzag.size()), mode, a, identity);
      } else {
        for (std::size_t k = 0; k + 1 < zigzag.size(); ++k) {
          DrawClippedSegment(ctx, zigzag[k], zigzag[k + 1], mode, a, identity);
        }
      }
      DisplayListSetPickId(-1);
      DisplayListStop();
      DisplayListStopLayer();
      const std::string drawn = Picture();
      DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0);
      DisplayListReplay(CurrentViewportId());
      TDisplayListStatus status{};
      DisplayListStatus(status);
      return drawn + Picture() + std::to_string(status[0]) + " kB, primitives " + std::to_string(status[3]);
    };
    const std::string apart = record(false);
    EXPECT_EQ(record(true), apart);
    if (mode == kModeDraw) EXPECT_NE(apart.find('5'), std::string::npos);  // erasing wipes the window
  }
}

TEST_F(StyledSegments, ExtensionNearPlaneAndTheGround) {
  ctx.overshoot = 1;
  TDrawAttributes a;
  a.color = 5;
  a.linetype = 1;
  a.ovrshut = 2;
  DrawStyledSegment(ctx, TVec3{5, 7, 0}, TVec3{10, 7, 0}, kModeDraw, a, identity);
  ctx.overshoot = 0;

  // Perspective: eye space is the world here; the part behind z = -1 is cut away.
  ctx.projKind = kProjectionPerspective;
  ctx.nearDist = 1;
  DrawStyledSegment(ctx, TVec3{0, 5, -5}, TVec3{31, 5, 5}, kModeDraw, a, identity);
  DrawStyledSegment(ctx, TVec3{0, 4, 0}, TVec3{31, 4, 5}, kModeDraw, a, identity);  // wholly behind
  ctx.projKind = kProjectionPlan;

  // Section bit 0: below z = 0 in colour 9.
  ctx.sectionFlags = kSectionBelowGround;
  DrawStyledSegment(ctx, TVec3{0, 2, -1}, TVec3{31, 2, 1}, kModeDraw, a, identity);
  EXPECT_EQ(Picture(),
            "...5555555555...................\n"  // 5..10 lengthened by 2 at both ends
            "................................\n"
            "5555555555555...................\n"  // up to z = -1 at x = 12.4
            "................................\n"
            "................................\n"
            "99999999999999995555555555555555\n"
            "................................\n"
            "................................\n");
}

class FileLineTypes final : public testing::TPortFake<TLineTypePort> {
 public:
  std::int16_t LoadedLineTypeCount() override { return 2; }
  // 5: a dash of half the unit, a gap of a quarter, a dot; 6 the same, fitted.
  bool GetFileLineType(std::int16_t number, TFileLineType& type) override {
    type = TFileLineType();
    type.count = 3;
    type.along[0] = 0.5f;
    type.along[1] = 100.25f;
    type.along[2] = 0;
    type.fit = number == 6 ? 1 : 0;
    return number == 5 || number == 6;
  }
};

TEST_F(StyledSegments, FileLineTypesPlainAndFitted) {
  FileLineTypes types;
  Draw(0, 7, 30, 7, 5, 8);  // three whole repetitions, then the rest solid
  Draw(0, 5, 30, 5, 6, 8);  // fitted: 4 repetitions of 7.5
  Draw(0, 3, 5, 3, 6, 8);   // fitted and short: one solid piece
  Draw(0, 1, 31, 1, 7, 8);  // beyond the loaded types: solid
  EXPECT_EQ(Picture(),
            "55555.5.55555.5.55555.5.5555555.\n"
            "................................\n"
            "55555.5.5555.5.55555.555555.5...\n"
            "................................\n"
            "555555..........................\n"
            "................................\n"
            "55555555555555555555555555555555\n"
            "................................\n");
}

TEST_F(StyledSegments, MarkersAndEchoes) {
  TDrawAttributes a;
  a.color = 6;
  DrawViewMarker(ctx, TVec3{4, 4, 0}, 1, kModeDraw, a, identity);
  DrawViewMarker(ctx, TVec3{13, 4, 0}, 2, kModeDraw, a, identity);
  DrawViewMarker(ctx, TVec3{22, 4, 0}, 3, kModeDraw, a, identity);
  DrawViewMarker(ctx, TVec3{30, 1, 0}, 4, kModeDraw, a, identity);
  DrawViewMarker(ctx, TVec3{40, 1, 0}, 4, kModeDraw, a, identity);  // outside the view
  ctx.deviceMarkers = 1;
  // Without a display list in use the device draws it.
  DrawViewMarker(ctx, TVec3{28, 6, 0}, 4, kModeDraw, a, identity);
  EXPECT_EQ(Picture(),
            "..........6.....6...............\n"
            "...........6...6......6.....6...\n"
            "...666......6.6......6.6........\n"
            "...6.6.......6......6...6.......\n"
            "...666......6.6......6.6........\n"
            "...........6...6......6.........\n"
            "..........6.....6.............6.\n"
            "................................\n");

  const std::string before = Picture();
  CurrentEntityStyle().color = 3;
  DrawEchoLine(TVec3{0, 0, 0}, TVec3{31, 7, 0}, kModeExclusiveOr);
  EXPECT_NE(Picture(), before);
  DrawEchoLine(TVec3{0, 0, 0}, TVec3{31, 7, 0}, kModeExclusiveOr);
  EXPECT_EQ(Picture(), before);
}

TEST_F(StyledSegments, ACommandOfTheEngineDrawsTheGoldenDashes) {
  ASSERT_TRUE(RegisterMode(
      500,
      [this](TModeAct act, void*, void*) -> std::int16_t {
        if (act == kModeEnter) Draw(0, 5, 31, 5, 3, 8);
        return kModeLeave;
      },
      8));
  h.Run(500);
  EXPECT_EQ(Picture(),
            "................................\n"
            "................................\n"
            "555555..555555..555555..555555..\n"
            "................................\n"
            "................................\n"
            "................................\n"
            "................................\n"
            "................................\n");
}

}  // namespace
}  // namespace kv
