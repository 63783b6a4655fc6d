// The path, hole, sub-contour and contour rows through assembled macros: what a macro receives is
// what the C++ operations give, and forged heads, tails and vertices change nothing.
#include "macro/builtins/path_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/regions/contour_trace.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/path_builder.h"
#include "geometry/testing/pixel_size.h"
#include "macro/records/entity_image.h"
#include "macro/records/path_cursor_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace path_rows_test {
namespace {

// Fixed places in macro memory. Images must not run into one another: the cursor takes 48 bytes
// from 30000, well short of the first entity image at 30100.
constexpr std::int32_t kCur = 30000;    // a path cursor
constexpr std::int32_t kRecA = 30100;   // entity images
constexpr std::int32_t kRecB = 30700;
constexpr std::int32_t kHead = 31400, kTail = 31404, kHead2 = 31408, kTail2 = 31412;
// The area is one real of 4 bytes and the moments three, so 31424 + 12 gives the centroid's 31436.
constexpr std::int32_t kArea = 31420, kMoments = 31424, kCentroid = 31436;
// Three vectors of 12 bytes in a row, then single reals and one byte; a vector written past its
// place would change its neighbour.
constexpr std::int32_t kPoint = 31500, kPoint2 = 31512, kVecOut = 31524, kReal1 = 31536, kReal2 = 31540,
                       kReal3 = 31544, kByte = 31548;
constexpr std::int32_t kFilter = 32000;

std::string N(std::int64_t v) { return std::to_string(v); }
// Serves both kinds of long, a place in macro memory and a packed store address.
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }
std::int32_t Long(TEntityAddress a) { return VmAddressValue(a); }

class PathRowsTest : public testing::VmFixtureOn<testing::TVmDrawing> {
 protected:
  // Registers the rows for each test, and holds the pixel size at 0.01 for as long as the fixture
  // lives.
  PathRowsTest() : pixel(0.01f) { RegisterPathRows(); }

  // Loads the code, lets `before` fill the macro's memory, runs it to its HALT.
  void Call(const std::string& code, const std::function<void()>& before = {}) {
    // The code gets its HALT here, so a test can tell a macro that ran through, kVmHalted, from
    // one an error stopped, kVmEnded.
    Load(code + "HALT\n.stack 40000\n");
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  static void PutCursor(const TPathCursor& c) {
    TPathCursorImageBytes image;
    EncodePathCursorImage(c, image);
    // The ASSERT macros return from the function they stand in, which works in void helpers. Those
    // that return a value, such as GetCursor, use EXPECT.
    ASSERT_TRUE(VmWriteMemory(image, kCur, kPathCursorImageSize));
  }
  static TPathCursor GetCursor() {
    TPathCursorImageBytes image;
    TPathCursor c;
    EXPECT_TRUE(VmReadMemory(image, kCur, kPathCursorImageSize));
    EXPECT_TRUE(DecodePathCursorImage(image, c));
    return c;
  }
  static void PutRecord(std::int32_t at, const TEntityRecord& r) {
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    ASSERT_TRUE(VmWriteMemory(image, at, kEntityImageSize));
  }
  static TEntityRecord GetRecord(std::int32_t at) {
    TEntityImageBytes image;
    TEntityRecord r;
    EXPECT_TRUE(VmReadMemory(image, at, kEntityImageSize));
    EXPECT_TRUE(DecodeEntityImage(image, r));
    return r;
  }
  static void PutVec(std::int32_t at, const TVec3& v) {
    ASSERT_TRUE(VmWriteReal(at, v.x) && VmWriteReal(at + 4, v.y) && VmWriteReal(at + 8, v.z));
  }
  static TVec3 GetVec(std::int32_t at) {
    TVec3 v{};
    VmReadReal(at, v.x);
    VmReadReal(at + 4, v.y);
    VmReadReal(at + 8, v.z);
    return v;
  }
  static float Real(std::int32_t at) {
    float v = 0;
    VmReadReal(at, v);
    return v;
  }
  static void PutLong(std::int32_t at, TEntityAddress a) { ASSERT_TRUE(VmWriteInt32(at, Long(a))); }
  static TEntityAddress GetLong(std::int32_t at) {
    std::int32_t v = 0;
    VmReadInt32(at, v);
    return VmAddressOf(v);
  }
  // Depth counts bytes, so the top value starts its own size below it: 2 for an integer, 1 for a
  // boolean, 4 for a real.
  std::int16_t TopInt() const { return StackAt<std::int16_t>(Depth() - 2); }
  bool TopBool() const { return StackAt<std::uint8_t>(Depth() - 1) != 0; }
  float TopReal() const { return StackAt<float>(Depth() - 4); }

  // A200 of a vertex at the point onto the chain.
  void Append(testing::TPathChain& chain, float x, float y) {
    // The vertex is appended to whatever chain is passed in; an empty one becomes a chain of one
    // vertex.
    Call(Push(kCur) + Push(kHead) + Push(kTail) + "CALLA 200\n", [&] {
      TPathCursor c;
      InitPathCursor(c);
      c.pnt = {x, y, 0};
      PutCursor(c);
      PutLong(kHead, chain.head);
      PutLong(kTail, chain.tail);
    });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    // Takes over the ends the row wrote back, so repeated calls extend the same chain.
    chain.head = GetLong(kHead);
    chain.tail = GetLong(kTail);
  }
  // A227 on the chain with the running sums; area, centroid.
  void Centroid(TEntityAddress head, bool reset, bool add, float& area, TVec3& moments, TVec3& centroid) {
    Call(Push(Long(head)) + Push(0) + Push(kArea) + Push(kMoments) + Push(kCentroid) + "PUSH1 " + N(reset) +
             "\nPUSH1 " + N(add) + "\nCALLA 227\n",
         [&] {
           VmWriteReal(kArea, area);
           PutVec(kMoments, moments);
           // A centroid of sevens shows up if the row leaves its result unwritten.
           PutVec(kCentroid, {7, 7, 7});
         });
    // The row has no answer on the stack, so its seven arguments must be gone and nothing left.
    EXPECT_EQ(Depth(), 0);
    area = Real(kArea);
    moments = GetVec(kMoments);
    centroid = GetVec(kCentroid);
  }
  // A square of 100 by 100 with a thickness of 20 and no holes, stored so that its address can own
  // some.
  TEntityRecord StoredSlab() {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::slab3d);
    r.npnts = 4;
    r.poly[0] = {0, 0, 0};
    r.poly[1] = {100, 0, 0};
    r.poly[2] = {100, 100, 0};
    r.poly[3] = {0, 100, 0};
    r.thick = {0, 0, 20};
    SetNilAddress(r.firstHole);
    SetNilAddress(r.lastHole);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), store.layers[1]));
    return r;
  }
  TEntityRecord StoredPolyline(const std::vector<testing::TPathPoint>& points) {
    const testing::TPathChain path = testing::BuildPath(points);
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    r.pclos = true;
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    // The owner starts without sub-contours, so the first one added must become its firstVoid.
    SetNilAddress(r.firstVoid);
    SetNilAddress(r.lastVoid);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), store.layers[1]));
    return r;
  }
  // Reads the entity afresh. Tests need this before they pass an owner to a row, because an image
  // with outdated anchors is refused.
  TEntityRecord Stored(TEntityAddress at) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, at));
    return r;
  }

  testing::TPixelSizeScope pixel;
};

TEST_F(PathRowsTest, CentroidOfSquaresWithAndWithoutHoles) {
  const testing::TPathChain ccw = testing::BuildPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The same square walked the other way round, for which the area is expected as -100 while the
  // centroid stays.
  const testing::TPathChain cw = testing::BuildPath({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  const testing::TPathChain middle = testing::BuildPath({{4, 4}, {6, 4}, {6, 6}, {4, 6}});
  // Removes 4 of 100 in a corner. The moment falls from 100 * 5 = 500 by 4 * 1 to 496, so the
  // centroid moves to 496 / 96, about 5.17, on both axes.
  const testing::TPathChain corner = testing::BuildPath({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  struct Case {
    const char* name;
    TEntityAddress outer, inner;
    float area;
    TVec3 centroid;
  };
  const TEntityAddress none = NilAddress();
  const Case cases[] = {
      {"counter-clockwise", ccw.head, none, 100, {5, 5, 0}},
      {"clockwise", cw.head, none, -100, {5, 5, 0}},
      {"a hole in the middle", ccw.head, middle.head, 96, {5, 5, 0}},
      {"a hole in a corner", ccw.head, corner.head, 96, {496.0f / 96, 496.0f / 96, 0}},
      {"nil", none, none, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Left-over sums that the first call, with reset set, must discard.
    float area = 55;
    TVec3 moments{1, 2, 3}, centroid{};
    Centroid(c.outer, true, true, area, moments, centroid);
    // The hole goes on with the sums of the outer square: no reset, and taken off instead of
    // added.
    if (!IsNilAddress(c.inner)) Centroid(c.inner, false, false, area, moments, centroid);
    EXPECT_NEAR(area, c.area, 1e-3);
    EXPECT_NEAR(centroid.x, c.centroid.x, 1e-3);
    EXPECT_NEAR(centroid.y, c.centroid.y, 1e-3);
    EXPECT_EQ(centroid.z, 0);
    // The rows measure as the C++ call does.
    float direct = 0;
    TVec3 m{}, g{};
    AccumulatePathCentroid(c.outer, direct, m, g, true, true);
    // Compared exactly, as the row calls the same function. With a hole the direct call covers the
    // outer path alone, so the comparison is left out.
    if (IsNilAddress(c.inner)) EXPECT_EQ(area, direct);
  }
}

TEST_F(PathRowsTest, ArcsAndBulgesAndReadingNil) {
  // The two half circles over the segment from (0,0) to (10,0). Centre and radius are the same for
  // both; the direction differs.
  for (const float bulge : {1.0f, -1.0f}) {
    SCOPED_TRACE(bulge);
    Call(Push(kPoint) + Push(kPoint2) + "PUSH4R " + std::to_string(bulge) + "\n" + Push(kVecOut) + Push(kReal1) +
             Push(kReal2) + Push(kReal3) + Push(kByte) + "CALLA 206\n",
         [&] {
           PutVec(kPoint, {0, 0, 0});
           PutVec(kPoint2, {10, 0, 0});
         });
    EXPECT_EQ(Depth(), 0);
    EXPECT_NEAR(GetVec(kVecOut).x, 5, 1e-4);
    EXPECT_NEAR(GetVec(kVecOut).y, 0, 1e-4);
    EXPECT_NEAR(Real(kReal1), 5, 1e-4);
    // Starts at a value that is neither answer, so a read that fails cannot pass as one.
    std::uint8_t ccw = 9;
    VmReadByte(kByte, ccw);
    EXPECT_EQ(ccw, bulge > 0 ? 1 : 0);
    // And back: the arc's angles give the same end points and bulge.
    const float a0 = Real(kReal2), a1 = Real(kReal3);
    Call(Push(kVecOut) + "PUSH4R 5\nPUSH4R " + std::to_string(a0) + "\nPUSH4R " + std::to_string(a1) + "\nPUSH1 " +
             N(ccw) + "\n" + Push(kPoint) + Push(kPoint2) + Push(kReal1) + "CALLA 207\n",
         [&] { PutVec(kVecOut, {5, 0, 0}); });
    TVec3 p, q;
    float b = 0;
    // The expected end points come from the direct call with the same arc; the check for 10 below
    // ties them to the segment the arc was made from.
    BulgeFromArc({5, 0, 0}, ccw != 0, a0, a1, 5, p, q, b);
    EXPECT_NEAR(GetVec(kPoint).x, p.x, 1e-4);
    EXPECT_NEAR(GetVec(kPoint2).x, q.x, 1e-4);
    EXPECT_NEAR(GetVec(kPoint2).x, 10, 1e-4);
    EXPECT_NEAR(Real(kReal1), b, 1e-5);
  }
  // The arguments are cursor, address, head and spare. A nil address must answer false, with that
  // boolean as the sole value on the stack.
  Call(Push(kCur) + Push(Long(NilAddress())) + Push(0) + Push(0) + "CALLA 201\n");
  EXPECT_EQ(Depth(), 1);
  EXPECT_FALSE(TopBool());
}

TEST_F(PathRowsTest, AChainIsBuiltInsertedIntoUnlinkedCountedAndMeasured) {
  // The cursor's 48 bytes are filled with junk first, so a byte the row fails to write shows in
  // the comparison below.
  Call(Push(kCur) + "CALLA 199\n", [] { std::vector<std::uint8_t> junk(48, 0x55); VmWriteMemory(junk.data(), kCur, 48); });
  TPathCursor init;
  InitPathCursor(init);
  TPathCursorImageBytes want, got;
  EncodePathCursorImage(init, want);
  VmReadMemory(got, kCur, kPathCursorImageSize);
  // Compared as bytes and not as decoded fields, which also covers bytes that no field uses.
  EXPECT_EQ(std::vector<std::uint8_t>(want, want + 48), std::vector<std::uint8_t>(got, got + 48));

  testing::TPathChain chain;
  // The first point goes onto an empty chain, the others behind it, so one loop covers both ways
  // of appending.
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}) Append(chain, x, y);
  EXPECT_EQ(testing::PathXs(chain), (std::vector<float>{0, 10, 10, 0}));
  // A213 after the first vertex.
  Call(Push(kCur) + Push(Long(chain.head)) + Push(kHead) + Push(kTail) + "CALLA 213\n", [&] {
    TPathCursor c;
    InitPathCursor(c);
    // The point below the bottom side adds a triangle of 10 * 5 / 2 = 25 to the square's 100,
    // which gives the 125 checked further down.
    c.pnt = {5, -5, 0};
    PutCursor(c);
    PutLong(kHead, chain.head);
    PutLong(kTail, chain.tail);
  });
  // Kept for the unlinking below, because the cursor written back carries the address of the new
  // vertex.
  const TPathCursor inserted = GetCursor();
  EXPECT_EQ(testing::PathXs(chain), (std::vector<float>{0, 5, 10, 10, 0}));
  // An insertion behind the first vertex leaves the tail where it was.
  EXPECT_TRUE(SameAddress(GetLong(kTail), chain.tail));
  // A205, A225, A226 as the C++ calls measure the chain.
  const auto measure = [&](float& area, float& length, std::int16_t& count) {
    Call(Push(Long(chain.head)) + "CALLA 205\n" + Push(Long(chain.head)) + Push(Long(chain.tail)) + "CALLA 225\n" +
         Push(Long(chain.head)) + Push(Long(chain.tail)) + "CALLA 226\n");
    // Three answers lie on the stack from the bottom up: the 2-byte count at 0, the area at 2 and
    // the length at 6.
    count = StackAt<std::int16_t>(0);
    area = StackAt<float>(2);
    length = StackAt<float>(6);
  };
  float area = 0, length = 0, direct = 0;
  std::int16_t count = 0;
  measure(area, length, count);
  EXPECT_EQ(count, 5);
  PathArea(chain.head, direct);
  EXPECT_EQ(area, direct);
  EXPECT_NEAR(area, 125, 1e-3);
  PathLength(chain.head, direct);
  EXPECT_EQ(length, direct);
  // A202 of the inserted vertex: the square again, its piece free.
  const std::int32_t used = testing::UsedPieces(DrawingStore());
  // The cursor names the vertex to take out, while head and tail tell which chain it must belong
  // to.
  Call(Push(kCur) + Push(kHead) + Push(kTail) + "CALLA 202\n", [&] {
    PutCursor(inserted);
    PutLong(kHead, chain.head);
    PutLong(kTail, chain.tail);
  });
  // One piece fewer shows that the vertex was freed and not merely taken out of the links.
  EXPECT_EQ(testing::UsedPieces(DrawingStore()), used - 1);
  measure(area, length, count);
  EXPECT_EQ(count, 4);
  EXPECT_NEAR(area, 100, 1e-3);
  // Four sides of 10, so the side from the last vertex back to the first is measured too.
  EXPECT_NEAR(length, 40, 1e-3);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(PathRowsTest, SegmentsBecomeEntitiesAndBack) {
  struct Case {
    const char* name;
    std::int16_t kind;
    float bulge;
    TEntityType type;
  } const cases[] = {{"line", kSegmentStraight, 0, TEntityType::line}, {"arc", kSegmentArc, 1, TEntityType::arc},
                     {"clockwise arc", kSegmentArc, -0.5f, TEntityType::arc}};
  // A round trip through both rows: a segment turned into an entity, and that entity turned back
  // into a segment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPathCursor seg;
    InitPathCursor(seg);
    seg.kind = c.kind;
    seg.bulge = c.bulge;
    seg.pnt = {0, 0, 0};
    seg.nextPnt = {10, 0, 0};
    Call(Push(kCur) + Push(kRecA) + "CALLA 208\n", [&] { PutCursor(seg); });
    const TEntityRecord e = GetRecord(kRecA);
    EXPECT_EQ(e.type, c.type);
    // The arc entity runs counter-clockwise: a clockwise segment comes back the other way round.
    Call(Push(kRecA) + Push(kCur) + "PUSH1 0\nCALLA 209\n", [&] { PutRecord(kRecA, e); });
    const TPathCursor back = GetCursor();
    // A bulge of -0.5 from 0 to 10 returns as 0.5 from 10 to 0, the same arc walked the other way.
    // That is why the ends are swapped and the bulge is compared without its sign.
    const bool turned = c.bulge < 0;
    EXPECT_NEAR(back.pnt.x, turned ? 10 : 0, 1e-3);
    EXPECT_NEAR(back.nextPnt.x, turned ? 0 : 10, 1e-3);
    EXPECT_NEAR(back.bulge, std::fabs(c.bulge), 1e-4);
    EXPECT_EQ(back.kind, c.kind);
  }
}

TEST_F(PathRowsTest, HolesOfASlabAreMadeReadAndDeleted) {
  const TEntityRecord slab = StoredSlab();
  const auto addHole = [&](float x) {
    TEntityRecord hole;
    hole.type = TEntityType::polygon;  // the variable's type does not matter to A96
    hole.npnts = 3;
    hole.poly[0] = {x, 10, 0};
    hole.poly[1] = {x + 10, 10, 0};
    hole.poly[2] = {x, 20, 0};
    // Both rows run in one macro, so row 97 receives the very image row 96 wrote, with its nil
    // address.
    Call(Push(kRecA) + Push(kRecB) + "CALLA 96\n" + Push(kRecA) + Push(kRecB) + "CALLA 97\n", [&] {
      // The slab is read from the store for each hole, since the hole before changed its anchors.
      PutRecord(kRecA, Stored(slab.addr));
      PutRecord(kRecB, hole);
    });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_TRUE(TopBool());
    return GetRecord(kRecB);
  };
  const TEntityRecord first = addHole(10);
  const TEntityRecord second = addHole(50);
  EXPECT_EQ(first.type, TEntityType::hole3d);
  EXPECT_EQ(CountHoles(Stored(slab.addr)), 2);
  // The owner's image in macro memory must follow the store, or the macro could not use it for
  // another hole.
  EXPECT_TRUE(SameAddress(GetRecord(kRecA).lastHole, second.addr));
  // A99 reads it; A101 of nil reports store error 63 and still writes.
  Call(Push(kRecB) + Push(Long(first.addr)) + "CALLA 99\n");
  EXPECT_TRUE(TopBool());
  // The second vertex lies at x + 10, so 10 + 10 for the first hole.
  EXPECT_EQ(GetRecord(kRecB).poly[1].x, 20);
  Call(Push(kRecB) + Push(Long(NilAddress())) + "CALLA 101\n");
  // The two reading rows differ here: this one leaves an error in the store's list instead of
  // answering false.
  EXPECT_EQ(store.Errors(), std::vector<int>{kHoleErrorRead});
  // A100 deletes the first; A102 the rest.
  Call(Push(kRecA) + Push(kRecB) + "CALLA 100\n", [&] {
    PutRecord(kRecA, Stored(slab.addr));
    PutRecord(kRecB, first);
  });
  EXPECT_EQ(CountHoles(Stored(slab.addr)), 1);
  // With the first hole gone, the owner's anchor must have moved on to the second.
  EXPECT_TRUE(SameAddress(Stored(slab.addr).firstHole, second.addr));
  // A third hole leaves two in the chain, so deleting the chain has more than one to remove.
  addHole(30);
  Call(Push(kRecA) + "CALLA 102\n", [&] { PutRecord(kRecA, Stored(slab.addr)); });
  EXPECT_EQ(CountHoles(Stored(slab.addr)), 0);
  EXPECT_TRUE(IsNilAddress(GetRecord(kRecA).firstHole));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(PathRowsTest, SubContoursOfAPolylineAreAddedAndDeleted) {
  const TEntityRecord owner = StoredPolyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  // Making and adding run in one macro; the owner's image is still valid for the second row
  // because the first one does not change the owner.
  Call(Push(kRecA) + Push(kRecB) + "CALLB 180\n" + Push(kRecA) + Push(kRecB) + "CALLB 182\n",
       [&] { PutRecord(kRecA, Stored(owner.addr)); });
  EXPECT_TRUE(TopBool());
  const TEntityRecord sub = GetRecord(kRecB);
  // The sub-contour is the owner's first, so its new address must appear in the stored anchor.
  EXPECT_TRUE(SameAddress(Stored(owner.addr).firstVoid, sub.addr));
  // Its outline built by the path rows, written by B184, read back by B181.
  testing::TPathChain path;
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{10, 10}, {20, 10}, {20, 20}}) Append(path, x, y);
  Call(Push(kRecB) + "CALLB 184\n" + Push(kRecB) + Push(Long(sub.addr)) + "CALLB 181\n", [&] {
    // The image keeps the address and links it got when added and receives the new outline alone.
    TEntityRecord s = sub;
    s.firstVertex = path.head;
    s.lastVertex = path.tail;
    PutRecord(kRecB, s);
  });
  EXPECT_TRUE(TopBool());
  EXPECT_TRUE(SameAddress(GetRecord(kRecB).firstVertex, path.head));
  float area = 0;
  EXPECT_TRUE(PolylineArea(Stored(owner.addr), area, true));
  // The outline is a right triangle with two sides of 10, so 50 is taken from 10000.
  EXPECT_NEAR(area, 10000 - 50, 1e-2);
  Call(Push(kRecA) + Push(kRecB) + "CALLB 183\n", [&] {
    PutRecord(kRecA, Stored(owner.addr));
    // This image was taken before the outline was written. It still serves, because the row uses
    // its address and reads the rest from the store.
    PutRecord(kRecB, sub);
  });
  EXPECT_TRUE(IsNilAddress(Stored(owner.addr).firstVoid));
  EXPECT_TRUE(IsNilAddress(GetRecord(kRecA).firstVoid));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(PathRowsTest, TracingFindsTheCellOfAGridAndStoresItsOutline) {
  // Three lines each way at 0, 10 and 20, running 5 past the grid at both ends, so the corners of
  // the cells are crossings and not line ends.
  for (float v : {0.0f, 10.0f, 20.0f}) {
    for (const auto& [a, b] : std::vector<std::pair<TVec3, TVec3>>{{{v, -5, 0}, {v, 25, 0}}, {{-5, v, 0}, {25, v, 0}}}) {
      TEntityRecord line;
      InitEntityRecord(line, TEntityType::line);
      line.pt1 = a;
      line.pt2 = b;
      ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), store.layers[0]));  // the layer the filter walks
    }
  }
  Call(Push(kFilter) + "FILTERINIT\n" + Push(kFilter) + "PUSH2 1\nFILTERTYPE\n" + Push(kPoint) + Push(kHead) + Push(kTail) + Push(kFilter) + "CALLB 164\n",
       [&] { PutVec(kPoint, {15, 5, 0}); });
  // The point (15, 5) lies in the cell from 10 to 20 across and 0 to 10 up, whose outline has four
  // corners and an area of 100.
  EXPECT_EQ(TopInt(), kTraceClosed);
  const testing::TPathChain cell{GetLong(kHead), GetLong(kTail)};
  EXPECT_EQ(CountPathVertices(cell.head), 4);
  float area = 0;
  PathArea(cell.head, area);
  EXPECT_NEAR(area, 100, 1e-2);
  // Copies, because freeing takes the two ends by reference. The traced chain belongs to no
  // entity, so the test has to free it.
  TEntityAddress head = cell.head, tail = cell.tail;
  FreePathChain(DrawingStore(), head, tail);

  // B165: a stored polyline with its measures; around no contour, nothing at all.
  const auto traceStore = [&](const TVec3& p) {
    // The point is pushed first and stays at the bottom while the filter instructions use up their
    // own arguments above it. The remaining arguments follow, so the row finds the eight in order.
    Call(Push(kPoint) + Push(kFilter) + "FILTERINIT\n" + Push(kFilter) + "PUSH2 1\nFILTERTYPE\n" + Push(kFilter) + "PUSH4R 1\nPUSH4R 2\n" + Push(kHead) +
             Push(Long(store.layers[1])) + Push(kReal1) + Push(kReal2) + "CALLB 165\n",
         [&] {
           PutVec(kPoint, p);
           // Starts as nil, so that after a trace that finds nothing the test can see it was left
           // alone.
           PutLong(kHead, NilAddress());
         });
    EXPECT_EQ(Depth(), 1);
    return TopBool();
  };
  ASSERT_TRUE(traceStore({5, 15, 0}));
  const TEntityRecord outline = Stored(GetLong(kHead));
  EXPECT_EQ(outline.type, TEntityType::polyline);
  EXPECT_TRUE(SameAddress(outline.layer, store.layers[1]));
  // Area and length of one 10 by 10 cell, 100 and 40, come back through the two reals.
  EXPECT_NEAR(Real(kReal1), 100, 1e-2);
  EXPECT_NEAR(Real(kReal2), 40, 1e-2);
  const std::string before = testing::DumpDrawing();
  // Far outside the grid there is no contour: the answer is false, and the dumps before and after
  // must not differ.
  EXPECT_FALSE(traceStore({500, 500, 0}));
  EXPECT_TRUE(IsNilAddress(GetLong(kHead)));
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(PathRowsTest, AFailedCopyLeavesTheDestinationAndTheStoreAsTheyWere) {
  const testing::TPathChain source = testing::BuildPath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // Two vertices of its own, so a partly finished copy would show as extra ones behind them.
  const testing::TPathChain dest = testing::BuildPath({{5, 5}, {6, 5}});
  const auto copy = [&] {
    Call(Push(kHead) + Push(kTail) + Push(kHead2) + Push(kTail2) + "CALLA 204\n", [&] {
      PutLong(kHead, source.head);
      PutLong(kTail, source.tail);
      PutLong(kHead2, dest.head);
      PutLong(kTail2, dest.tail);
    });
  };
  const std::int32_t used = testing::UsedPieces(DrawingStore());
  {
    // Room for two pieces, while the copy needs four, so it has to fail after it has begun.
    testing::TStoreFilledBut room(DrawingStore(), 2);
    testing::TDiskFull full;
    copy();
    EXPECT_EQ(Sys().vm.state, kVmEnded);
    EXPECT_EQ(LastInfo(), "{1613} 0");
    // The macro's longs must still hold the old ends, as the row writes them on success alone.
    EXPECT_TRUE(SameAddress(GetLong(kHead2), dest.head));
    EXPECT_TRUE(SameAddress(GetLong(kTail2), dest.tail));
  }
  // Counted after the filling is undone at the end of the block, so a piece left over from the
  // failed copy would show.
  EXPECT_EQ(testing::UsedPieces(DrawingStore()), used);
  EXPECT_EQ(testing::PathXs(dest), (std::vector<float>{5, 6}));
  EXPECT_EQ(CheckDrawingStore(), 0);
  // The same macro now succeeds, 2 + 4 vertices, which shows that the failure left a chain that
  // can still be extended.
  copy();
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(CountPathVertices(GetLong(kHead2)), 6);
}

TEST_F(PathRowsTest, ForgedHeadsTailsAndVerticesChangeNothing) {
  const testing::TPathChain chain = testing::BuildPath({{0, 0}, {10, 0}, {10, 10}});
  const testing::TPathChain other = testing::BuildPath({{50, 50}, {60, 50}});
  const TEntityRecord polyline = StoredPolyline({{0, 0}, {1, 0}, {1, 1}});
  // The address is kept before the chain is freed, so it afterwards names a slot that is no longer
  // in use.
  TEntityAddress freeSlot = other.tail;
  {
    TEntityAddress h = other.head, t = other.tail;
    FreePathChain(DrawingStore(), h, t);
  }
  struct Forgery {
    const char* name;
    TEntityAddress head, tail;
  } const forgeries[] = {
      {"a free slot as head", freeSlot, chain.tail},
      {"an entity as head", polyline.addr, chain.tail},
      {"a free slot as tail", chain.head, freeSlot},
      {"an entity as tail", chain.head, polyline.addr},
      {"the middle vertex as tail", chain.head, testing::ReadPath(chain.head)[1].addr},
      {"another chain's vertex as tail", chain.head, polyline.lastVertex},
      {"a tail without a head", NilAddress(), chain.tail},
  };
  const std::string before = testing::DumpDrawing();
  const std::int32_t used = testing::UsedPieces(DrawingStore());
  for (const Forgery& f : forgeries) {
    SCOPED_TRACE(f.name);
    const auto withChain = [&](const std::string& code, std::int16_t error) {
      // Clears the recorded messages, so LastInfo speaks of this run and not of an earlier one.
      status.calls.clear();
      Call(code, [&] {
        TPathCursor c;
        InitPathCursor(c);
        // The cursor is a real middle vertex of the good chain, so a refusal is due to the forged
        // ends.
        c = testing::ReadPath(chain.head)[1];
        PutCursor(c);
        PutLong(kHead, f.head);
        PutLong(kTail, f.tail);
        PutLong(kHead2, chain.head);
        PutLong(kTail2, chain.tail);
      });
      // With an expected error the machine must have ended; with 0 the row ignores the forgery and
      // the macro runs on to its HALT.
      EXPECT_EQ(Sys().vm.state, error ? kVmEnded : kVmHalted) << code;
      if (error) {
        EXPECT_EQ(LastInfo(), "{" + N(error) + "} 0") << code;
      }
      EXPECT_EQ(Long(GetLong(kHead)), Long(f.head)) << code;
      EXPECT_EQ(Long(GetLong(kTail)), Long(f.tail)) << code;
    };
    withChain(Push(kCur) + Push(kHead) + Push(kTail) + "CALLA 200\n", 1613);
    withChain(Push(kCur) + Push(Long(chain.head)) + Push(kHead) + Push(kTail) + "CALLA 213\n", 1613);
    // The forged pair serves first as the source and then as the destination, with the good chain
    // on the other side.
    withChain(Push(kHead) + Push(kTail) + Push(kHead2) + Push(kTail2) + "CALLA 204\n", 1613);
    withChain(Push(kHead2) + Push(kTail2) + Push(kHead) + Push(kTail) + "CALLA 204\n", 1613);
    // Unlinking refuses without a message, which the 0 stands for.
    withChain(Push(kCur) + Push(kHead) + Push(kTail) + "CALLA 202\n", 0);
    // Takes the head alone. Where that is genuine the measure goes ahead, which alters macro
    // memory but not the store.
    withChain(Push(Long(f.head)) + Push(0) + Push(kArea) + Push(kMoments) + Push(kCentroid) + "PUSH1 1\nPUSH1 1\nCALLA 227\n", 0);
    EXPECT_EQ(testing::UsedPieces(DrawingStore()), used);
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
  // A203 of a cursor that is no vertex, or links to what is none.
  const TPathCursor middle = testing::ReadPath(chain.head)[1];
  // Two forged addresses and two forged next links; the other field of each pair is genuine, so
  // one bad value has to be enough.
  for (const auto& [addr, next] : std::vector<std::pair<TEntityAddress, TEntityAddress>>{
           {freeSlot, middle.next}, {polyline.addr, middle.next}, {middle.addr, freeSlot}, {middle.addr, polyline.addr}}) {
    Call(Push(kCur) + "CALLA 203\n", [&] {
      TPathCursor c = middle;
      c.addr = addr;
      c.next = next;
      // A point that occurs nowhere in the drawing, so a write that went through would show in the
      // dump at the end.
      c.pnt = {99, 99, 0};
      PutCursor(c);
    });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
  }
  // Inserting after a vertex of another chain, or after nil.
  for (const TEntityAddress after : {polyline.firstVertex, NilAddress(), freeSlot}) {
    Call(Push(kCur) + Push(Long(after)) + Push(kHead) + Push(kTail) + "CALLA 213\n", [&] {
      TPathCursor c;
      InitPathCursor(c);
      PutCursor(c);
      PutLong(kHead, chain.head);
      PutLong(kTail, chain.tail);
    });
    EXPECT_EQ(LastInfo(), "{1613} 0");
  }
  // Compared with the dump taken before the first forgery, so this one check covers the runs above
  // together.
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(testing::PathXs(chain), (std::vector<float>{0, 10, 10}));
}

TEST_F(PathRowsTest, WalksOfAChainRunRoundACycleEndAtTheStoresSlotCount) {
  const testing::TPathChain chain = testing::BuildPath({{0, 0}, {10, 0}, {10, 10}});
  // The tail's next link forged back to the head, as a damaged file may hold it.
  StoreUInt16(RecordPointer(DrawingStore(), chain.tail, true) + 4, static_cast<std::uint16_t>(chain.head.block));
  // The next link fills bytes 4 to 7 of a vertex piece, the block in the first two and the offset
  // in the last two; both halves are needed to close the circle.
  StoreUInt16(RecordPointer(DrawingStore(), chain.tail, true) + 6, static_cast<std::uint16_t>(chain.head.offset));
  float area = 0;
  TVec3 moments{}, centroid{};
  Centroid(chain.head, true, true, area, moments, centroid);
  // The macro reaching its HALT is the point: the walk has to end although the links do not.
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  Call(Push(Long(chain.head)) + "CALLA 205\n" + Push(Long(chain.head)) + Push(Long(chain.tail)) + "CALLA 226\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  // The count can exceed the three real vertices, because the walk goes round until its limit; the
  // test asks for no exact number.
  EXPECT_GE(StackAt<std::int16_t>(0), 3);
  // Nothing appends to it: its tail is no end.
  Call(Push(kHead) + Push(kTail) + Push(kHead2) + Push(kTail2) + "CALLA 204\n", [&] {
    PutLong(kHead, chain.head);
    PutLong(kTail, chain.tail);
    // An empty destination is sound, so error 1613 here can come from the circular source alone.
    PutLong(kHead2, NilAddress());
    PutLong(kTail2, NilAddress());
  });
  EXPECT_EQ(LastInfo(), "{1613} 0");
  EXPECT_TRUE(IsNilAddress(GetLong(kHead2)));
}

}  // namespace
}  // namespace path_rows_test
}  // namespace kv
