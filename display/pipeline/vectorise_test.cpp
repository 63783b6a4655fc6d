// The dispatchers with counting generators: a line generator that reports one segment, and
// callbacks that count what reaches them through the context's target record.
#include "display/pipeline/vectorise.h"

#include <gtest/gtest.h>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/testing/reference_store.h"
#include "database/testing/symbol_fixture.h"
#include "display/pipeline/display_context.h"
#include "display/testing/recording_display_list.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// Counters add up over calls within a test, so a test that draws repeatedly either resets them
// with counts = {} or expects the running total.
struct TCounts {
  int segments = 0;
  int markers = 0;
  int probes = 0;
  int faces = 0;
};

// The cast is unchecked: targetData has to point at a TCounts whenever a counting callback runs.
// The fixture sees to that; the distance test points it at another record and therefore stays with
// the distance callbacks.
TCounts& Counts(TDisplayContext& ctx) { return *static_cast<TCounts*>(ctx.targetData); }

void CountSegment(TDisplayContext& ctx, const TVec3&, const TVec3&, std::int16_t, const TDrawAttributes&,
                  const TMat4&) {
  ++Counts(ctx).segments;
}
void CountMarker(TDisplayContext& ctx, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&,
                 const TMat4&) {
  ++Counts(ctx).markers;
}
void CountProbe(TDisplayContext& ctx, const TVec3&, const TMat4&, std::int16_t) { ++Counts(ctx).probes; }
void CountFace(TDisplayContext& ctx, const TEntityRecord&, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
               const TMat4&) {
  ++Counts(ctx).faces;
}

// Reports one segment per call, so the segment count equals the number of lines the dispatcher let
// through. The matrix is handed on unapplied, since the counting callbacks ignore coordinates.
void LineGenerator(TDisplayContext& ctx, const TEntityRecord& e, std::int16_t mode, TMarkerCallback,
                   TSegmentCallback segment, const TMat4& m) {
  TDrawAttributes a;
  GetDrawAttributes(ctx, e, a);
  segment(ctx, e.pt1, e.pt2, mode, a, m);
}
// Probes the first end alone, which keeps the count at one per line reached.
void LineProbe(TDisplayContext& ctx, const TEntityRecord& e, std::int16_t mode, TProbeCallback probe, const TMat4& m) {
  probe(ctx, e.pt1, m, mode);
}
// The face and its normals are empty records: CountFace looks at neither, and a single call per
// entity is what makes the count readable.
void LineFace(TDisplayContext& ctx, const TEntityRecord&, const TMat4& m, bool withNormals, TFaceCallback face) {
  const TEntityRecord edge, normals;
  face(ctx, edge, normals, 0, 0, withNormals, m);
}

// Registers the counting generators, then prepares a context whose target is the fixture's own
// counters. Types not registered here are expected to produce nothing, and tests that need more
// register them themselves.
struct Vectorise : ::testing::Test {
  testing::TSymbolFixture s;
  TDisplayContext ctx;
  TCounts counts;
  TMat4 identity{};
  Vectorise() {
    RegisterDrawGenerator(TEntityType::line, LineGenerator);
    RegisterDrawGenerator(TEntityType::line3, LineGenerator);
    RegisterProbeGenerator(TEntityType::line, LineProbe);
    RegisterProbeGenerator(TEntityType::line3, LineProbe);
    // The plain variant of line is the one face generator set up here; line3 has none, so face
    // tests on it would count nothing.
    RegisterFaceGenerator(TEntityType::line, TFaceVariant::plain, LineFace);
    InitDisplayContext(ctx);
    // Set after the context is initialised, so that the initialisation cannot overwrite it.
    ctx.targetData = &counts;
    // The braces on the member leave the matrix all zero, which would collapse everything to the
    // origin; it has to be made an identity before use.
    SetIdentity(identity);
  }
  // Builds an insert bound to the definition both by name and by address. The definition must
  // already exist, because its name is read back from the store; a symbol can thus be given an
  // insert of itself.
  static TEntityRecord InsertOf(TEntityAddress definition) {
    TEntityRecord r = testing::TSymbolFixture::Insert(testing::TSymbolFixture::Def(definition).name.View());
    r.defAddr = definition;
    return r;
  }
  // Draws with mode 1 and without pick ids, so pick segments play no part in the tests that use
  // it.
  void Draw(const TEntityRecord& e) { VectoriseEntity(ctx, e, 1, CountMarker, CountSegment, identity, false); }
  void Faces(const TEntityRecord& e) { VectoriseEntityFaces(ctx, e, identity, false, CountFace); }
};

// Each level entered draws the symbol's one line and then meets the insert of itself, so five
// levels give five segments. The depths are checked afterwards because a level left raised would
// shorten every later walk in the same context.
TEST_F(Vectorise, ASelfInsertingSymbolStopsAfterFiveLevels) {
  const TEntityAddress self = s.Define("self");
  s.AddMember(self, s.Line(0, 0));
  s.AddMember(self, InsertOf(self));
  Draw(InsertOf(self));
  EXPECT_EQ(counts.segments, 5);
  EXPECT_EQ(ctx.nestDepth, 0);  // balanced again
  EXPECT_EQ(ctx.xformDepth, 0);
  // Probes and faces have counters of their own, so nothing needs resetting between the three
  // walks.
  ProbeEntity(ctx, InsertOf(self), 1, CountProbe, identity);
  EXPECT_EQ(counts.probes, 5);
  Faces(InsertOf(self));
  EXPECT_EQ(counts.faces, 5);
  EXPECT_EQ(ctx.nestDepth, 0);
}

TEST_F(Vectorise, SmallSymbolsAreBoxesAndTheMarkIsReported) {
  const TEntityAddress door = s.Define("door");
  TEntityRecord diagonal = s.Line(0, 0);
  diagonal.pt2 = TVec3{10, 10, 0};
  s.AddMember(door, diagonal);
  // The extents are written into the stored definition, since the size test and the box go by them
  // and not by the members. The record is read first and changed in two fields, which keeps its
  // other fields as they were.
  TSymbolDefRecord extents = testing::TSymbolFixture::Def(door);
  extents.min = TVec3{0, 0, 0};
  extents.max = TVec3{10, 10, 0};
  ASSERT_TRUE(WriteSymbolDef(extents));
  ctx.pixelSize = 1;
  // With a pixel size of 1 the 10-unit extents span 10 pixels, below the limit of 20, so the four
  // edges of the box replace the one diagonal.
  ctx.minSymbolPix = 20;
  ctx.symbolInsertMark = 1;
  Draw(InsertOf(door));
  EXPECT_EQ(counts.segments, 4);  // its box
  EXPECT_EQ(counts.markers, 1);
  counts = {};
  ctx.minSymbolPix = 5;  // the 10 units of the definition exceed 5 pixels
  Draw(InsertOf(door));
  EXPECT_EQ(counts.segments, 1);  // its contents
  counts = {};
  // With no size limit left, the box can come from the symbolBoxes switch alone.
  ctx.minSymbolPix = 0;
  ctx.symbolBoxes = 1;
  Draw(InsertOf(door));
  EXPECT_EQ(counts.segments, 4);
  counts = {};
  ctx.symbolBoxes = 0;
  TEntityRecord flat = InsertOf(door);
  flat.modmat = TMat4{};  // scaled to nothing: the mark, nothing else
  Draw(flat);
  EXPECT_EQ(counts.segments, 0);
  // The insert mark is still switched on from the start of the test, and it is reported even
  // though the contents are not drawn.
  EXPECT_EQ(counts.markers, 1);
}

TEST_F(Vectorise, RenderingChoosesTheFaceVariantOfSolids) {
  using V = TFaceVariant;
  // One row: the solid, the three switches and the variant expected from them.
  struct TCase {
    TEntityType type;
    bool closed;
    std::uint8_t rendering, outline, frontFaces;
    V expected;
  };
  const TCase cases[] = {
      {TEntityType::cylin3d, true, 0, 1, 1, V::plain},  // switches count only while rendering
      {TEntityType::cylin3d, true, 1, 1, 1, V::outline},
      {TEntityType::cone3d, true, 1, 0, 1, V::frontFace},
      {TEntityType::trunc3d, false, 1, 0, 1, V::plain},  // open: front faces would leave holes
      {TEntityType::torus3d, false, 1, 0, 1, V::frontFace},
      {TEntityType::torus3d, false, 1, 1, 0, V::outline},
      {TEntityType::slab3d, true, 1, 1, 0, V::plain},  // no outline variant
      {TEntityType::skewbox, false, 1, 0, 1, V::frontFace},
      {TEntityType::polygon, true, 1, 1, 1, V::plain},
  };
  for (const TCase& c : cases) {
    // A fresh record per row, so that nothing but the type and the closed flag differs between
    // solids.
    TEntityRecord e;
    e.type = c.type;
    e.clos = c.closed;
    Sys().renderFlag = c.rendering;
    Sys().outlineSwitch = c.outline;
    ViewState().SetByte(view_at::kFrontFacesOnly, c.frontFaces);
    // The type's number is printed on failure to tell which row it was.
    EXPECT_EQ(ChooseFaceVariant(e), c.expected) << static_cast<int>(c.type);
  }
  // Only the chosen variant's generator runs.
  RegisterFaceGenerator(TEntityType::cylin3d, TFaceVariant::outline, LineFace);
  TEntityRecord cylinder;
  cylinder.type = TEntityType::cylin3d;
  // The last table row left the render flag and the front-faces byte at 1. Switching the outline
  // off therefore makes the choice fall to the front faces, which an open cylinder refuses.
  Sys().outlineSwitch = 0;
  Faces(cylinder);
  EXPECT_EQ(counts.faces, 0);  // front faces of an open cylinder: the plain variant, none registered
  Sys().outlineSwitch = 1;
  Faces(cylinder);
  EXPECT_EQ(counts.faces, 1);
  // These switches live outside the fixture's context, so they are put back by hand.
  Sys().renderFlag = 0;
  Sys().outlineSwitch = 0;
  ViewState().SetByte(view_at::kFrontFacesOnly, 0);
}

TEST_F(Vectorise, HatchLinesHideWithTheHatchingButThreeDLinesStillAnswerProbes) {
  TEntityRecord hatch = s.Line(0, 0);
  // An attr of 1 is what makes this a hatch line; line3 is copied from it and differs in type
  // alone, so the differing probe results come from the type.
  hatch.attr = 1;
  TEntityRecord line3 = hatch;
  line3.type = TEntityType::line3;
  ctx.hatching = 0;
  Draw(hatch);
  Draw(line3);
  EXPECT_EQ(counts.segments, 0);
  ProbeEntity(ctx, hatch, 1, CountProbe, identity);
  ProbeEntity(ctx, line3, 1, CountProbe, identity);
  // Two entities were probed and one answered: the line3.
  EXPECT_EQ(counts.probes, 1);
  Faces(hatch);
  EXPECT_EQ(counts.faces, 0);
  ctx.hatching = 1;
  Draw(hatch);
  EXPECT_EQ(counts.segments, 1);
}

class BreakAfter final : public testing::TPortFake<TBreakPort> {
 public:
  // The first poll lets the walk go on; the second and later ones ask it to stop.
  int CheckBreak() override { return ++polls >= 2 ? kBreakStop : kBreakNone; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  int polls = 0;
};

// Hatch lines are counted as markers so that they can be told from the boundary's segment.
class OneHatchLine final : public testing::TPortFake<THatchPort> {
 public:
  // The boundary flag is filled in even when the header is reported unreadable. The last row of
  // the table relies on this: the flag says no boundary, yet one is expected, so the return value
  // has to be heeded before the flag.
  bool ReadHatchHeader(const TEntityRecord&, bool& outlineVisible) override {
    outlineVisible = boundary;
    return readable;
  }
  void HatchEntity(TDisplayContext& ctx, const TEntityRecord& e, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback, const TMat4& m, bool) override {
    TDrawAttributes a;
    marker(ctx, e.pt1, 0, mode, a, m);
  }
  bool readable = true;
  bool boundary = true;
};

TEST_F(Vectorise, AHatchedEntityDrawsItsHatchAndTheBoundaryItsHeaderAsksFor) {
  OneHatchLine hatches;
  struct THatchCase {
    bool stored, hatching, highlight, readable, boundary;
    int hatchLines, boundaries;
  };
  const THatchCase cases[] = {
      {true, true, false, true, true, 1, 1},    //
      {true, true, false, true, false, 1, 0},   // the hatch alone
      {true, false, false, true, true, 0, 1},   // hatching off
      {true, true, true, true, false, 0, 1},    // highlighted: the boundary alone
      {false, true, false, true, false, 0, 1},  // not stored: no hatch header to read
      {true, true, false, false, false, 0, 1},  // an unreadable header
  };
  for (const THatchCase& c : cases) {
    TEntityRecord polygon = s.Line(0, 0);
    polygon.hatched = true;
    // An entity left with its default address counts as not stored. The fake header reader ignores
    // the record, so the address itself needs no record behind it.
    if (c.stored) polygon.addr = TEntityAddress{3, 64};
    ctx.hatching = c.hatching;
    ctx.highlight = c.highlight;
    hatches.readable = c.readable;
    hatches.boundary = c.boundary;
    counts = {};
    Draw(polygon);
    EXPECT_EQ(counts.markers, c.hatchLines);
    EXPECT_EQ(counts.segments, c.boundaries);
  }
}

// Answers with a marker to keep texts apart from the line's segment, and only for the text "7",
// which also checks that the integer value was turned into text.
void CountText(TDisplayContext& ctx, const TEntityRecord& e, std::int16_t mode, TMarkerCallback marker,
               TSegmentCallback, const TMat4& m) {
  TDrawAttributes a;
  if (e.txt.View() == "7") marker(ctx, e.start, 0, mode, a, m);
}

TEST_F(Vectorise, ShownAttributesAreDrawnAsTexts) {
  RegisterDrawGenerator(TEntityType::chars, CountText);
  TEntityRecord line = s.Line(0, 0);
  struct TShown {
    std::uint8_t visible, state;
  };
  // All three attributes hold 7, so one that slipped past the filter would raise the marker count
  // above 1.
  for (const TShown shown : {TShown{1, 0}, TShown{1, 1}, TShown{0, 0}}) {  // shown, hidden, invisible
    TAttributeRecord a;
    InitAttribute(a, 0);
    a.name = "N";
    a.Int = 7;
    a.visible = shown.visible;
    a.state = shown.state;
    // The chain's head and tail are those of the line itself, which is how the later draw finds
    // the attributes.
    ASSERT_TRUE(AddAttribute(a, line.attrHead, line.attrTail));
  }
  Draw(line);
  EXPECT_EQ(counts.markers, 0);  // attribute texts are off
  ctx.attributeTexts = 1;
  Draw(line);
  EXPECT_EQ(counts.markers, 1);
  // The counters were not reset: the line was drawn once in each of the two calls.
  EXPECT_EQ(counts.segments, 2);
}

TEST_F(Vectorise, AUserBreakEndsTheMemberWalk) {
  const TEntityAddress many = s.Define("many");
  for (int i = 0; i < 5; ++i) s.AddMember(many, s.Line(static_cast<float>(i), 0));
  BreakAfter breaks;
  ctx.checkBreak = 1;
  Draw(InsertOf(many));
  // The second poll answers stop, by which time two of the five lines have been drawn.
  EXPECT_EQ(counts.segments, 2);
  EXPECT_EQ(ctx.breakState, kBreakStop);
}

// A reference drawing's store with one layer holding a line and a reference drawing entity, whose
// loaded store is entered later.
struct TReferenceDrawing {
  TRecordStore* store = nullptr;
  TEntityRecord xref;

  // Adds the line first and the nested reference drawing after it, both to the one layer.
  explicit TReferenceDrawing(const std::string& file) {
    TLayerRecord layer;
    store = testing::NewReferenceStore(file, layer);
    TEntityAddress none;
    SetNilAddress(none);
    TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
    xref.type = TEntityType::xref;
    xref.modmat = TMat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Adding an entity updates the layer record in memory: its count, extents and the ends of its
    // chain. The same record is passed for both so that the second is chained to the first.
    for (TEntityRecord* r : {&line, &xref}) {
      EXPECT_TRUE(AddEntityRecordIn(*store, *r, CurrentEntityStyle(), layer.addr, none, layer.cnt, layer.min,
                                    layer.max, false, layer.last, layer.first, true));
    }
    // Written after both entities are in, otherwise the stored layer would lack their chain and
    // count.
    EXPECT_TRUE(WriteLayerIn(*store, layer));
  }
  // Freeing comes last, because forgetting and closing both still take the store.
  ~TReferenceDrawing() {
    ForgetReferenceStores(store);
    CloseRecordStore(*store, true);
    FreeRecordStore(store);
  }
};

TEST_F(Vectorise, TwoReferenceDrawingsHoldingEachOtherEnd) {
  TReferenceDrawing a(s.Folder().Path("a.vx6")), b(s.Folder().Path("b.vx6"));
  // The two stores refer to each other, so the links can be made only once both exist. The walk
  // then runs from top into a, from a into b, and ends where b leads back to a.
  SetLoadedReferenceStore(a.xref, b.store);
  SetLoadedReferenceStore(b.xref, a.store);
  TEntityRecord top;
  top.type = TEntityType::xref;
  top.modmat = identity;
  ASSERT_TRUE(AddEntity(top, CurrentEntityStyle(), s.layers[0]));
  SetLoadedReferenceStore(top, a.store);
  Draw(top);
  EXPECT_EQ(counts.segments, 2);  // a's line, b's line; a again is not entered
  EXPECT_EQ(ctx.insideXref, 0);
  EXPECT_EQ(ctx.nestDepth, 0);
  ProbeEntity(ctx, top, 1, CountProbe, identity);
  EXPECT_EQ(counts.probes, 2);
  Faces(top);
  EXPECT_EQ(counts.faces, 2);
  EXPECT_EQ(ctx.xformDepth, 0);
  // The top entity's link leads to a store that is freed when this test's locals go, so the
  // drawing's links are dropped before that.
  ForgetReferenceStores(&DrawingStore());
}

TEST_F(Vectorise, TheDistanceCallbacksKeepTheNearest) {
  TNearestDistance nearest;
  nearest.point = TVec3{5, 3, 0};
  // From here on the target is a distance record, so the counting callbacks must not be used in
  // this test.
  ctx.targetData = &nearest;
  TDrawAttributes a;
  // The nearest point of the segment is (5, 10), 7 units above the probe point (5, 3), hence 49.
  DrawNearestSegment(ctx, TVec3{0, 10, 0}, TVec3{10, 10, 0}, 1, a, identity);
  EXPECT_FLOAT_EQ(nearest.distanceSq, 49);  // the first is taken
  // The foot of the perpendicular, (5, 0), lies beyond the segment, so the distance is taken to
  // its end: 3 across and 3 down give 9 + 9 = 18.
  DrawNearestSegment(ctx, TVec3{0, 0, 0}, TVec3{2, 0, 0}, 1, a, identity);
  EXPECT_FLOAT_EQ(nearest.distanceSq, 18);  // to the end (2, 0)
  // 17 units away, a square of 289, which must not replace 18.
  DrawNearestMarker(ctx, TVec3{5, 20, 0}, 1, 1, a, identity);
  EXPECT_FLOAT_EQ(nearest.distanceSq, 18);  // farther: kept
  DrawNearestMarker(ctx, TVec3{5, 4, 0}, 1, 1, a, identity);
  EXPECT_FLOAT_EQ(nearest.distanceSq, 1);
  EXPECT_EQ(nearest.first, 0);
}

TEST_F(Vectorise, TopLevelEntitiesGetTheirPickSegmentsInTheDisplayList) {
  testing::TRecordingDisplayList list;
  SetCurrentDisplayListDriver(&list);
  Sys().displayListMode = 2;
  TEntityRecord line = s.Line(0, 0);
  // The pick id is derived from the address, so the line needs one although it was never added to
  // the drawing.
  line.addr = TEntityAddress{3, 64};
  const std::string id = std::to_string(DisplayListPickId(line.addr));
  VectoriseEntity(ctx, line, 1, CountMarker, CountSegment, identity, true);
  VectoriseEntity(ctx, line, 0, CountMarker, CountSegment, identity, true);
  VectoriseEntity(ctx, line, 1, CountMarker, CountSegment, identity, false);  // not asked for
  // The first call gives the start to stop part, with the id set and then put back to -1; the
  // erasing call gives the unpick; the third leaves no trace in the list.
  EXPECT_EQ(list.calls, "start;pick " + id + ";pick -1;stop;unpick " + id + ";");
  // The segment callback is reached in all three calls, whatever the list receives.
  EXPECT_EQ(counts.segments, 3);
  Sys().displayListMode = 0;
  // The driver is a local of this test, so it must be detached before it goes out of scope.
  SetCurrentDisplayListDriver(nullptr);
}

}  // namespace
}  // namespace kv
