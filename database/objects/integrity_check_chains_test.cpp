// The check against damage in the chains that hang below records: attributes (of entities, layers,
// symbol definitions and the drawing), path vertices, holes, sub-contours, wall items, wall
// dimension points, symbol definitions and their members. A chain that its readers cannot walk to
// its end hides records from every command, so the check must call such a drawing damaged.
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/symbol_fixture.h"

namespace kv {
namespace {

using testing::Nil;
using testing::TSymbolFixture;

// Limit for one walk in TReach. A chain whose links come round again ends after 10,000 steps, and
// its records are counted again on every round.
constexpr int kWalkBound = 10000;

// ---- A drawing with a chain of three records of every kind ---------------------------------------

struct TChainHeads {
  // Every member has the same type, so the table of damages below can name a chain by a pointer to
  // member.
  TEntityAddress lineAttributes, layerAttributes, drawingAttributes, definitionAttributes;
  TEntityAddress polylineVertices, contourVertices, surfaceVertices;
  TEntityAddress holes, contours, wallItems, dimensionPoints, definitions, members;
};

class TChildDrawing : public TSymbolFixture {
 public:
  // Most sections keep one order: the owner is stored first, its children are added while its head
  // and tail links change in the record in memory, and a second write stores those links. Without
  // that second write the stored owner would not name its new chain. The heads kept in chains are
  // where the tests start to damage links.
  TChildDrawing() {
    heads.line = AddLine(layers[0], 0);
    TEntityRecord line = Entity(heads.line);
    for (int i = 0; i < 3; ++i) AddAttributeTo(line.attrHead, line.attrTail, i);
    Require(WriteEntityPieces(line), "the line's attributes");
    chains.lineAttributes = line.attrHead;

    TLayerRecord layer = Layer(layers[0]);
    for (int i = 0; i < 3; ++i) AddAttributeTo(layer.attrHead, layer.attrTail, i);
    Require(WriteLayer(layer), "the layer's attributes");
    chains.layerAttributes = layer.attrHead;

    // The drawing has no record of its own here, so the head and tail are collected in locals and
    // then handed to the settings.
    TEntityAddress head = Nil(), tail = Nil();
    for (int i = 0; i < 3; ++i) AddAttributeTo(head, tail, i);
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);
    chains.drawingAttributes = head;

    TEntityRecord polygon = Polygon(4, 10);
    Require(AddEntity(polygon, CurrentEntityStyle(), layers[0]), "the polygon");
    for (int i = 0; i < 3; ++i) {
      TEntityRecord hole = Polygon(3, 11 + i);
      Require(AddHoleRecord(polygon, hole), "a hole");
    }
    chains.holes = polygon.firstHole;

    TEntityRecord polyline;
    InitEntityRecord(polyline, TEntityType::polyline);
    Require(AddEntity(polyline, CurrentEntityStyle(), layers[0]), "the polyline");
    // The vertices are appended through the record's own links, so the polyline must be updated
    // before the sub-contours are added to it.
    for (int i = 0; i < 3; ++i) AppendVertex(polyline.firstVertex, polyline.lastVertex, i);
    Require(UpdateEntity(polyline), "the polyline's path");
    for (int c = 0; c < 3; ++c) {
      TEntityRecord contour;
      Require(AddSubContour(polyline, contour), "a sub-contour");
      // Contour c gets the numbers 10c to 10c + 2, so the three paths differ: 0 to 2, 10 to 12 and
      // 20 to 22.
      for (int i = 0; i < 3; ++i) AppendVertex(contour.firstVertex, contour.lastVertex, 10 * c + i);
      Require(WriteSubContour(contour), "a sub-contour's path");
      // Only the path of the first sub-contour is damaged by the tests; the paths of the other two
      // stay whole.
      if (c == 0) chains.contourVertices = contour.firstVertex;
    }
    chains.polylineVertices = polyline.firstVertex;
    chains.contours = polyline.firstVoid;

    TEntityRecord surface;
    InitEntityRecord(surface, TEntityType::revsurf);
    Require(AddEntity(surface, CurrentEntityStyle(), layers[0]), "the surface");
    for (int i = 0; i < 3; ++i) AppendVertex(surface.firstVertex, surface.lastVertex, i);
    Require(UpdateEntity(surface), "the surface's path");
    chains.surfaceVertices = surface.firstVertex;

    TEntityRecord wall;
    InitEntityRecord(wall, TEntityType::wall);
    wall.Bound = StraightAxis(0, 100);
    Require(AddEntity(wall, CurrentEntityStyle(), layers[0]), "the wall");
    for (int i = 0; i < 3; ++i) {
      TEntityRecord opening;
      InitEntityRecord(opening, TEntityType::wallOpen);
      // The three openings start at 10, 40 and 70, so no two share a place on the wall.
      opening.Bound = StraightAxis(10 + 30 * i, 20);
      Require(AddWallItem(opening, wall), "an opening");
    }
    Require(UpdateEntity(wall), "the wall's items");
    chains.wallItems = wall.firstItem;

    TEntityRecord dimension;
    InitEntityRecord(dimension, TEntityType::wallDim);
    Require(AddEntity(dimension, CurrentEntityStyle(), layers[0]), "the wall dimension");
    for (int i = 0; i < 3; ++i) {
      TWallDimSub point;
      InitWallDimSub(point);
      // The positions 0, 10 and 20 rise in the order of insertion. Only the first of the
      // dimension's two point chains is filled.
      point.SetSecondPosition(10.0f * i);
      Require(InsertWallDimSubSorted(point, dimension.firstSub1, dimension.lastSub1), "a dimension point");
    }
    Require(UpdateEntity(dimension), "the dimension's points");
    chains.dimensionPoints = dimension.firstSub1;

    // Three definitions make the definition list itself a chain of three. Only the door gets
    // members and attributes.
    const TEntityAddress door = Define("door");
    Define("window");
    Define("stair");
    for (int i = 0; i < 3; ++i) Require(!IsNilAddress(AddMember(door, Line(100 + i, 0), "n")), "a member");
    // Read after the members were added: the write below stores the whole definition, and a copy
    // read earlier would put back links from before the members.
    TSymbolDefRecord definition = Def(door);
    for (int i = 0; i < 3; ++i) AddAttributeTo(definition.attrHead, definition.attrTail, i);
    Require(WriteSymbolDef(definition), "the definition's attributes");
    // The case further down that takes the first member from the first definition needs the door
    // to stand first in this list.
    chains.definitions = FirstSymbolDef();
    chains.members = definition.first;
    chains.definitionAttributes = definition.attrHead;
  }

  // The line is the owner of an attribute chain and also the foreign record that damaged links are
  // made to lead to.
  struct {
    TEntityAddress line;
  } heads;
  TChainHeads chains;

  // The records of a chain by their stored next links (every chain keeps it at bytes 4-7 of its
  // record's first piece).
  static std::vector<TEntityAddress> Records(TEntityAddress head) {
    std::vector<TEntityAddress> records;
    // Follows the raw next links without asking what kind of record they lead to. The limit of 100
    // ends the walk when the links form a circle.
    for (TEntityAddress at = head; !IsNilAddress(at) && records.size() < 100; at = GetStoredNext(DrawingStore(), at))
      records.push_back(at);
    return records;
  }

  // A used slot of the store made free again.
  TEntityAddress FreeSlot() {
    // Taking a slot and giving it back yields an address that lies in an existing block on a slot
    // boundary, so only the slot's used mark tells that a link to it is wrong.
    TEntityAddress a;
    std::uint8_t* p = nullptr;
    Require(AllocRecordSlot(Store(), a, p), "a slot");
    Require(FreeRecordSlot(Store(), a), "freeing the slot");
    return a;
  }

 private:
  // The fatal assertions of the test library return from the function and cannot stand in a
  // constructor, so a failed step is recorded here and building goes on.
  static void Require(bool done, const char* what) {
    if (!done) ADD_FAILURE() << "cannot build " << what;
  }

  static void AddAttributeTo(TEntityAddress& head, TEntityAddress& tail, int n) {
    TAttributeRecord a;
    // The middle attribute of three is a string and the outer two are integers, so each attribute
    // chain mixes kinds.
    InitAttribute(a, n == 1 ? kAttrString : kAttrInteger);
    a.name = TShortString("a" + std::to_string(n));
    a.str = TShortString("text");
    a.Int = static_cast<std::int16_t>(n);
    Require(AddAttribute(a, head, tail), "an attribute");
  }

  static void AppendVertex(TEntityAddress& head, TEntityAddress& tail, int n) {
    TPathCursor vertex;
    InitPathCursor(vertex);
    // The second coordinate alternates between 0 and 1: the numbers 0, 1, 2 give the points (0,
    // 0), (1, 1), (2, 0).
    vertex.pnt = {float(n), float(n % 2), 0};
    Require(AppendPathVertex(vertex, head, tail), "a vertex");
  }
};

// ---- What the readers reach, walked with their own functions -------------------------------------

class TReach {
 public:
  // Serves as the measure of what damage hides, independent of the check. A record reached twice
  // counts twice, so a circle or a link into a foreign chain can keep the count or raise it; a
  // count below that of the whole drawing proves that records are out of reach. Named views and
  // selection sets are not counted.
  int Count() {
    n_ = 0;
    Attributes(DrawingSettings().AttributeHead());
    Layers(DrawingState().firstLayer);
    // The scratch layer stands outside the layer list, so one layer is read and its next link is
    // not followed.
    Layers(DrawingState().scratchLayer, 1);
    TEntityAddress at = FirstSymbolDef();
    for (int i = 0; i < kWalkBound && !IsNilAddress(at); ++i) {
      TSymbolDefRecord definition;
      // A definition that cannot be read ends the walk, as its next link is unknown; everything
      // behind it drops out of the count.
      if (!ReadSymbolDef(definition, at)) break;
      ++n_;
      Attributes(definition.attrHead);
      Entities(definition.first, 0);
      at = definition.next;
    }
    return n_;
  }

 private:
  void Layers(TEntityAddress at, int most = kWalkBound) {
    for (int i = 0; i < most && !IsNilAddress(at); ++i) {
      TLayerRecord layer;
      if (!ReadLayer(at, layer)) return;
      ++n_;
      Attributes(layer.attrHead);
      Entities(layer.first, 0);
      at = layer.next;
    }
  }

  // The depth is 0 for the entities of layers and definitions and 1 for the items of a wall. A
  // record that cannot be read ends the chain.
  void Entities(TEntityAddress at, int depth) {
    for (int i = 0; i < kWalkBound && !IsNilAddress(at); ++i) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) return;
      ++n_;
      Attributes(r.attrHead);
      Children(r, depth);
      at = r.next;
    }
  }

  // The type code alone decides which links are followed. A damaged code therefore hides the real
  // children, or sends the walk down links that belong to another type.
  void Children(const TEntityRecord& r, int depth) {
    TRecordStore& store = DrawingStore();
    switch (r.type) {
      case TEntityType::polygon:
      case TEntityType::slab3d:
        // The callback's result limits this walk by the running total, 100,000 records, and not by
        // the holes of this polygon.
        ForEachHole(store, r.firstHole, [&](const TEntityRecord& hole) {
          ++n_;
          Attributes(hole.attrHead);
          return n_ < 10 * kWalkBound;
        });
        break;
      case TEntityType::polyline: {
        n_ += CountPathVertices(r.firstVertex);
        TEntityAddress at = r.firstVoid;
        for (int i = 0; i < kWalkBound && !IsNilAddress(at); ++i) {
          TEntityRecord contour;
          // An unreadable sub-contour loses the ones after it too, but the vertices of the
          // polyline's own path have been counted already.
          if (!ReadSubContour(contour, at, store)) break;
          ++n_;
          n_ += CountPathVertices(contour.firstVertex);
          Attributes(contour.attrHead);
          at = contour.next;
        }
        break;
      }
      case TEntityType::revsurf: n_ += CountPathVertices(r.firstVertex); break;
      case TEntityType::wall:
        // Items are entered from depth 0 only. If a damaged item link leads to a wall, perhaps the
        // same one, that wall is counted but its items are not walked, so the recursion cannot run
        // on without end.
        if (depth == 0) Entities(r.firstItem, depth + 1);
        break;
      case TEntityType::wallDim:
        // Both point chains are walked, since a damaged byte can give the second, empty one a
        // head.
        for (TEntityAddress at : {r.firstSub1, r.firstSub2}) {
          for (int i = 0; i < kWalkBound && !IsNilAddress(at); ++i) {
            TWallDimSub point;
            if (!ReadWallDimSub(point, at)) break;
            ++n_;
            at = point.Next();
          }
        }
        break;
      default: break;
    }
  }

  void Attributes(TEntityAddress at) {
    for (int i = 0; i < kWalkBound && !IsNilAddress(at); ++i) {
      TAttributeRecord a;
      if (!ReadAttribute(a, at)) return;
      ++n_;
      at = a.next;
    }
  }

  int n_ = 0;
};

// ---- Damage to the links of each kind of chain ---------------------------------------------------

TEST(IntegrityChains, EveryKindOfChainThatEndsShortIsDamage) {
  // Each chain holds three records a, b, c. The damages: b's next link cut; a's next into a free
  // slot; b's next back to a; a's next into the first line, a record of another kind; a's next
  // past b to c. A hole link into a free slot is an unsound address (55); the entity chains keep
  // the codes of their links (10 cut, 36 a next address that is unsound, 1 a record named next
  // that does not link back).
  enum { kCut, kFree, kLoop, kWrongKind, kSkip, kDamages };
  // The order must match the enum above, because the damage number is the index here and in the
  // codes of each case.
  static const char* const kDamageNames[kDamages] = {"cut", "into a free slot", "loop", "wrong kind", "skip"};
  struct Case {
    const char* chain;
    TEntityAddress TChainHeads::*head;
    int codes[kDamages];
  };
  // Short names keep the table readable as columns: cut, free slot, loop, wrong kind, skip.
  constexpr int A = kCheckAttributeChain;
  constexpr int P = kCheckPathChain;
  constexpr int H = kCheckHoleChain;
  constexpr int S = kCheckSubContourChain;
  constexpr int W = kCheckWallDimensionChain;
  constexpr int D = kCheckSymbolDefList;
  const Case cases[] = {
      {"attributes of an entity", &TChainHeads::lineAttributes, {A, A, A, A, A}},
      {"attributes of a layer", &TChainHeads::layerAttributes, {A, A, A, A, A}},
      {"attributes of the drawing", &TChainHeads::drawingAttributes, {A, A, A, A, A}},
      {"attributes of a symbol definition", &TChainHeads::definitionAttributes, {A, A, A, A, A}},
      {"vertices of a polyline", &TChainHeads::polylineVertices, {P, P, P, P, P}},
      {"vertices of a sub-contour", &TChainHeads::contourVertices, {P, P, P, P, P}},
      {"vertices of a surface of revolution", &TChainHeads::surfaceVertices, {P, P, P, P, P}},
      {"holes", &TChainHeads::holes, {H, 55, H, H, H}},
      {"sub-contours", &TChainHeads::contours, {S, S, S, S, S}},
      {"wall items", &TChainHeads::wallItems, {10, 36, 1, 1, 1}},
      {"wall dimension points", &TChainHeads::dimensionPoints, {W, W, W, W, W}},
      {"symbol definitions", &TChainHeads::definitions, {D, D, D, D, D}},
      {"symbol members", &TChainHeads::members, {10, 36, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    for (int damage = 0; damage < kDamages; ++damage) {
      SCOPED_TRACE(std::string(c.chain) + ", " + kDamageNames[damage]);
      // Each of the 65 variants, 13 chains with 5 damages, gets a new drawing: the check mends
      // some damage in place, and leftovers of one variant would change the code found for the
      // next.
      TChildDrawing d;
      ASSERT_EQ(CheckDrawingStore(), kCheckSound);
      const std::vector<TEntityAddress> r = TChildDrawing::Records(d.chains.*c.head);
      // The damages below index the records as a = r[0], b = r[1] and c = r[2], so the chain must
      // hold exactly three.
      ASSERT_EQ(r.size(), 3u);
      const int before = TReach().Count();
      // Only one forward link changes. The back links and the tail named by the owner stay as they
      // were, and that disagreement is what gives the damage away: after the cut, b ends the chain
      // while the owner still names c as its last.
      switch (damage) {
        case kCut: SetStoredNext(d.Store(), r[1], Nil()); break;
        case kFree: SetStoredNext(d.Store(), r[0], d.FreeSlot()); break;
        case kLoop: SetStoredNext(d.Store(), r[1], r[0]); break;
        case kWrongKind: SetStoredNext(d.Store(), r[0], d.heads.line); break;
        case kSkip: SetStoredNext(d.Store(), r[0], r[2]); break;
      }
      // A cut, a link into a free slot and a skip hide records from the readers; after a loop or
      // a link out of the chain they may reach as many records, only not the chain's own.
      if (damage != kLoop && damage != kWrongKind) {
        // The readers are counted before the check runs, since a repair by the check could bring
        // the hidden records back.
        EXPECT_LT(TReach().Count(), before);
      }
      EXPECT_EQ(CheckDrawingStore(), c.codes[damage]);
      // The damage has to come out as a code of the check, without a message box shown on the way.
      EXPECT_TRUE(d.MessageBoxes().boxes.empty());
    }
  }
}

// The piece that follows the one at the address.
TEntityAddress PieceAfter(TEntityAddress at) { return LoadAddress(RecordPointer(DrawingStore(), at, false)); }

TEST(IntegrityChains, OwnersNamingTheirChainsWronglyAndRecordsThatAreNotTheirOwnAreDamage) {
  struct Case {
    const char* what;
    int code;
    void (*damage)(TChildDrawing&);
  };
  const Case cases[] = {
      {"a definition more counted than listed", kCheckSymbolDefList,
       [](TChildDrawing&) { SymbolGlobals().SetCount(static_cast<std::int16_t>(SymbolGlobals().Count() + 1)); }},
      {"the drawing's attributes without their head", kCheckAttributeChain,
       [](TChildDrawing&) { DrawingSettings().SetAttributeHead(Nil()); }},
      {"a wall naming a last item but no first", kCheckWallItemChain,
       [](TChildDrawing& d) {
         // The drawing keeps the head of the item chain but not the wall's address, so the wall is
         // found through the owner link of its first item.
         const std::vector<TEntityAddress> items = TChildDrawing::Records(d.chains.wallItems);
         TEntityRecord wall = TSymbolFixture::Entity(TSymbolFixture::Entity(items[0]).ownerWall);
         wall.firstItem = Nil();
         ASSERT_TRUE(WriteEntityPieces(wall));
       }},
      {"a wall whose first item is a line of a layer", kCheckWallItemChain,
       [](TChildDrawing& d) {
         const std::vector<TEntityAddress> items = TChildDrawing::Records(d.chains.wallItems);
         TEntityRecord wall = TSymbolFixture::Entity(TSymbolFixture::Entity(items[0]).ownerWall);
         // The line is sound in itself and stays in its layer's chain; what is wrong is that a
         // wall claims it as an item.
         wall.firstItem = d.heads.line;
         ASSERT_TRUE(WriteEntityPieces(wall));
       }},
      {"a wall whose type code says opening: its items out of reach", kCheckWallItemChain,
       [](TChildDrawing& d) {
         const std::vector<TEntityAddress> items = TChildDrawing::Records(d.chains.wallItems);
         const TEntityAddress wall = TSymbolFixture::Entity(items[0]).ownerWall;
         // Byte 12 of the first piece holds the type code. The item links stay stored, but a
         // reader that goes by the type no longer follows them.
         RecordPointer(DrawingStore(), wall, true)[12] = static_cast<std::uint8_t>(TEntityType::wallOpen);
       }},
      {"a sub-contour whose last piece is another's: the other's path read as its own",
       kCheckSubContourChain,
       [](TChildDrawing& d) {
         const std::vector<TEntityAddress> contours = TChildDrawing::Records(d.chains.contours);
         // A piece begins with the address of the piece after it, so two steps from a record's
         // address reach its third piece.
         const TEntityAddress second = PieceAfter(contours[0]);
         const TEntityAddress otherLast = PieceAfter(PieceAfter(contours[1]));
         // The first sub-contour now consists of its own first and second pieces and the third
         // piece of the second sub-contour. The number of pieces is still right, so counting them
         // would not show the damage.
         StoreAddress(RecordPointer(DrawingStore(), second, true), otherLast);
       }},
      {"a definition naming a last member but no first", kCheckSymbolMembers,
       [](TChildDrawing&) {
         TSymbolDefRecord definition = TSymbolFixture::Def(FirstSymbolDef());
         definition.first = Nil();
         ASSERT_TRUE(WriteSymbolDef(definition));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildDrawing d;
    // Shows that the code found afterwards comes from the damage and not from the way the drawing
    // was built.
    ASSERT_EQ(CheckDrawingStore(), kCheckSound);
    c.damage(d);
    EXPECT_EQ(CheckDrawingStore(), c.code);
  }
}

// ---- A sweep of bit flips over the stored records ------------------------------------------------

// The drawing store's blocks and what the drawing keeps beside them, to bring the drawing back
// after each damaged variant (the check mends some damage in place).
class TStoreSnapshot {
 public:
  // Copies the bytes of every block together with the store's own fields, the drawing state and
  // the symbol globals, since a repair or a damaged walk may touch more than the one byte that was
  // flipped.
  TStoreSnapshot() : store_(DrawingStore()), state_(DrawingState()), symbols_(SymbolGlobals()) {
    for (int b = 0; b < store_.BlockCount; ++b) {
      TStorePage* page = nullptr;
      if (!LoadBlock(store_, b, page, false) || !page) ADD_FAILURE() << "block " << b;
      blocks_.emplace_back(page->bytes, page->bytes + kBlockSize);
    }
  }
  void Restore() {
    // The store's fields go back first, because the loop below takes the block count and the page
    // pointers from them. The bytes are copied straight into those pages without loading, so the
    // blocks must still be in memory at the same places.
    store_ = saved_;
    for (int b = 0; b < store_.BlockCount; ++b) {
      std::memcpy(store_.BlockTable[b].page->bytes, blocks_[static_cast<std::size_t>(b)].data(), kBlockSize);
    }
    DrawingState() = state_;
    SymbolGlobals() = symbols_;
  }

 private:
  TRecordStore& store_;
  // Must stay declared after store_: members are initialised in the order of declaration, and this
  // copy is made through that reference.
  TRecordStore saved_ = store_;
  TDrawingState state_;
  TSymbolGlobals symbols_;
  std::vector<std::vector<std::uint8_t>> blocks_;
};

TEST(IntegrityChains, EveryBitFlipThatHidesRecordsIsFound) {
  TChildDrawing d;
  ASSERT_EQ(CheckDrawingStore(), kCheckSound);
  const int whole = TReach().Count();
  // The slots that hold records: every used slot but the block headers.
  std::vector<TEntityAddress> slots;
  for (int b = 0; b < d.Store().BlockCount; ++b) {
    // The walk starts one slot in, as the block's header takes the first.
    for (int offset = kSlotSize; offset < kBlockSize; offset += kSlotSize) {
      const TEntityAddress at{static_cast<std::int16_t>(b), static_cast<std::int16_t>(offset)};
      if (IsSlotUsed(d.Store(), at)) slots.push_back(at);
    }
  }
  ASSERT_GT(slots.size(), 80u);
  TStoreSnapshot snapshot;
  // Every link byte of every slot (bytes 0-11: the piece link, next and previous), and a sample of
  // the other bytes, each with one bit flipped.
  std::mt19937 random(57);
  int hiding = 0;
  std::vector<std::string> missed;
  for (const TEntityAddress slot : slots) {
    std::vector<int> bytes;
    for (int i = 0; i < 12; ++i) bytes.push_back(i);
    // Picks offsets from 12 up to the last byte of the slot; the same byte may come twice. With
    // the 12 link bytes this makes 18 flips a slot, so at least 1458 variants for the 81 or more
    // slots asked for above. The generator's fixed seed gives the same flips in each run.
    for (int i = 0; i < 6; ++i) bytes.push_back(12 + static_cast<int>(random() % (kSlotSize - 12)));
    for (const int byte : bytes) {
      const int bit = static_cast<int>(random() % 8);
      RecordPointer(d.Store(), slot, true)[byte] ^= static_cast<std::uint8_t>(1u << bit);
      // Only flips that lower the readers' count are put to the check. Others may damage a value
      // or lead to as many records by another way, and the test claims nothing about them. The
      // count comes first because the check can mend the link.
      if (TReach().Count() < whole) {
        ++hiding;
        if (CheckDrawingStore() == kCheckSound) {
          missed.push_back(std::to_string(slot.block) + ":" + std::to_string(slot.offset) + " byte " +
                           std::to_string(byte) + " bit " + std::to_string(bit));
        }
      }
      // Runs after every flip, whether the check was called or not, so that each variant differs
      // from the sound drawing by a single bit.
      snapshot.Restore();
    }
  }
  // Guards against an empty success: if hardly any flip hid records, a list without misses would
  // prove little.
  EXPECT_GT(hiding, 100);
  std::string list;
  for (const std::string& m : missed) list += m + "; ";
  // The misses are gathered and reported together, each with its slot, byte and bit, so that a
  // single variant can be repeated.
  EXPECT_TRUE(missed.empty()) << missed.size() << " of " << hiding << ": " << list;
}

}  // namespace
}  // namespace kv
