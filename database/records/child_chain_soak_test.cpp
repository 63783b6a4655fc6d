// Random operations on a drawing of entities that own child chains (polygons with holes,
// polylines with vertices and sub-contours, surfaces of revolution, walls with items, wall
// dimensions with their two point chains), with the drawing's invariants checked after every
// one: adding and copying owners, adding and removing their children, growing and shrinking the
// owner's own chain, moving owners between layers and deleting them.
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/ports/seams.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/invariants.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

constexpr int kSteps = 3000;
constexpr int kLayers = 3;
constexpr int kStartOwners = 40;
// Caps holes, sub-contours, wall items and each of a dimension's two point chains separately, so a
// wall dimension may hold 12 points in all. Vertices that AddChildTo appends to an owner are not
// counted against it.
constexpr int kMostChildren = 6;

// Keeps nothing but addresses between steps: each operation after the first add reads its owner
// afresh from the store, changes that copy and has it written back. A record kept across steps
// would hold stale chain ends as soon as another step touched the same owner.
class TChildSoak {
 public:
  // The layers must be in place before the first AddOwner, since AnyLayer takes a remainder by
  // their number and an empty list would divide by zero.
  TChildSoak() : d_(kLayers) {
    layers_ = d_.layers;
    for (int i = 0; i < kStartOwners; ++i) AddOwner();
  }

  // The limits are cumulative, so the share of an operation is the gap to the limit before it:
  // Copy gets 28 - 14 = 14 in a hundred, and a draw of 45 lands in AddChild (40 to 57). Adding an
  // owner is tried before the test for an empty list, which lets a drawing that has lost all its
  // owners fill up again; the operations after that test index into live_ and need at least one
  // entry.
  std::string Step() {
    const unsigned op = Next(100);
    if (op < 14) return AddOwner();
    if (live_.empty()) return "none";
    if (op < 28) return Copy();
    if (op < 40) return Delete();
    if (op < 58) return AddChild();
    if (op < 72) return RemoveChild();
    if (op < 80) return Update();
    if (op < 86) return Move();
    if (op < 94) return Attribute();
    return Select();
  }

 private:
  // Gives 0 to n - 1; n must not be zero.
  unsigned Next(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  float Coordinate() { return static_cast<float>(Next(1000)); }
  TEntityAddress AnyLayer() { return layers_[Next(static_cast<unsigned>(layers_.size()))]; }
  std::size_t AnyIndex() { return Next(static_cast<unsigned>(live_.size())); }

  // A failed read is recorded but does not stop the step; the test's loop ends the run once the
  // step returns.
  TEntityRecord Read(TEntityAddress at) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, at));
    return r;
  }

  // The chain ends are references into the caller's record, so a new end exists just in memory
  // until the caller writes that record. The names run from C0 to C19, which lets one record
  // receive the same name twice.
  void Attach(TEntityAddress& head, TEntityAddress& tail) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString("C" + std::to_string(Next(20)));
    a.Int = static_cast<std::int16_t>(Next(100));
    EXPECT_TRUE(AddAttribute(a, head, tail));
  }

  // X grows by one from vertex to vertex, so neighbours added by one call never coincide, whatever
  // y is drawn. The caller has to store the record that holds head and tail.
  void AppendVertices(TEntityAddress& head, TEntityAddress& tail, int n) {
    const float x = Coordinate();
    for (int i = 0; i < n; ++i) {
      TPathCursor cursor;
      InitPathCursor(cursor);
      cursor.pnt = {x + static_cast<float>(i), static_cast<float>(Next(50)), 0};
      if (Next(3) == 0) {
        cursor.kind = kSegmentArc;
        cursor.bulge = 0.5f;
      }
      EXPECT_TRUE(AppendPathVertex(cursor, head, tail));
    }
  }

  // Index n of the chain's records, by the owner-kind's walk; nil past the end.
  TEntityAddress NthHole(const TEntityRecord& owner, int n) {
    TEntityAddress found;
    ForEachHole(DrawingStore(), owner.firstHole, [&](const TEntityRecord& hole) {
      found = hole.addr;
      // Counts down once per hole and drops below zero just at the wanted one. For n = 1 and two
      // holes, the first visit leaves 0 and goes on, the second leaves -1 and stops. With a single
      // hole the walk ends at 0, which the test below turns into nil.
      return n-- > 0;
    });
    return n < 0 ? found : TEntityAddress{};
  }
  int CountItems(const TEntityRecord& wall) {
    int n = 0;
    // The condition holds on every visit, so the walk is not cut short.
    ForEachWallItem(wall, [&](const TEntityRecord&) { return ++n > 0; });
    return n;
  }
  // The bound of 1000 ends the count on a chain that runs in a circle. It lies far above
  // kMostChildren, so such a chain counts as full. An unreadable record ends the count without
  // being counted.
  int CountSubs(TEntityAddress head) {
    int n = 0;
    for (TEntityAddress at = head; !IsNilAddress(at) && n < 1000; ++n) {
      TWallDimSub sub;
      if (!ReadWallDimSub(sub, at)) break;
      at = sub.Next();
    }
    return n;
  }
  // Bounded like CountSubs, for the same reason.
  int CountVoids(TEntityAddress head) {
    int n = 0;
    for (TEntityAddress at = head; !IsNilAddress(at) && n < 1000; ++n) {
      TEntityRecord sub;
      if (!ReadSubContour(sub, at, DrawingStore())) break;
      at = sub.next;
    }
    return n;
  }

  bool AddHole(TEntityRecord& owner) {
    if (CountHoles(owner) >= kMostChildren) return false;
    TEntityRecord hole;
    // Between 3 and 36 points, the same range that polygons get in NewOwner and Update.
    hole.npnts = static_cast<std::int16_t>(3 + Next(34));
    const float x = Coordinate();
    for (int i = 0; i < hole.npnts; ++i) hole.poly[i] = {x + static_cast<float>(i), static_cast<float>(i % 2), 0};
    EXPECT_TRUE(AddHoleRecord(owner, hole));
    return true;
  }
  bool AddVoid(TEntityRecord& owner) {
    if (CountVoids(owner.firstVoid) >= kMostChildren) return false;
    TEntityRecord sub;
    // The sub-contour is linked to its owner while still empty. Its vertices and attributes are
    // then hung on the record in memory, and WriteSubContour stores the ends; without that last
    // write the stored sub-contour would not know its own chains.
    EXPECT_TRUE(AddSubContour(owner, sub));
    AppendVertices(sub.firstVertex, sub.lastVertex, 2 + static_cast<int>(Next(5)));
    if (Next(3) == 0) Attach(sub.attrHead, sub.attrTail);
    EXPECT_TRUE(WriteSubContour(sub));
    return true;
  }
  bool AddItem(TEntityRecord& wall) {
    if (CountItems(wall) >= kMostChildren) return false;
    static const TEntityType kinds[] = {TEntityType::wallOpen, TEntityType::walljunc, TEntityType::wallRoof,
                                        TEntityType::wallDimLink};
    TEntityRecord item;
    InitEntityRecord(item, kinds[Next(4)]);
    // The item takes over the wall's axis and then its own stretch of it. The start is at most 899
    // and the end is 950, so the start stays before the end.
    item.Bound = wall.Bound;
    SetAxisStart(item.Bound, static_cast<float>(Next(900)));
    SetAxisEnd(item.Bound, 950);
    EXPECT_TRUE(AddWallItem(item, wall));
    // Attributes come after: the item starts with none of its own.
    if (Next(3) == 0) {
      Attach(item.attrHead, item.attrTail);
      EXPECT_TRUE(WriteEntityPieces(item));
    }
    // AddWallItem may have changed the wall's item ends, and this puts them in the store.
    EXPECT_TRUE(UpdateEntity(wall));
    return true;
  }
  bool AddDimensionPoint(TEntityRecord& dimension) {
    // References, not copies, pick one of the two chains: the insertion then changes the ends
    // inside the dimension, and UpdateEntity can store them.
    const bool second = Next(2) == 0;
    TEntityAddress& head = second ? dimension.firstSub2 : dimension.firstSub1;
    TEntityAddress& tail = second ? dimension.lastSub2 : dimension.lastSub1;
    if (CountSubs(head) >= kMostChildren) return false;
    TWallDimSub sub;
    InitWallDimSub(sub);
    // Both positions are drawn without regard to the points already there, so the sorted insertion
    // meets places at the head, in the middle and at the tail.
    sub.SetFirstPosition(Coordinate());
    sub.SetSecondPosition(Coordinate());
    EXPECT_TRUE(InsertWallDimSubSorted(sub, head, tail));
    EXPECT_TRUE(UpdateEntity(dimension));
    return true;
  }

  // Builds a record that is not yet in the drawing. Points and vertices are filled in here,
  // because their ends are stored along with the entity; holes, sub-contours, items and dimension
  // points follow in AddChildTo, once AddEntity has given the owner an address.
  TEntityRecord NewOwner() {
    TEntityRecord r;
    switch (Next(5)) {
      case 0: {
        InitEntityRecord(r, TEntityType::polygon);
        r.npnts = static_cast<std::int16_t>(3 + Next(34));
        const float x = Coordinate();
        for (int i = 0; i < r.npnts; ++i) r.poly[i] = {x + static_cast<float>(i), static_cast<float>(i % 3), 0};
        break;
      }
      case 1:
        InitEntityRecord(r, TEntityType::polyline);
        AppendVertices(r.firstVertex, r.lastVertex, 2 + static_cast<int>(Next(6)));
        r.pclos = true;
        r.Voids = true;
        break;
      case 2:
        InitEntityRecord(r, TEntityType::revsurf);
        AppendVertices(r.firstVertex, r.lastVertex, 2 + static_cast<int>(Next(4)));
        break;
      case 3: {
        InitEntityRecord(r, TEntityType::wall);
        const float x = Coordinate();
        MakeLineAxis(r.Bound, {x, 0, 0}, {x + 1000, 0, 250});
        SetAxisWidth(r.Bound, 30);
        break;
      }
      default: InitEntityRecord(r, TEntityType::wallDim); break;
    }
    return r;
  }

  // Adds a child of the kind the owner holds; false when it holds enough.
  bool AddChildTo(TEntityRecord& r) {
    switch (r.type) {
      case TEntityType::polygon: return AddHole(r);
      case TEntityType::polyline:
        // Half the draws try a sub-contour, and the rest fall through to append a vertex. A
        // polyline that is full of sub-contours returns false here and does not get a vertex
        // instead.
        if (Next(2) == 0) return AddVoid(r);
        [[fallthrough]];
      case TEntityType::revsurf:
        AppendVertices(r.firstVertex, r.lastVertex, 1);
        EXPECT_TRUE(UpdateEntity(r));
        return true;
      case TEntityType::wall: return AddItem(r);
      case TEntityType::wallDim: return AddDimensionPoint(r);
      default: return false;
    }
  }

  // The entity goes in first, since its children need a stored owner. The same r then passes
  // through up to five AddChildTo calls, so each of them has to leave r with the chain ends that
  // the store holds, or the next would link to an outdated end.
  std::string AddOwner() {
    TEntityRecord r = NewOwner();
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), AnyLayer()));
    live_.push_back(r.addr);
    const int children = static_cast<int>(Next(kMostChildren));
    for (int i = 0; i < children; ++i) AddChildTo(r);
    if (Next(4) == 0) {
      Attach(r.attrHead, r.attrTail);
      EXPECT_TRUE(StoreEntity(r, false, true, false));
    }
    return "add";
  }

  std::string Copy() {
    // One copy in four first changes the current layer, so that copies sent to the current layer
    // do not all land in one place.
    if (Next(4) == 0) {
      EXPECT_TRUE(MakeLayerCurrent(AnyLayer(), false));
    }
    const TEntityRecord r = Read(live_[AnyIndex()]);
    TEntityRecord copy;
    EXPECT_TRUE(AddEntityCopy(r, copy, Next(2) == 0, Next(2) == 0));
    live_.push_back(copy.addr);
    return "copy";
  }

  // The address leaves live_ in the same step, because a later step that picked it would read a
  // freed record. Children are not listed in live_ and have to go with their owner.
  std::string Delete() {
    const std::size_t i = AnyIndex();
    EXPECT_TRUE(DeleteEntity(Read(live_[i])));
    live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(i));
    return "delete";
  }

  std::string AddChild() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    return AddChildTo(r) ? "add child" : "add child skipped";
  }

  // Removes the first, second or last child of one of the owner's chains.
  std::string RemoveChild() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    TRecordStore& store = DrawingStore();
    switch (r.type) {
      case TEntityType::polygon: {
        // Asks for the first or second hole; on a polygon with one hole, asking for the second
        // comes back nil and the step is skipped.
        const TEntityAddress at = NthHole(r, static_cast<int>(Next(2)));
        TEntityRecord hole;
        if (IsNilAddress(at) || !ReadHoleRecord(hole, at, store)) return "remove hole skipped";
        DeleteHoleRecord(r, hole);
        break;
      }
      case TEntityType::polyline:
        if (Next(2) == 0) {
          TEntityRecord sub;
          // An owner without sub-contours has nil ends, and the failed read becomes a skip rather
          // than a test failure. Items and dimension points are handled the same way below.
          if (!ReadSubContour(sub, Next(2) == 0 ? r.firstVoid : r.lastVoid, store)) return "remove void skipped";
          EXPECT_TRUE(UnlinkSubContour(r, sub));
          break;
        }
        [[fallthrough]];
      case TEntityType::revsurf: {
        // A chain of two vertices is left alone, so removals never take an owner below the two
        // that NewOwner gives it at least.
        if (CountPathVertices(r.firstVertex) <= 2) return "remove vertex skipped";
        TPathCursor cursor;
        EXPECT_TRUE(ReadPathVertex(cursor, Next(2) == 0 ? r.firstVertex : r.lastVertex, r.firstVertex));
        EXPECT_TRUE(UnlinkPathVertex(cursor, r.firstVertex, r.lastVertex));
        break;
      }
      case TEntityType::wall: {
        TEntityRecord item;
        if (!FetchEntity(item, Next(2) == 0 ? r.firstItem : r.lastItem)) return "remove item skipped";
        UnlinkWallItem(item, r);
        break;
      }
      case TEntityType::wallDim: {
        const bool second = Next(2) == 0;
        TEntityAddress& head = second ? r.firstSub2 : r.firstSub1;
        TEntityAddress& tail = second ? r.lastSub2 : r.lastSub1;
        TWallDimSub sub;
        if (!ReadWallDimSub(sub, Next(2) == 0 ? head : tail)) return "remove point skipped";
        UnlinkWallDimSub(sub, head, tail);
        break;
      }
      default: return "remove skipped";
    }
    // One write serves all kinds: the calls above were given r or its end fields, and the new ends
    // must reach the store. The skips return earlier, with r unchanged. A removed child whose
    // slots stayed in use would show up in the check after this step.
    EXPECT_TRUE(UpdateEntity(r));
    return "remove child";
  }

  // A polygon's own chain grows or shrinks under its holes; the others change colour.
  std::string Update() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    if (r.type == TEntityType::polygon) {
      // The new count may be larger than the old one, so every point is set anew.
      r.npnts = static_cast<std::int16_t>(3 + Next(34));
      for (int i = 0; i < r.npnts; ++i) r.poly[i] = {static_cast<float>(Next(100)), static_cast<float>(i), 0};
    } else {
      r.color = static_cast<std::int16_t>(Next(15));
    }
    // Either way of storing must leave the holes attached, so the draw decides between them.
    EXPECT_TRUE(Next(2) == 0 ? StoreEntity(r, false, false, true) : UpdateEntity(r));
    return "update";
  }

  std::string Move() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    // With three layers, about one move in three names the layer the owner is already on. Just the
    // header is written; the children are not touched.
    r.layer = AnyLayer();
    EXPECT_TRUE(WriteEntityHeader(r));
    return "move";
  }

  // On a sub-contour or wall item where the owner has one, else on the owner.
  std::string Attribute() {
    // A failed read of the child means that there is none, and control goes on to the owner: a
    // polyline without sub-contours fails the first test, is no wall, and gets the attribute
    // itself. Each target is stored by the writer of its own kind.
    TEntityRecord r = Read(live_[AnyIndex()]);
    TEntityRecord child;
    if (r.type == TEntityType::polyline && ReadSubContour(child, r.lastVoid, DrawingStore())) {
      Attach(child.attrHead, child.attrTail);
      EXPECT_TRUE(WriteSubContour(child));
      return "void attribute";
    }
    if (r.type == TEntityType::wall && FetchEntity(child, r.firstItem)) {
      Attach(child.attrHead, child.attrTail);
      EXPECT_TRUE(WriteEntityPieces(child));
      return "item attribute";
    }
    Attach(r.attrHead, r.attrTail);
    EXPECT_TRUE(StoreEntity(r, false, true, false));
    return "attribute";
  }

  // Nothing here takes the owner out of the set again, so later steps also delete, move and copy
  // owners that are selected.
  std::string Select() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    EXPECT_TRUE(AddToSelectionSet(static_cast<int>(Next(16)), r));
    return "select";
  }

  // Declared first, so the drawing is built before the other members and torn down after them.
  TDrawingFixture d_;
  // The fixed seed repeats the same sequence on each run of a build, so a reported step number can
  // be reached again.
  std::mt19937 rng_{20240611u};
  std::vector<TEntityAddress> layers_;
  // The owners added and not yet deleted, each once; their order carries no meaning.
  std::vector<TEntityAddress> live_;
};

TEST(ChildChainSoak, OwnersAndTheirChildrenKeepTheDrawingSound) {
  TChildSoak soak;
  ASSERT_EQ(testing::CheckDrawingInvariants(), "");
  testing::TInvariantChecker checker;
  for (int step = 0; step < kSteps; ++step) {
    const std::string op = soak.Step();
    ASSERT_EQ(checker.Check(), "") << "after step " << step << " (" << op << ")";
    // The expectations inside a step do not stop it, so this ends the run at the first step that
    // failed and names its operation. A failure while the starting owners were added also surfaces
    // here, as step 0.
    if (::testing::Test::HasFailure()) FAIL() << "after step " << step << " (" << op << ")";
  }
}

// The checker itself: each damage to a child chain is reported, none on the sound drawing.
TEST(ChildChainSoak, TheCheckerReportsDamagedChildChains) {
  // Frees every child chain but the holes.
  struct TKeepHoles final : TChildChainPort {
    // Fetched when the object is built, which has to happen before it is installed; afterwards the
    // same call would return this object and the forwarding would never end.
    TChildChainPort& real = ChildChainPort();
    void FreeHoleChain(TEntityRecord&) override {}
    void FreeVertexChain(TEntityRecord& r) override { real.FreeVertexChain(r); }
    void FreeVoidContours(TEntityRecord& r) override { real.FreeVoidContours(r); }
    void FreeWallItems(TEntityRecord& r) override { real.FreeWallItems(r); }
    void FreeWallDimensionChains(TEntityRecord& r) override { real.FreeWallDimensionChains(r); }
  };
  // A small sound drawing, built anew for each case. Its records stay in step with the store, so
  // the cases can start from ends such as polygon.lastHole.
  struct TDrawing {
    TDrawingFixture d{1};
    TEntityRecord polygon, polyline, wall;
    TDrawing() {
      polygon = TDrawingFixture::Polygon(5, 0);
      EXPECT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d.layers[0]));
      for (int i = 0; i < 2; ++i) {
        TEntityRecord hole;
        hole.npnts = 3;
        EXPECT_TRUE(AddHoleRecord(polygon, hole));
      }
      InitEntityRecord(polyline, TEntityType::polyline);
      for (int i = 0; i < 3; ++i) {
        TPathCursor cursor;
        InitPathCursor(cursor);
        EXPECT_TRUE(AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex));
      }
      EXPECT_TRUE(AddEntity(polyline, CurrentEntityStyle(), d.layers[0]));
      InitEntityRecord(wall, TEntityType::wall);
      MakeLineAxis(wall.Bound, {0, 0, 0}, {1000, 0, 250});
      EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
      TEntityRecord opening;
      InitEntityRecord(opening, TEntityType::wallOpen);
      opening.Bound = wall.Bound;
      EXPECT_TRUE(AddWallItem(opening, wall));
      EXPECT_TRUE(UpdateEntity(wall));
    }
  };
  // The fault is a piece of text that the checker's report must contain; an empty one asks for no
  // report at all.
  const struct {
    const char* damage;
    std::function<void(TDrawing&)> apply;
    const char* fault;
  } cases[] = {
      {"none", [](TDrawing&) {}, ""},
      {"holes left behind",
       [](TDrawing& t) {
         TKeepHoles keep;
         // The port is a local object, so it has to be taken out before the lambda returns. EXPECT
         // rather than ASSERT around the deletion makes sure that line is reached.
         InstallChildChainPort(&keep);
         EXPECT_TRUE(DeleteEntity(t.polygon));
         InstallChildChainPort(nullptr);
       },
       "is used by no record"},
      {"a vertex chain round a cycle",
       [](TDrawing& t) {
         TPathCursor tail;
         EXPECT_TRUE(ReadPathVertex(tail, t.polyline.lastVertex, t.polyline.firstVertex));
         // The three vertices now run 1, 2, 3, 1, so the first is reached both from the polyline
         // and from the last vertex.
         tail.next = t.polyline.firstVertex;
         EXPECT_TRUE(WritePathVertex(tail));
       },
       "belongs to two records"},
      {"a hole whose back link is wrong",
       [](TDrawing& t) {
         TEntityRecord hole;
         EXPECT_TRUE(ReadHoleRecord(hole, t.polygon.lastHole, DrawingStore()));
         // Just the back link is damaged: the forward chain still reaches both holes once, so no
         // other rule hides this one.
         hole.prev = hole.addr;
         EXPECT_TRUE(WriteHoleRecord(hole));
       },
       "prev is not"},
      {"an opening naming another wall",
       [](TDrawing& t) {
         TEntityRecord opening;
         EXPECT_TRUE(FetchEntity(opening, t.wall.firstItem));
         opening.ownerWall = t.polygon.addr;
         EXPECT_TRUE(WriteEntityPieces(opening));
       },
       "its wall is"},
  };
  for (const auto& c : cases) {
    TDrawing drawing;
    c.apply(drawing);
    const std::string faults = testing::CheckDrawingInvariants();
    // Searching for an empty text succeeds in any string, so the sound drawing needs this exact
    // comparison.
    if (*c.fault == 0) {
      EXPECT_EQ(faults, "") << c.damage;
    } else {
      EXPECT_NE(faults.find(c.fault), std::string::npos) << c.damage << ": " << faults;
    }
  }
}

}  // namespace
}  // namespace kv
