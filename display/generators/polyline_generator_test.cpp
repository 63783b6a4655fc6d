// The polyline generator on stored polylines: outlines vertex by vertex, arc segments either way
// round, sub-contours with their highlight and texts, rooms refreshing their computed texts, and
// chains that end however they are linked.
#include "display/generators/polyline_generator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "display/generators/arc_generators.h"
#include "display/generators/emitters.h"
#include "display/generators/testing/generator_record.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/annotation.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::TPathPoint;

constexpr std::int16_t kTextMark = 9;  // how the stand-in text generator shows a text

std::vector<std::string>& RoomEvents() {
  static std::vector<std::string> events;
  return events;
}

// A text as a marker at its start, and as an event.
void MarkRoomText(TDisplayContext& ctx, const TEntityRecord& text, std::int16_t mode, TMarkerCallback marker,
                  TSegmentCallback, const TMat4& matrix) {
  RoomEvents().push_back("text " + std::string(text.txt.View()));
  TDrawAttributes a;
  if (marker) marker(ctx, text.start, kTextMark, mode, a, matrix);
}

class RoomTexts final : public testing::TPortFake<TComputedTextsPort> {
 public:
  void UpdateComputedTexts(TEntityRecord& entity, float length, float area) override {
    RoomEvents().push_back("refresh " + std::to_string(entity.Typ) + " " + std::to_string(static_cast<int>(length)) +
                           " " + std::to_string(static_cast<int>(area)));
  }
};

class StopAtFirstPoll final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return kBreakStop; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
};

struct PolylineGenerator : ::testing::Test {
  testing::TDrawingFixture d{1};
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);

  PolylineGenerator() {
    RoomEvents().clear();
    RegisterDrawGenerator(TEntityType::chars, MarkRoomText);
    RegisterDrawGenerator(TEntityType::polyline, VectorisePolyline);
  }

  TEntityRecord Polyline(const std::vector<TPathPoint>& points, bool closed, std::int16_t typ = 0) {
    const testing::TPathChain path = testing::BuildPath(points);
    TEntityRecord owner;
    owner.type = TEntityType::polyline;
    owner.firstVertex = path.head;
    owner.lastVertex = path.tail;
    owner.pclos = closed;
    owner.Typ = typ;
    owner.linetype = 1;
    owner.factor = 384;
    EXPECT_TRUE(AddEntity(owner, CurrentEntityStyle(), d.layers[0]));
    return owner;
  }
  static void Label(TEntityAddress& head, TEntityAddress& tail, const char* value) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = "N";
    a.str = value;
    a.visible = 1;
    EXPECT_TRUE(AddAttribute(a, head, tail));
  }
  // A void: a square of the side at x, with a text when asked.
  TEntityRecord AddVoid(TEntityRecord& owner, float x, float side, std::int16_t typ = 0, const char* label = nullptr) {
    TEntityRecord sub;
    EXPECT_TRUE(AddSubContour(owner, sub));
    const testing::TPathChain path = testing::BuildPath({{x, 1}, {x + side, 1}, {x + side, 1 + side}, {x, 1 + side}});
    sub.firstVertex = path.head;
    sub.lastVertex = path.tail;
    sub.Typ = typ;
    if (label) Label(sub.attrHead, sub.attrTail, label);
    EXPECT_TRUE(WriteSubContour(sub));
    return sub;
  }
  int Draw(const TEntityRecord& polyline, bool dispatched = false) {
    record = {};
    if (dispatched) {
      VectoriseEntity(ctx, polyline, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix, false);
    } else {
      VectorisePolyline(ctx, polyline, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
    }
    return static_cast<int>(record.segments.size());
  }
  int Markers(std::int16_t kind = kCharacteristicMark) const {
    int n = 0;
    for (const auto& m : record.markers) n += m.kind == kind;
    return n;
  }
};

TEST_F(PolylineGenerator, OutlinesAreWalkedVertexByVertex) {
  const std::vector<TPathPoint> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // A half circle of 100 pixels' radius (11 chords) out and a straight way back.
  const std::vector<TPathPoint> halfMoon = {{0, 0, 1}, {200, 0}};
  const std::vector<TPathPoint> noArc = {{0, 0, 1e-9f}, {200, 0}};  // an arc segment whose bulge makes none
  struct TCase {
    const char* what;
    std::vector<TPathPoint> points;
    bool closed;
    std::int16_t projKind;
    std::uint8_t contents;
    int segments, vertices;
  } const cases[] = {
      {"open", square, false, kProjectionPlan, 1, 3, 4},
      {"closed", square, true, kProjectionPlan, 1, 4, 4},
      {"closed in space between two heights", square, true, kProjectionPerspective, 1, 16, 4},
      {"without contents", square, true, kProjectionPlan, 0, 0, 4},
      {"with an arc", halfMoon, true, kProjectionPlan, 1, 11 + 1, 2},
      {"with a flat arc segment", noArc, true, kProjectionPlan, 1, 2, 2},
  };
  ctx.markPoints = 1;
  ctx.drawingFlagH = 1;
  for (const TCase& c : cases) {
    TEntityRecord polyline = Polyline(c.points, c.closed);
    polyline.hite = 3;
    ctx.projKind = c.projKind;
    ctx.drawContents = c.contents;
    EXPECT_EQ(Draw(polyline), c.segments) << c.what;
    EXPECT_EQ(Markers(), c.vertices) << c.what;  // vertices, never the centres of arcs
    EXPECT_EQ(ctx.drawingFlagH, 1) << c.what;
  }
}

// A clockwise segment is drawn as its arc seen through the mirror of its chord, so that its
// pattern starts at the segment's first vertex as a counter-clockwise one's does.
TEST_F(PolylineGenerator, AnArcSegmentStartsItsPatternAtItsFirstVertex) {
  ctx.lineTypes = 1;
  for (float bulge : {1.0f, -1.0f}) {
    for (std::int16_t kind : {2, 3}) {
      TEntityRecord polyline = Polyline({{0, 0, bulge}, {200, 0}}, false);
      polyline.linetype = kind;
      polyline.factor = 70;
      Draw(polyline);
      ASSERT_FALSE(record.segments.empty()) << bulge << " " << kind;
      const auto& first = record.segments.front();
      const TVec3 start = TransformPoint(first.from, first.matrix);
      EXPECT_NEAR(start.x, 0, 1e-3) << bulge << " " << kind;
      EXPECT_NEAR(start.y, 0, 1e-3) << bulge << " " << kind;
      // In plan a dot is handed on with the mirror: the callback applies it.
      EXPECT_EQ(first.xformDepth, bulge < 0 ? 1 : 0) << bulge << " " << kind;
      // Counter-clockwise below the chord, clockwise above it.
      const auto& middle = record.segments[record.segments.size() / 2];
      EXPECT_LT(TransformPoint(middle.to, middle.matrix).y * bulge, 0) << bulge << " " << kind;
    }
  }
  EXPECT_EQ(ctx.xformDepth, 0);
}

TEST_F(PolylineGenerator, SubContoursAreDrawnHighlightedWithTheirTexts) {
  Dev().hiliteColor = 13;
  TEntityRecord polyline = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  polyline.color = 4;
  AddVoid(polyline, 10, 10, 0, "A");
  TEntityRecord marked = AddVoid(polyline, 40, 10);
  marked.ss |= 1u << kHighlightedContourSet;
  ASSERT_TRUE(WriteSubContour(marked));
  ctx.attributeTexts = 1;
  ctx.textBoxes = 1;
  ASSERT_EQ(Draw(polyline), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(record.segments[static_cast<std::size_t>(i)].attributes.color, i < 8 ? 4 : 13) << i;
  }
  EXPECT_EQ(Markers(kTextMark), 1);
  EXPECT_EQ(ctx.highlight, 0);
}

// A room's length (with its voids) and area (less them) go to its computed texts before its texts
// are drawn; so do a room void's own, whose texts are then drawn again. Not inside a symbol or a
// reference, and not while texts are boxes.
TEST_F(PolylineGenerator, RoomsRefreshTheirComputedTextsBeforeTheirTexts) {
  RoomTexts rooms;
  TEntityRecord polyline = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true, 1);
  AddVoid(polyline, 10, 10, 1, "kitchen");
  AddVoid(polyline, 40, 20, 0, "shaft");
  Label(polyline.attrHead, polyline.attrTail, "flat");
  ASSERT_TRUE(UpdateEntity(polyline));
  ctx.attributeTexts = 1;
  struct TCase {
    std::int16_t nestDepth;
    std::uint8_t textBoxes;
    std::vector<std::string> events;
  } const cases[] = {
      {0, 0,
       {"text kitchen", "text shaft", "refresh 1 520 9500", "refresh 1 40 100", "text kitchen", "text flat"}},
      {1, 0, {"text kitchen", "text shaft", "text flat"}},
      {0, 1, {"text kitchen", "text shaft", "text flat"}},
  };
  for (const TCase& c : cases) {
    RoomEvents().clear();
    ctx.nestDepth = c.nestDepth;
    ctx.textBoxes = c.textBoxes;
    Draw(polyline, true);
    EXPECT_EQ(RoomEvents(), c.events) << c.nestDepth << " " << int{c.textBoxes};
  }
}

TEST_F(PolylineGenerator, TheSubContourWalkEndsAtABreakAndOnACycle) {
  TEntityRecord polyline = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  AddVoid(polyline, 10, 10);
  TEntityRecord second = AddVoid(polyline, 40, 10);
  {
    StopAtFirstPoll stop;
    ctx.checkBreak = 1;
    EXPECT_EQ(Draw(polyline), 8);  // the outline and the first void
    ctx.checkBreak = 0;
    ctx.breakState = kBreakNone;
  }
  // A damaged chain: the second void leads back to itself.
  second.next = second.addr;
  ASSERT_TRUE(WriteSubContour(second));
  const int segments = Draw(polyline);
  EXPECT_GT(segments, 12);
  EXPECT_EQ(segments % 4, 0);
}

}  // namespace
}  // namespace kv
