// Ten thousand random operations on a drawing of a few hundred entities, with the drawing's
// invariants checked after every one: adding, updating with growing and shrinking chains,
// deleting, moving between layers, reordering, selection sets and attributes, with one layer
// owned, on which every change must be refused and leave the entity as it was.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/invariants.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

constexpr int kSteps = 10000;
constexpr int kLayers = 5;
constexpr int kStartEntities = 300;

class TSoak {
 public:
  // The scratch layer goes in behind the listed ones, so index kLayers - 1 is still the last
  // listed layer. The entities are added before that layer is claimed, while additions to it are
  // still accepted. The claim is made as OWNER and the name then changed to USER, so every later
  // operation meets a layer that belongs to someone else.
  TSoak() : d_(kLayers) {
    layers_ = d_.layers;
    layers_.push_back(DrawingState().scratchLayer);
    for (int i = 0; i < kStartEntities; ++i) Add();
    // The last layer of the list is owned: its entities were there before.
    Sys().userName = "OWNER";
    TLayerRecord owned = d_.Layer(layers_[kLayers - 1]);
    EXPECT_TRUE(ClaimLayer(owned));
    owned_ = owned.addr;
    Sys().userName = "USER";
  }

  // One random operation; its name.
  std::string Step() {
    // The thresholds are cumulative percentages: 15 of 100 draws add, 18 update, 15 delete, and so
    // on, which keeps the number of entities from running away in either direction. Only Add may
    // run with live_ empty, because AnyIndex would otherwise take a remainder by zero.
    const unsigned op = Next(100);
    if (op < 15) return Add();
    if (live_.empty()) return "none";
    if (op < 33) return Update();
    if (op < 48) return Delete();
    if (op < 56) return Move();
    if (op < 60) return Reorder();
    if (op < 72) return Select();
    if (op < 80) return Deselect();
    if (op < 81) return Clear();
    if (op < 92) return AddAttribute();
    if (op < 99) return DeleteAttribute();
    return AutoSelect();
  }

 private:
  unsigned Next(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  TEntityAddress AnyLayer() { return layers_[Next(static_cast<unsigned>(layers_.size()))]; }
  std::size_t AnyIndex() { return Next(static_cast<unsigned>(live_.size())); }
  bool Owned(const TEntityRecord& r) const { return SameAddress(r.layer, owned_); }

  TEntityRecord Read(TEntityAddress at) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, at));
    return r;
  }

  // The raw slots of an entity, following the address at the start of each slot. Comparing them
  // shows changes that a decoded record might hide. The limit of 30 slots ends the walk even if a
  // damaged chain runs in a circle.
  std::string Bytes(TEntityAddress at) {
    std::string bytes;
    for (int i = 0; i < 30 && !IsNilAddress(at); ++i) {
      const std::uint8_t* p = RecordPointer(DrawingStore(), at, false);
      bytes.append(reinterpret_cast<const char*>(p), kSlotSize);
      at = GetAddress(p, 0);
    }
    return bytes;
  }

  TEntityRecord NewRecord() {
    const float x = static_cast<float>(Next(1000));
    switch (Next(4)) {
      case 0: return TDrawingFixture::Polygon(3 + static_cast<int>(Next(34)), x);
      case 1: {
        TEntityRecord c;
        c.type = TEntityType::circle;
        c.Center = {x, x, 0};
        c.Radius = 5;
        return c;
      }
      case 2: {
        TEntityRecord t;
        t.type = TEntityType::chars;
        t.start = {x, 0, 0};
        t.txt = TShortString(std::string(Next(60), 'a'));
        t.aspect = 1;
        return t;
      }
      default: return TDrawingFixture::Line(x, x);
    }
  }

  std::string Add() {
    TEntityRecord r = NewRecord();
    const TEntityAddress layer = AnyLayer();
    // One addition in ten runs with raw access, which gets past the ownership of a layer. It ends
    // right after the call; left on, it would let later operations through that are expected to be
    // refused.
    const bool raw = Next(10) == 0;
    SetRawAccess(raw);
    const bool added = AddEntity(r, CurrentEntityStyle(), layer);
    EndRawAccess();
    EXPECT_EQ(added, raw || !SameAddress(layer, owned_));
    if (added) live_.push_back(r.addr);
    return "add";
  }

  // Changes the geometry (a polygon's vertex count with it) and stores it.
  std::string Update() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    const std::string before = Bytes(r.addr);
    if (r.type == TEntityType::polygon) {
      r.npnts = static_cast<std::int16_t>(3 + Next(34));
      for (int i = 0; i < r.npnts; ++i) r.poly[i] = {float(Next(100)), float(i), 0};
    } else if (r.type == TEntityType::chars) {
      // Texts start with at most 59 characters and can get up to 199 here, or none, so the stored
      // record has to grow and shrink.
      r.txt = TShortString(std::string(Next(200), 'b'));
    } else {
      r.color = static_cast<std::int16_t>(Next(15));
    }
    const bool full = Next(2) == 0;
    const bool stored = full ? StoreEntity(r, false, false, true) : UpdateEntity(r);
    EXPECT_EQ(stored, !Owned(r));
    if (!stored) {
      EXPECT_EQ(Bytes(r.addr), before);
    }
    return "update";
  }

  std::string Delete() {
    const std::size_t i = AnyIndex();
    const TEntityRecord r = Read(live_[i]);
    const std::string before = Bytes(r.addr);
    const bool deleted = DeleteEntity(r);
    EXPECT_EQ(deleted, !Owned(r));
    if (deleted) {
      // Dropped only when the deletion went through: live_ must list just the entities that exist,
      // or a later Read would fail on a stale address.
      live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      EXPECT_EQ(Bytes(r.addr), before);
    }
    return "delete";
  }

  std::string Move() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    // Asked before the layer is overwritten, since Owned looks at the record's layer field. Both
    // ends must be free: a move out of the owned layer, into it or within it is refused. live_
    // stays as it is because a moved entity keeps its address.
    const bool from = !Owned(r);
    r.layer = AnyLayer();
    const bool to = !SameAddress(r.layer, owned_);
    EXPECT_EQ(WriteEntityHeader(r), from && to);
    return "move";
  }

  std::string Reorder() {
    TEntityRecord anchor = Read(live_[AnyIndex()]);
    TEntityRecord record = Read(live_[AnyIndex()]);
    if (Owned(anchor) || Owned(record)) return "reorder skipped";
    EXPECT_TRUE(ReorderEntity(anchor, record));
    return "reorder";
  }

  std::string Select() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    // No ownership test here: entities of the owned layer may be put into a selection set like
    // others.
    EXPECT_TRUE(AddToSelectionSet(static_cast<int>(Next(16)), r));
    return "select";
  }

  std::string Deselect() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    const int n = static_cast<int>(Next(16));
    const bool member = IsInSelectionSet(n, r);
    EXPECT_EQ(RemoveFromSelectionSet(n, r), member);
    // The entity is read again, because r still holds the state from before the removal.
    EXPECT_FALSE(IsInSelectionSet(n, Read(r.addr)));
    return "deselect";
  }

  std::string Clear() {
    ClearSelectionSet(static_cast<int>(Next(16)));
    return "clear";
  }

  // Commands hang attributes only on entities they may change.
  std::string AddAttribute() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    if (Owned(r)) return "attribute skipped";
    TAttributeRecord a;
    InitAttribute(a, static_cast<std::int16_t>(Next(9)));
    a.name = TShortString("A" + std::to_string(Next(50)));
    a.visible = Next(2);
    a.str = TShortString(std::string(Next(81), 's'));
    a.db_name = "T";
    // The qualifier is needed because the member function of the same name hides the free one. The
    // call updates the chain ends in the local record only; StoreEntity then writes them back,
    // without which the stored entity would not know its new attribute.
    EXPECT_TRUE(kv::AddAttribute(a, r.attrHead, r.attrTail));
    EXPECT_TRUE(StoreEntity(r, false, true, false));
    return "attribute";
  }

  std::string DeleteAttribute() {
    TEntityRecord r = Read(live_[AnyIndex()]);
    if (Owned(r) || IsNilAddress(r.attrHead)) return "unattribute skipped";
    // The first, or the one after it.
    TAttributeRecord a;
    EXPECT_TRUE(ReadAttribute(a, r.attrHead));
    // Taking the second attribute now and then exercises removal from behind the head as well as
    // at it. With a single attribute the first is taken, which empties the chain.
    if (Next(2) == 0 && !IsNilAddress(a.next)) {
      EXPECT_TRUE(ReadAttribute(a, a.next));
    }
    kv::DeleteAttribute(a, r.attrHead, r.attrTail);
    EXPECT_TRUE(StoreEntity(r, false, true, false));
    return "unattribute";
  }

  std::string AutoSelect() {
    static const std::uint16_t words[] = {0, 0x8001, 0x8020, 0x8003};
    DrawingSettings().SetAutoSelection(words[Next(4)]);
    return "auto";
  }

  TDrawingFixture d_;
  // The fixed seed, with plain remainders in place of library distributions, gives the same
  // sequence on every run, so a reported step number can be reached again.
  std::mt19937 rng_{20240607u};
  std::vector<TEntityAddress> layers_;  // the list's and the scratch layer
  TEntityAddress owned_;
  std::vector<TEntityAddress> live_;
};

TEST(AccessSoak, TenThousandOperationsKeepTheDrawingSound) {
  TSoak soak;
  ASSERT_EQ(testing::CheckDrawingInvariants(), "");
  testing::TInvariantChecker checker;
  for (int step = 0; step < kSteps; ++step) {
    const std::string op = soak.Step();
    const std::string faults = checker.Check();
    ASSERT_EQ(faults, "") << "after step " << step << " (" << op << ")";
    // The checks inside the operations are EXPECTs, since ASSERT cannot be used in functions that
    // return a value. They do not stop the test themselves, so this ends the loop at the first
    // step that failed one and names its operation.
    if (::testing::Test::HasFailure()) FAIL() << "after step " << step << " (" << op << ")";
  }
}

}  // namespace
}  // namespace kv
