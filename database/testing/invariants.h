#pragma once
// The invariants of a drawing's store, checked from scratch for tests: an empty text when they all
// hold, otherwise one line per fault found.
//   - the layer list is linked both ways from the first to the last layer and holds as many
//     layers as the count says;
//   - every layer's entity chain (the scratch layer's too) is linked both ways, holds cnt readable
//     entities whose stored layer is the layer, and each entity's piece chain is as long as its
//     record needs;
//   - every child chain an entity owns is linked both ways from its head to its tail, each record
//     of it readable and as long as it needs: a polygon's or slab's holes, a polyline's or
//     surface of revolution's vertices, a polyline's sub-contours (with their own vertices and
//     attributes), a wall's items (with their attributes; an opening or junction names the wall)
//     and a wall dimension's two sub-record chains. Child records belong to no layer; a hole holds
//     no holes and a sub-contour no sub-contours;
//   - every attribute chain (of entities, layers and the drawing) is linked both ways from head
//     to tail, each attribute's chain as long as its record needs;
//   - every selection set's buckets hold only live entities carrying the set's bit, as many as
//     the count says, each once, the last bucket is the descriptor's; every entity carrying bit n
//     is in set n;
//   - every used slot of the store (block 0 aside, the header block) is a piece of exactly one of
//     these records, and every piece of them is a used slot.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/entity_layout.h"
#include "database/records/wall_dim_subs.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"

namespace kv::testing {

class TInvariantChecker {
 public:
  std::string Check() {
    faults_.clear();
    entities_.clear();
    limit_ = StoreWalkLimit(DrawingStore());
    ReadBitmaps();
    CheckLayerList();
    CheckAttributeChain(DrawingSettings().AttributeHead(), DrawingSettings().AttributeTail(),
                        TWhat{"drawing", TEntityAddress{}});
    for (int n = 0; n < kSelectionSetCount; ++n) CheckSelectionSet(n);
    CheckSlots();
    return faults_;
  }

 private:
  using TKey = std::uint32_t;
  static TKey Key(TEntityAddress a) {
    return (static_cast<TKey>(static_cast<std::uint16_t>(a.block)) << 16) | static_cast<std::uint16_t>(a.offset);
  }
  // Nil in either form (block -1, or the value 0) is one nil.
  static bool Same(TEntityAddress a, TEntityAddress b) {
    return IsNilAddress(a) ? IsNilAddress(b) : SameAddress(a, b);
  }
  static std::string Text(TEntityAddress a) { return std::to_string(a.block) + ":" + std::to_string(a.offset); }

  void Fault(const std::string& line) {
    if (faults_.size() < 4000) faults_ += line + "\n";
  }

  // What a check is about, put into words only when it fails.
  struct TWhat {
    const char* kind;
    TEntityAddress at;
    const TWhat* owner = nullptr;
    std::string Str() const {
      std::string text = std::string(kind) + " " + Text(at);
      return owner ? text + " of " + owner->Str() : text;
    }
  };

  // Claims the n pieces of a record's chain from its first; with ends, the chain must end there.
  void ClaimPieces(TEntityAddress first, int n, const TWhat& what, bool ends = true) {
    TEntityAddress at = first;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t* p = Piece(at);
      if (!p) return Fault(what.Str() + ": chain ends after " + std::to_string(i) + " at " + Text(at));
      const std::size_t slot = SlotIndex(at);
      if (!used_[slot]) Fault(what.Str() + ": piece " + Text(at) + " is a free slot");
      if (claimed_[slot]++ > 0) Fault(what.Str() + ": piece " + Text(at) + " belongs to two records");
      at = GetAddress(p, 0);
    }
    if (ends && !IsNilAddress(at)) Fault(what.Str() + ": chain longer than " + std::to_string(n) + " pieces");
  }

  // The slot's bytes in the copy of the store; nullptr for an address outside the store.
  const std::uint8_t* Piece(TEntityAddress at) const {
    if (IsNilAddress(at) || at.block < 0 || at.offset < 0 || at.offset >= kBlockSize || at.offset % kSlotSize != 0 ||
        SlotIndex(at) >= used_.size()) {
      return nullptr;
    }
    return image_.data() + static_cast<std::size_t>(at.block) * kBlockSize + static_cast<std::size_t>(at.offset);
  }

  // Reads the entity from the copy of the store, as ReadEntityFrom reads it from the store.
  class TCopySource final : public TPieceSource {
   public:
    TCopySource(const TInvariantChecker& checker, TEntityAddress first) : checker_(checker), next_(first) {}
    const std::uint8_t* Piece(int n) override {
      while (count_ < n && count_ < kMaxEntityPieces) {
        const std::uint8_t* p = checker_.Piece(next_);
        if (!p || !checker_.used_[SlotIndex(next_)]) return nullptr;
        pieces_[count_++] = p;
        next_ = GetAddress(p, 0);
      }
      return n >= 1 && n <= count_ ? pieces_[n - 1] : nullptr;
    }

   private:
    const TInvariantChecker& checker_;
    TEntityAddress next_;
    const std::uint8_t* pieces_[kMaxEntityPieces] = {};
    int count_ = 0;
  };

  bool ReadEntityCopy(TEntityAddress at) { return ReadEntityCopy(at, record_); }
  bool ReadEntityCopy(TEntityAddress at, TEntityRecord& record) const {
    record.addr = at;
    record.store = &DrawingStore();
    TCopySource source(*this, at);
    return DecodeEntity(record, source);
  }

  static std::size_t SlotIndex(TEntityAddress a) {
    return static_cast<std::size_t>(a.block) * kSlotsPerBlock + static_cast<std::size_t>(a.offset / kSlotSize);
  }

  // A copy of every block, and the used slots from the blocks' bitmaps.
  void ReadBitmaps() {
    TRecordStore& store = DrawingStore();
    const std::size_t slots = static_cast<std::size_t>(store.BlockCount) * kSlotsPerBlock;
    image_.assign(static_cast<std::size_t>(store.BlockCount) * kBlockSize, 0);
    used_.assign(slots, 0);
    claimed_.assign(slots, 0);
    ss_.assign(slots, -1);
    for (int block = 0; block < store.BlockCount; ++block) {
      TStorePage* page = nullptr;
      if (!LoadBlock(store, block, page, false) || !page) {
        Fault("block " + std::to_string(block) + " cannot be read");
        continue;
      }
      std::memcpy(image_.data() + static_cast<std::size_t>(block) * kBlockSize, page->bytes, kBlockSize);
      for (int slot = 0; slot < kSlotsPerBlock; ++slot) {
        used_[static_cast<std::size_t>(block) * kSlotsPerBlock + slot] =
            (LoadUInt16(page->bytes + 2 * (slot / 16)) >> (slot % 16)) & 1;
      }
    }
  }

  void CheckLayerList() {
    const TDrawingState& state = DrawingState();
    TEntityAddress previous;
    SetNilAddress(previous);
    TEntityAddress at = state.firstLayer;
    int count = 0;
    for (; !IsNilAddress(at) && count <= limit_; ++count) {
      TLayerRecord layer;
      if (!ReadLayer(at, layer)) return Fault("layer " + Text(at) + " cannot be read");
      if (!Same(layer.prev, previous)) Fault("layer " + Text(at) + ": prev is not " + Text(previous));
      CheckLayer(layer);
      previous = at;
      at = layer.next;
    }
    if (!Same(previous, state.lastLayer)) Fault("the last layer is not " + Text(previous));
    if (count != state.layerCount) {
      Fault("the layer count is " + std::to_string(state.layerCount) + ", the list holds " + std::to_string(count));
    }
    TLayerRecord scratch;
    if (!IsNilAddress(state.scratchLayer)) {
      if (ReadLayer(state.scratchLayer, scratch)) {
        CheckLayer(scratch);
      } else {
        Fault("the scratch layer cannot be read");
      }
    }
  }

  void CheckLayer(const TLayerRecord& layer) {
    const TWhat name{"layer", layer.addr};
    ClaimPieces(layer.addr, kLayerPieces, name);
    CheckAttributeChain(layer.attrHead, layer.attrTail, name);
    TEntityAddress previous;
    SetNilAddress(previous);
    TEntityAddress at = layer.first;
    int count = 0;
    for (; !IsNilAddress(at) && count <= limit_; ++count) {
      const TWhat what{"entity", at, &name};
      if (!ReadEntityCopy(at)) return Fault(what.Str() + " cannot be read");
      if (!Same(record_.prev, previous)) Fault(what.Str() + ": prev is not " + Text(previous));
      if (!Same(record_.layer, layer.addr)) Fault(what.Str() + ": its layer is " + Text(record_.layer));
      const std::size_t slot = SlotIndex(at);
      if (slot >= ss_.size()) return Fault(what.Str() + " lies beyond the store");
      if (ss_[slot] >= 0) Fault(what.Str() + " is in two chains");
      ss_[slot] = record_.ss;
      entities_.push_back(slot);
      ClaimPieces(at, TEntityPieceCount(record_), what);
      CheckAttributeChain(record_.attrHead, record_.attrTail, what);
      CheckChildChains(record_, what);
      previous = at;
      at = record_.next;
    }
    if (!Same(previous, layer.last)) Fault(name.Str() + ": last is not " + Text(previous));
    if (count != layer.cnt) {
      Fault(name.Str() + ": cnt " + std::to_string(layer.cnt) + ", chain " + std::to_string(count));
    }
  }

  // The chains the owner's type holds, as freeing the entity frees them.
  void CheckChildChains(const TEntityRecord& owner, const TWhat& what) {
    switch (owner.type) {
      case TEntityType::polygon:
      case TEntityType::slab3d:
        CheckChildChain(TChild::hole, owner.firstHole, owner.lastHole, owner.addr, what);
        break;
      case TEntityType::polyline:
        CheckChildChain(TChild::vertex, owner.firstVertex, owner.lastVertex, owner.addr, what);
        CheckChildChain(TChild::subContour, owner.firstVoid, owner.lastVoid, owner.addr, what);
        break;
      case TEntityType::revsurf:
        CheckChildChain(TChild::vertex, owner.firstVertex, owner.lastVertex, owner.addr, what);
        break;
      case TEntityType::wall: CheckChildChain(TChild::item, owner.firstItem, owner.lastItem, owner.addr, what); break;
      case TEntityType::wallDim:
        CheckChildChain(TChild::dimSub, owner.firstSub1, owner.lastSub1, owner.addr, what);
        CheckChildChain(TChild::dimSub, owner.firstSub2, owner.lastSub2, owner.addr, what);
        break;
      default: break;
    }
  }

  enum class TChild { hole, vertex, subContour, item, dimSub };
  static const char* Kind(TChild kind) {
    static const char* const names[] = {"hole", "vertex", "sub-contour", "item", "dimension point"};
    return names[static_cast<int>(kind)];
  }

  // Every child record starts with next (bytes 4-7) and previous (8-11) in its first piece. The
  // walk stops at a record whose first piece is claimed already: a cycle, or a record another
  // chain holds, reported once by ClaimPieces.
  void CheckChildChain(TChild kind, TEntityAddress head, TEntityAddress tail, TEntityAddress ownerAt,
                       const TWhat& owner) {
    TEntityAddress previous;
    SetNilAddress(previous);
    TEntityAddress at = head;
    for (int count = 0; !IsNilAddress(at); ++count) {
      const TWhat what{Kind(kind), at, &owner};
      if (count > limit_) return Fault(owner.Str() + ": the " + Kind(kind) + " chain does not end");
      const std::uint8_t* p = Piece(at);
      if (!p || !used_[SlotIndex(at)]) return Fault(what.Str() + " is no used slot");
      if (!Same(GetAddress(p, 8), previous)) Fault(what.Str() + ": prev is not " + Text(previous));
      const bool seen = claimed_[SlotIndex(at)] > 0;
      const TEntityAddress next = GetAddress(p, 4);
      switch (kind) {
        case TChild::vertex: ClaimPieces(at, 1, what); break;
        case TChild::dimSub: ClaimPieces(at, kWallDimSubPieces, what); break;
        default:
          if (seen) {
            ClaimPieces(at, 1, what, false);
          } else if (!CheckChildRecord(kind, at, ownerAt, what)) {
            return;
          }
          break;
      }
      if (seen) return;
      previous = at;
      at = next;
    }
    if (!Same(previous, tail)) Fault(owner.Str() + ": the " + Kind(kind) + " tail is not " + Text(previous));
  }

  // A hole, sub-contour or wall item: an entity record of its own. False when it cannot be read.
  bool CheckChildRecord(TChild kind, TEntityAddress at, TEntityAddress ownerAt, const TWhat& what) {
    // The walks below read no entity records: the child stays as read.
    if (!ReadEntityCopy(at, child_)) {
      Fault(what.Str() + " cannot be read");
      return false;
    }
    const TEntityRecord& r = child_;
    const bool typed = kind == TChild::hole         ? r.type == TEntityType::hole3d
                       : kind == TChild::subContour ? r.type == TEntityType::polyline
                                                    : (r.type == TEntityType::wallOpen ||
                                                       r.type == TEntityType::walljunc ||
                                                       r.type == TEntityType::wallRoof ||
                                                       r.type == TEntityType::wallDimLink);
    if (!typed) Fault(what.Str() + ": type " + std::to_string(static_cast<int>(r.type)));
    if (!IsNilAddress(r.layer)) Fault(what.Str() + ": its layer is " + Text(r.layer));
    ClaimPieces(at, TEntityPieceCount(r), what);
    CheckAttributeChain(r.attrHead, r.attrTail, what);
    if (kind == TChild::hole && (!IsNilAddress(r.firstHole) || !IsNilAddress(r.lastHole))) {
      Fault(what.Str() + ": a hole with holes");
    }
    if (kind == TChild::subContour) {
      CheckChildChain(TChild::vertex, r.firstVertex, r.lastVertex, at, what);
      if (!IsNilAddress(r.firstVoid) || !IsNilAddress(r.lastVoid)) Fault(what.Str() + ": sub-contours of its own");
    }
    if ((r.type == TEntityType::wallOpen || r.type == TEntityType::walljunc) && !Same(r.ownerWall, ownerAt)) {
      Fault(what.Str() + ": its wall is " + Text(r.ownerWall));
    }
    return true;
  }

  void CheckAttributeChain(TEntityAddress head, TEntityAddress tail, const TWhat& owner) {
    TEntityAddress previous;
    SetNilAddress(previous);
    TEntityAddress at = head;
    for (int count = 0; !IsNilAddress(at) && count <= limit_; ++count) {
      TAttributeRecord attribute;
      const TWhat what{"attribute", at, &owner};
      if (!ReadAttribute(attribute, at)) return Fault(what.Str() + " cannot be read");
      if (!Same(attribute.prev, previous)) Fault(what.Str() + ": prev is not " + Text(previous));
      ClaimPieces(at, AttributePieceCount(attribute), what);
      previous = at;
      at = attribute.next;
    }
    if (!Same(previous, tail)) Fault(owner.Str() + ": attribute tail is not " + Text(previous));
  }

  void CheckSelectionSet(int n) {
    const TSelectionSet set = GetSelectionSet(n);
    const std::string name = "set " + std::to_string(n);
    std::set<TKey> members;
    TEntityAddress bucket = set.first;
    TEntityAddress lastBucket;
    SetNilAddress(lastBucket);
    for (int i = 0; !IsNilAddress(bucket) && i <= limit_; ++i) {
      ClaimPieces(bucket, 1, TWhat{"bucket", bucket}, false);
      const std::uint8_t* bytes = Piece(bucket);
      if (!bytes) return Fault(name + ": bucket " + Text(bucket) + " cannot be read");
      bool empty = true;
      for (int slot = 1; slot <= kSelectionSlots; ++slot) {
        const TEntityAddress member = GetAddress(bytes, 4 * slot);
        if (IsNilAddress(member)) continue;
        empty = false;
        const std::size_t index = Piece(member) ? SlotIndex(member) : ss_.size();
        if (index >= ss_.size() || ss_[index] < 0) {
          Fault(name + ": member " + Text(member) + " is no live entity");
        } else if (((ss_[index] >> n) & 1) == 0) {
          Fault(name + ": member " + Text(member) + " lacks the bit");
        }
        if (!members.insert(Key(member)).second) Fault(name + ": member " + Text(member) + " twice");
      }
      if (empty) Fault(name + ": bucket " + Text(bucket) + " is empty");
      lastBucket = bucket;
      bucket = GetAddress(bytes, 0);
    }
    if (!Same(lastBucket, set.last)) Fault(name + ": the last bucket is not " + Text(lastBucket));
    if (static_cast<std::int32_t>(members.size()) != set.count) {
      Fault(name + ": count " + std::to_string(set.count) + ", members " + std::to_string(members.size()));
    }
    for (const std::size_t slot : entities_) {
      const TEntityAddress at{static_cast<std::int16_t>(slot / kSlotsPerBlock),
                              static_cast<std::int16_t>(slot % kSlotsPerBlock * kSlotSize)};
      if (((ss_[slot] >> n) & 1) != 0 && !members.count(Key(at))) {
        Fault(name + ": entity " + Text(at) + " carries the bit but is no member");
      }
    }
  }

  // Block 0 is the header block, reserved whole.
  void CheckSlots() {
    for (std::size_t i = kSlotsPerBlock; i < used_.size(); ++i) {
      if (i % kSlotsPerBlock != 0 && used_[i] && !claimed_[i]) {
        Fault("slot " + std::to_string(i / kSlotsPerBlock) + ":" + std::to_string(i % kSlotsPerBlock * kSlotSize) +
              " is used by no record");
      }
    }
  }

  std::string faults_;
  std::vector<std::uint8_t> image_;    // the blocks' bytes as they are now
  std::vector<std::uint8_t> used_;     // by slot index: the bitmap's bit
  std::vector<std::uint8_t> claimed_;  // by slot index: records that hold the piece
  std::vector<std::int32_t> ss_;      // by slot index: a live entity's ss word, -1 for none
  std::vector<std::size_t> entities_;  // the slot indices of the live entities
  std::int32_t limit_ = 0;
  TEntityRecord record_;  // large: one for every entity read
  TEntityRecord child_;   // a hole, sub-contour or wall item being checked
};

inline std::string CheckDrawingInvariants() { return TInvariantChecker().Check(); }

}  // namespace kv::testing
