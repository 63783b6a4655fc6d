#include "database/objects/integrity_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/named_views.h"
#include "database/layers/layers.h"
#include "database/objects/record_objects.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/entity_layout.h"
#include "database/records/entity_record.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/core/stored_reals.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"

namespace kv {
namespace {

constexpr int kMaxCheckedEntities = 300000;
constexpr int kMaxCheckedLayers = 2000;
constexpr int kMaxCheckedViews = 10000;
constexpr int kMaxViewKind = 8;
constexpr int kStoredViewKinds = 4;
constexpr int kCheckTextMax = kShortStringMax;
// Findings of one code traced in full in one run; the rest are counted in one line at the end.
constexpr int kFindingsTracedInFull = 100;

// The trace of one run of the check. A damaged drawing can give the same finding hundreds of
// thousands of times, and a log of them helps nobody: the lines of one entity (or hole, or view)
// are held until it has been looked at, and dropped when every finding among them is of a code
// already traced 100 times. Lines outside such a unit go out at once, a finding's own line only
// while its code is under the limit.
class TCheckTrace {
 public:
  TCheckTrace() : outer_(active) { active = this; }
  ~TCheckTrace() {
    while (!units_.empty()) EndUnit();
    for (const auto& [code, count] : counts_) {
      if (count <= kFindingsTracedInFull) continue;
      TShortString line;
      AssignMessageText(line, kCheckTextMax, Msg(6452));
      AppendInteger(line, kCheckTextMax, code);
      AppendMessageText(line, kCheckTextMax, Msg(6442));
      AppendInteger(line, kCheckTextMax, count - kFindingsTracedInFull);
      Trace(line.View());
    }
    active = outer_;
  }
  TCheckTrace(const TCheckTrace&) = delete;
  TCheckTrace& operator=(const TCheckTrace&) = delete;

  // The run's trace, if a run is under way.
  static TCheckTrace* Active() { return active; }

  void Line(std::string_view text) {
    if (units_.empty()) {
      Trace(text);
    } else {
      held_.emplace_back(text);
    }
  }
  // Counts the finding; false when its own line is to be left out.
  bool Finding(int code) {
    const bool full = ++counts_[code] <= kFindingsTracedInFull;
    if (units_.empty()) return full;
    units_.back().found = true;
    if (full) units_.back().keep = true;
    return true;
  }
  void BeginUnit() { units_.push_back({held_.size()}); }
  void EndUnit() {
    const TUnit unit = units_.back();
    units_.pop_back();
    const bool keep = !unit.found || unit.keep;
    if (!units_.empty()) {
      // An inner unit's lines are the outer one's, kept or dropped with its own findings.
      units_.back().found = units_.back().found || unit.found;
      units_.back().keep = units_.back().keep || unit.keep;
      if (!keep) held_.resize(unit.firstLine);
      return;
    }
    if (keep) {
      for (std::size_t i = unit.firstLine; i < held_.size(); ++i) Trace(held_[i]);
    }
    held_.resize(unit.firstLine);
  }

 private:
  struct TUnit {
    std::size_t firstLine;
    bool found = false;  // a finding was made in it
    bool keep = false;   // one of them of a code still traced in full
  };
  static inline TCheckTrace* active = nullptr;
  TCheckTrace* outer_;
  std::vector<std::string> held_;
  std::vector<TUnit> units_;
  std::map<int, int> counts_;
};

// One entity, hole or view of the check as a unit of its trace.
class TTraceUnit {
 public:
  TTraceUnit() {
    if (TCheckTrace* trace = TCheckTrace::Active()) trace->BeginUnit();
  }
  ~TTraceUnit() {
    if (TCheckTrace* trace = TCheckTrace::Active()) trace->EndUnit();
  }
  TTraceUnit(const TTraceUnit&) = delete;
  TTraceUnit& operator=(const TTraceUnit&) = delete;
};

void CheckTraceLine(std::string_view text) {
  if (TCheckTrace* trace = TCheckTrace::Active()) {
    trace->Line(text);
  } else {
    Trace(text);
  }
}

// Tells a chain whose links run in a circle within about twice the circle's length and without
// memory (Brent's method): a damaged link must not have a walk go round to its count limit, with
// every record checked and traced again on each round.
class TCycleGuard {
 public:
  explicit TCycleGuard(TEntityAddress first) : mark_(first) {}
  // True when next is an address the walk has already been at.
  bool Revisits(TEntityAddress next) {
    if (!IsNilAddress(next) && !IsNilAddress(mark_) && SameAddress(next, mark_)) return true;
    if (++run_ == power_) {
      mark_ = next;
      power_ *= 2;
      run_ = 0;
    }
    return false;
  }

 private:
  TEntityAddress mark_;
  std::int64_t power_ = 1;
  std::int64_t run_ = 0;
};

TRecordStore& StoreOfRecord(const TEntityRecord& record) { return record.store ? *record.store : DrawingStore(); }

// The pieces of the drawing store that the records checked so far in one run hold. A piece that
// the chain of a second record leads to as well is one record's only: a damaged piece link has
// joined the other to it, and what that record reads from there is not its own.
//
// Block 0 is the drawing's header block, which holds no record: its slots start claimed.
class TPieceClaims {
 public:
  TPieceClaims() : outer_(active) {
    for (std::size_t w = 0; w < kHeaderWords; ++w) few_[fewCount_++] = {w, ~std::uint64_t{0}};
    active = this;
  }
  ~TPieceClaims() { active = outer_; }
  TPieceClaims(const TPieceClaims&) = delete;
  TPieceClaims& operator=(const TPieceClaims&) = delete;

  static TPieceClaims* Active() { return active; }

  // False when the piece was claimed before in this run. Pieces of other stores are not kept.
  bool Claim(const TRecordStore& store, TEntityAddress at) {
    if (&store != &DrawingStore()) return true;
    const std::size_t slot = static_cast<std::size_t>(at.block) * kSlotsPerBlock +
                             static_cast<std::size_t>(at.offset / kSlotSize);
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    std::uint64_t& word = Word(slot / 64);
    if ((word & bit) != 0) return false;
    word |= bit;
    return true;
  }

 private:
  static constexpr std::size_t kHeaderWords = kSlotsPerBlock / 64;
  static constexpr std::size_t kFewWords = 16;
  struct TFewWord {
    std::size_t index;
    std::uint64_t bits;
  };

  // The check of one record on its way in (an import checks every entity) claims a few words
  // only: they stay in a short list, and a run that claims more moves to a map of the store. A
  // map from the start would be cleared up to the record's block at each such check, as large as
  // the drawing.
  std::uint64_t& Word(std::size_t index) {
    if (words_.empty()) {
      for (std::size_t k = 0; k < fewCount_; ++k)
        if (few_[k].index == index) return few_[k].bits;
      if (fewCount_ < kFewWords) {
        few_[fewCount_] = {index, 0};
        return few_[fewCount_++].bits;
      }
      std::size_t top = index;
      for (std::size_t k = 0; k < fewCount_; ++k) top = std::max(top, few_[k].index);
      words_.assign(top + 1, 0);
      for (std::size_t k = 0; k < fewCount_; ++k) words_[few_[k].index] = few_[k].bits;
    }
    if (index >= words_.size()) words_.resize(std::max<std::size_t>(index + 1, 2 * words_.size()), 0);
    return words_[index];
  }

  static inline TPieceClaims* active = nullptr;
  TPieceClaims* outer_;
  TFewWord few_[kFewWords];
  std::size_t fewCount_ = 0;
  std::vector<std::uint64_t> words_;
};

// A record's own walk of its pieces: how many, and whether one of them was another record's.
struct TCheckPieceWalk {
  std::int32_t pieces = 0;
  bool shared = false;
};

// CheckChainAddress, traced or quiet. With walk, the record's own pieces are counted and claimed.
bool SoundChain(TEntityAddress address, TRecordStore& store, bool trace, TCheckPieceWalk* walk = nullptr);

// The pieces of the record at the address, claimed for it; -1 when its chain is not sound or holds
// a piece of another record. A record whose chain is longer or shorter than its kind takes has a
// link that leads out of it, so what it holds past that point is not its own.
std::int32_t RecordPieces(TRecordStore& store, TEntityAddress address) {
  TCheckPieceWalk walk;
  return SoundChain(address, store, false, &walk) && !walk.shared ? walk.pieces : -1;
}

// Nil in either of its stored forms counts as the same "none".
bool SameLink(TEntityAddress a, TEntityAddress b) {
  if (IsNilAddress(a) || IsNilAddress(b)) return IsNilAddress(a) && IsNilAddress(b);
  return SameAddress(a, b);
}

// Walks a doubly linked chain of child records from its head as the chain's readers walk it.
// read(at, next, prev) reads the record at the address into its two links and answers whether it
// is a record of the chain's kind. The chain is whole when the walk ends at the owner's tail and
// every record names the one before it as its previous. The back-link test also ends a chain that
// comes round again: the first record met a second time is met from another record than before
// (or, for the head, from any), so the walk never runs to its bound on a circle.
template <class Read>
bool WholeChain(TRecordStore& store, TEntityAddress head, TEntityAddress tail, Read&& read) {
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress before;
  SetNilAddress(before);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i <= limit; ++i) {
    if (IsNilAddress(at)) return SameLink(before, tail);
    TEntityAddress next, prev;
    if (!read(at, next, prev) || !SameLink(prev, before)) return false;
    before = at;
    at = next;
  }
  return false;
}

bool IsWallItemType(TEntityType type) {
  return type == TEntityType::wallOpen || type == TEntityType::walljunc || type == TEntityType::wallRoof ||
         type == TEntityType::wallDimLink;
}

// What an entity chain holds, for the tests that differ between them.
enum class TEntityChainKind { layer, wallItems, symbolMembers };

bool BlockExists(const TRecordStore& store, TEntityAddress a) {
  return a.block >= 0 && a.block < kMaxBlockCount && (store.BlockTable[a.block].state & kBlockExists) != 0;
}

std::uint32_t SingleBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool ValidPoint(const TVec3& p) {
  // All three are tested, so that each bad coordinate leaves its own trace line.
  const bool x = IsValidReal(p.x);
  const bool y = IsValidReal(p.y);
  const bool z = IsValidReal(p.z);
  return x && y && z;
}

bool ValidReals(std::initializer_list<float> values) {
  for (const float v : values) {
    if (!IsValidReal(v)) return false;
  }
  return true;
}

bool ValidAxis(const TWallAxis& axis) {
  if (!ValidReals({axis.vecx, axis.vecy, axis.dis, axis.width, axis.back, axis.front, axis.base, axis.hite}))
    return false;
  if (axis.curved != 0) return std::fabs(static_cast<double>(axis.dis)) >= 1e-6;
  return std::fabs(static_cast<double>(axis.vecx)) + std::fabs(static_cast<double>(axis.vecy)) >= 1.0;
}

bool ValidPolygon(const TEntityRecord& record) {
  const int n = std::clamp<int>(record.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    if (!ValidPoint(record.poly[i])) return false;
  }
  return true;
}

void TraceNumberLine(std::int16_t message, std::int32_t n) {
  TShortString line;
  AssignMessageText(line, kCheckTextMax, message);
  AppendInteger(line, kCheckTextMax, n);
  CheckTraceLine(line.View());
}

// Keeps the code while the result is still 0; traced unless its code has been traced in full.
void RecordCode(int& result, int code) {
  if (result == 0) result = code;
  if (TCheckTrace* trace = TCheckTrace::Active(); trace && !trace->Finding(code)) return;
  TShortString line;
  AssignMessageText(line, kCheckTextMax, Msg(6444));
  const TShortString text = CheckErrorText(code);
  AppendText(line, kCheckTextMax, text.View());
  CheckTraceLine(line.View());
}

void TraceEntityLine(const TEntityRecord& record) {
  TShortString line;
  AssignMessageText(line, kCheckTextMax, Msg(6211));
  AppendEntityTypeName(line, kCheckTextMax, static_cast<int>(record.type), 0);
  AppendMessageText(line, kCheckTextMax, Msg(6212));
  AppendInteger(line, kCheckTextMax, record.index);
  CheckTraceLine(line.View());
}

// The code of one entity and the first code among them that the check cannot mend.
struct TEntityVerdict {
  int code = 0;
  int unmended = 0;
  void Take(int found) {
    if (found == 0) return;
    if (code == 0) code = found;
    if (unmended == 0 && !IsRepairedCheckCode(found)) unmended = found;
  }
};

// One run of the check. What many records ask (selection-set membership, the drawing's layers)
// is gathered once per run, the first time it is asked.
class TDrawingCheck {
  TCheckTrace trace_;  // first made, last gone: its summary comes after every other line
  TPieceClaims claims_;

 public:
  bool interrupted = false;

  // The entity chain from first (whose end is last) in the store; owner is the layer the entities
  // must name, nil for the items of a wall. depth > 0 inside a wall's items: a wall found there
  // does not have its own items walked, so damaged links cannot recurse.
  int EntityChain(TRecordStore& store, TEntityAddress first, TEntityAddress last, TEntityAddress owner, int depth,
                  TEntityChainKind kind = TEntityChainKind::layer) {
    int result = 0;
    TChainBackLinks backLinks;
    backLinks.store = &store;
    backLinks.last = last;
    backLinks.owner = owner;
    TChainBackLinks* const outer = std::exchange(chain_, &backLinks);
    const std::int32_t limit = std::min<std::int32_t>(kMaxCheckedEntities, StoreWalkLimit(store));
    std::int32_t count = 0;
    std::int32_t position = 0;
    TCycleGuard cycle(first);
    bool circle = false;
    TEntityAddress at = first;
    while (count < limit) {
      if (IsNilAddress(at)) break;
      const TTraceUnit unit;
      if (!CheckChainAddress(at, store)) {
        RecordCode(result, 54);
        break;
      }
      ++position;
      TEntityRecord entity;
      TEntityVerdict verdict;
      bool stop = false;
      TEntityAddress next;
      if (!ReadEntityIn(entity, at, store)) {
        int code = 0;
        RecordCode(code, 7);
        verdict.Take(code);
        stop = true;
      } else if ((kind == TEntityChainKind::wallItems) != IsWallItemType(entity.type)) {
        // A link out of the wall's items into another record, what follows it not the wall's; or
        // an item of a wall met outside its wall (a damaged type code, the items of a wall lost).
        int code = 0;
        RecordCode(code, kCheckWallItemChain);
        verdict.Take(code);
        stop = true;
      } else {
        ++count;
        next = entity.next;
        const bool isFirst = position == 1;
        const bool isLast = SameLink(at, last);
        if (!CheckChainAddress(entity.next, store)) {
          int code = 0;
          RecordCode(code, 36);
          verdict.Take(code);
          stop = true;
        } else if (isLast && !IsNilAddress(entity.next)) {
          // The chain's end still links on. The link is what is wrong here: the entity it names
          // must not be made to point back at this one (the header test's repair 1), so the link
          // is cleared before the record is looked at.
          int code = 0;
          RecordCode(code, 8);
          verdict.Take(code);
          SetNilAddress(entity.next);
          WriteEntityHeader(entity);
          SetNilAddress(next);
          verdict.Take(EntityRecord(entity, depth, true).code);
        } else {
          verdict = EntityRecord(entity, depth, true);
          // The header test may have set a forward link that passed over records (repair 1).
          next = entity.next;
        }
        if (!stop) {
          int code = verdict.code;
          if (isFirst && !IsNilAddress(entity.prev) && code == 0) {
            RecordCode(code, 7);
            SetNilAddress(entity.prev);
            WriteEntityHeader(entity);
          }
          if (!isFirst && IsNilAddress(entity.prev) && code == 0) RecordCode(code, 9);
          if (!isLast && IsNilAddress(entity.next) && code == 0) RecordCode(code, 10);
          if (!SameLink(entity.layer, owner) && code == 0) RecordCode(code, 27);
          verdict.Take(code);
        }
      }
      if (verdict.code != 0) {
        TraceNumberLine(Msg(6213), position);
        if (result == 0) result = verdict.code;
      }
      if (stop) break;
      at = next;
      // A chain that comes round again has no end: as one walked to its limit, without the rounds.
      if (cycle.Revisits(at)) {
        circle = true;
        break;
      }
    }
    if (count >= limit || circle) RecordCode(result, 11);
    // Entities that no walk reaches are lost to every command: a chain that names a last entity
    // but no first is damage too.
    if (count == 0 && result == 0 && IsNilAddress(first) && !IsNilAddress(last)) {
      RecordCode(result, kind == TEntityChainKind::wallItems       ? kCheckWallItemChain
                         : kind == TEntityChainKind::symbolMembers ? kCheckSymbolMembers
                                                                   : kCheckEntitiesUnreachable);
    }
    chain_ = outer;
    return result;
  }

  // One layer: -1 when it cannot be read, else the code of its entity chain.
  int Layer(TEntityAddress address) {
    TLayerRecord layer;
    TCheckPieceWalk walk;
    if (IsNilAddress(address) || !SoundChain(address, DrawingStore(), true, &walk) || !ReadLayer(address, layer))
      return kCheckUnreadable;
    int result = 0;
    if (walk.shared) RecordCode(result, kCheckRecordPieces);
    const int found = LayerEntities(layer);
    if (result == 0) result = found;
    if (!WholeAttributeChain(DrawingStore(), layer.attrHead, layer.attrTail)) RecordCode(result, kCheckAttributeChain);
    return result;
  }

  int LayerList() {
    int result = 0;
    const TDrawingState& state = DrawingState();
    const std::int32_t limit = std::min<std::int32_t>(kMaxCheckedLayers, StoreWalkLimit(DrawingStore()));
    std::int32_t count = 0;
    TCycleGuard cycle(state.firstLayer);
    bool circle = false;
    bool ended = false;  // the walk came to a layer without a next one
    TEntityAddress at = state.firstLayer;
    while (count < limit) {
      if (Interrupted()) return result;
      if (IsNilAddress(at)) {
        ended = true;
        break;
      }
      // A layer that cannot be read hides its own entities and every later layer's: the walk
      // stops, and that is damage, not the list's end.
      TLayerRecord layer;
      TCheckPieceWalk walk;
      if (!SoundChain(at, DrawingStore(), true, &walk) || !ReadLayer(at, layer)) {
        RecordCode(result, kCheckLayerUnreadable);
        break;
      }
      if (walk.shared) RecordCode(result, kCheckRecordPieces);
      ++count;
      const int found = LayerEntities(layer);
      if (found > 0 && result == 0) result = found;
      if (!WholeAttributeChain(DrawingStore(), layer.attrHead, layer.attrTail)) RecordCode(result, kCheckAttributeChain);
      const bool isFirst = count == 1;
      const bool isLast = SameLink(at, state.lastLayer);
      if (isFirst && !IsNilAddress(layer.prev)) RecordCode(result, 29);
      if (isLast && !IsNilAddress(layer.next)) RecordCode(result, 30);
      if (!isFirst && IsNilAddress(layer.prev)) RecordCode(result, 31);
      if (!isLast && IsNilAddress(layer.next)) RecordCode(result, 32);
      at = layer.next;
      if (cycle.Revisits(at)) {
        circle = true;
        break;
      }
    }
    if (count >= limit || circle) RecordCode(result, 33);
    if (ended) {
      if (count == 0 && !IsNilAddress(state.lastLayer)) {
        RecordCode(result, kCheckLayerListEmpty);
      } else if (count != state.layerCount) {
        RecordCode(result, kCheckLayerCount);
      }
    }
    return result;
  }

  int NamedViews() {
    int result = 0;
    const TViewState& viewState = ViewState();
    const TEntityAddress last = viewState.NamedViewLast();
    const std::int32_t limit = std::min<std::int32_t>(kMaxCheckedViews, StoreWalkLimit(DrawingStore()));
    std::int32_t count = 0;
    TCycleGuard cycle(viewState.NamedViewFirst());
    bool circle = false;
    TEntityAddress at = viewState.NamedViewFirst();
    TEntityAddress before;
    SetNilAddress(before);
    while (count < limit && !IsNilAddress(at)) {
      if (Interrupted()) return result;
      const TTraceUnit unit;
      TViewRecord view;
      // A view that cannot be read ends the walk as an unsound address does: the views after it
      // are out of reach.
      TCheckPieceWalk walk;
      if (!SoundChain(at, DrawingStore(), true, &walk) || !ReadView(view, at)) {
        RecordCode(result, 51);
        break;
      }
      if (walk.shared) RecordCode(result, kCheckRecordPieces);
      ++count;
      const int found = View(view);
      if (found > 0 && result == 0) result = found;
      const bool isFirst = count == 1;
      const bool isLast = SameLink(at, last);
      if (isFirst && !IsNilAddress(view.prev)) RecordCode(result, 46);
      if (isLast && !IsNilAddress(view.next)) RecordCode(result, 47);
      if (!SameLink(view.prev, before) && !isFirst) RecordCode(result, 48);
      if (!isLast && IsNilAddress(view.next)) RecordCode(result, 49);
      before = at;
      at = view.next;
      if (cycle.Revisits(at)) {
        circle = true;
        break;
      }
    }
    if (count >= limit || circle) RecordCode(result, 50);
    return result;
  }

  int StoredViews() {
    int result = 0;
    for (int kind = 0; kind < kStoredViewKinds; ++kind) {
      const TTraceUnit unit;
      const TEntityAddress address = ViewSlotAddress(kind);
      if (!CheckChainAddress(address, DrawingStore())) {
        RecordCode(result, 52);
        continue;
      }
      TViewRecord view;
      if (IsNilAddress(address) || !ReadView(view, address)) continue;
      const int found = View(view);
      if (found > 0 && result == 0) result = found;
    }
    return result;
  }

  // The reals of a record on its way in: its line-type factor, the reals of its type and those of
  // a polyline's path, whether or not it is stored yet.
  int Reals(const TEntityRecord& record) {
    int code = 0;
    if (!IsValidReal(record.factor)) RecordCode(code, 5);
    // Tested as a record not yet stored, without a copy of it (an import checks every entity): so
    // tested, nothing is walked from its address and nothing of it is written, only read.
    TEntityVerdict verdict;
    TypeTests(const_cast<TEntityRecord&>(record), 1, verdict, true);
    if (code == 0) code = verdict.code;
    if (record.type == TEntityType::polyline) {
      bool valid = true;
      PathChain(StoreOfRecord(record), record.firstVertex, record.lastVertex, valid);
      if (!valid) RecordCode(code, 34);
    }
    return code;
  }

  // read: the record is as the store holds it (read in the walk), not an edited copy on its way to
  // being stored, whose counts may have changed since its pieces were sized.
  TEntityVerdict EntityRecord(TEntityRecord& record, int depth, bool read = false) {
    TEntityVerdict verdict;
    if (!IsNilAddress(record.addr)) verdict.Take(Header(record, read));
    if (!IsNilAddress(record.attrHead) || !IsNilAddress(record.attrTail)) {
      const TAttributeWalk walk = Attributes(record);
      int code = 0;
      if (walk.repaired) RecordCode(code, 60);
      // The chains below a record are its own only once it is stored: a record being made may
      // still name another drawing's.
      if (!walk.whole && !IsNilAddress(record.addr)) RecordCode(code, kCheckAttributeChain);
      verdict.Take(code);
    }
    TypeTests(record, depth, verdict);
    if (verdict.code != 0) TraceEntityLine(record);
    return verdict;
  }

 private:
  bool Interrupted() {
    if (!interrupted && BreakPort().CheckBreak() != kBreakNone) interrupted = true;
    return interrupted;
  }

  bool InSelectionSet(int n, TEntityAddress address) {
    auto& members = members_[static_cast<std::size_t>(n)];
    if (!members) {
      members.emplace();
      TSelectionCursor cursor;
      for (TEntityAddress at = FirstSelectionMember(n, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor))
        members->insert(AddressKey(at));
    }
    return members->count(AddressKey(address)) != 0;
  }

  bool IsDrawingLayer(TEntityAddress address) {
    if (IsNilAddress(address)) return false;
    if (!layers_) {
      layers_.emplace();
      const std::int32_t limit = StoreWalkLimit(DrawingStore());
      TEntityAddress at = DrawingState().firstLayer;
      TCycleGuard cycle(at);
      for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
        TLayerRecord layer;
        if (!SoundChain(at, DrawingStore(), false) || !ReadLayer(at, layer)) break;
        layers_->insert(AddressKey(at));
        at = layer.next;
        if (cycle.Revisits(at)) break;
      }
    }
    return layers_->count(AddressKey(address)) != 0;
  }

  int LayerEntities(const TLayerRecord& layer) {
    const int result = EntityChain(DrawingStore(), layer.first, layer.last, layer.addr, 0);
    if (result != 0) {
      TShortString line;
      AssignMessageText(line, kCheckTextMax, Msg(6214));
      AppendText(line, kCheckTextMax, std::string_view(layer.name, kLayerNameSize));
      CheckTraceLine(line.View());
      CheckTraceLine("");
      ShowInputLine(line.View());
    }
    return result;
  }

  // The entity chain being walked, for repair 1: the records that the back links reach from the
  // chain's last entity, each under the address of the record it names as its previous. Gathered
  // on the chain's first link that its next entity does not link back to.
  struct TChainBackLinks {
    TRecordStore* store = nullptr;
    TEntityAddress last;
    TEntityAddress owner;  // the layer the chain's entities name (nil for items and members)
    bool gathered = false;
    std::unordered_map<std::uint32_t, TEntityAddress> successor;
  };

  static void GatherBackLinks(TChainBackLinks& links) {
    links.gathered = true;
    TRecordStore& store = *links.store;
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityAddress at = links.last;
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      if (!SoundChain(at, store, false) || !SameLink(GetStoredLayer(store, at), links.owner)) break;
      const TEntityAddress prev = GetStoredPrev(store, at);
      if (IsNilAddress(prev)) break;
      // A record named twice as a previous: the back links come round again, or fork.
      if (!links.successor.emplace(AddressKey(prev), at).second) break;
      at = prev;
    }
  }

  // The record that links back to this one when the chain's back links, followed from its end,
  // reach it, and the record's forward link names another: the forward link has passed over
  // records (or left the chain) that the back links still hold. Nil when the back links do not
  // decide it. Outside a chain walk (a record checked alone) the chain is the record's layer's.
  TEntityAddress SkippedSuccessor(const TEntityRecord& record, TRecordStore& store) {
    TChainBackLinks own;
    TChainBackLinks* links = chain_;
    if (!links || links->store != &store) {
      TLayerRecord layer;
      if (&store != &DrawingStore() || IsNilAddress(record.layer) || !ReadLayer(record.layer, layer)) return {};
      own.store = &store;
      own.last = layer.last;
      own.owner = record.layer;
      links = &own;
    }
    if (!links->gathered) GatherBackLinks(*links);
    const auto found = links->successor.find(AddressKey(record.addr));
    if (found == links->successor.end()) return NilAddress();
    const TEntityAddress successor = found->second;
    if (SameLink(successor, record.next) || SameLink(successor, record.addr)) return NilAddress();
    return successor;
  }

  TChainBackLinks* chain_ = nullptr;

  int Header(TEntityRecord& record, bool read) {
    int code = 0;
    TRecordStore& store = StoreOfRecord(record);
    TCheckPieceWalk walk;
    if (!SoundChain(record.addr, store, true, &walk)) {
      RecordCode(code, 28);
    } else if (walk.shared || (read && HasStoredLayout(record.type) && walk.pieces != EntityPieceCount(record))) {
      RecordCode(code, kCheckRecordPieces);
    }
    if (record.type != TEntityType::hole3d) {
      if (!CheckChainAddress(record.next, store)) RecordCode(code, 36);
      TEntityRecord next;
      const bool readable = !IsNilAddress(record.next) &&
                            (&store == &DrawingStore() ? ReadEntityHeader(next, record.next)
                                                       : ReadEntityIn(next, record.next, store));
      if (readable) {
        if (!SameLink(next.prev, record.addr)) {
          RecordCode(code, 1);
          const TEntityAddress skipped = SkippedSuccessor(record, store);
          if (!IsNilAddress(skipped)) {
            // The forward link is the damaged one: it passes over records whose back links still
            // lead, in order, from the chain's end to this record. It is set to the first of them,
            // so the walk reaches them again; the back link of the record it named is right.
            record.next = skipped;
            SetStoredNext(store, record.addr, skipped);
          } else if (SameLink(next.layer, record.layer)) {
            // A back link is only set within one layer: on another layer the link that names it
            // is as likely to be the damage, and writing the header there would move nothing
            // right.
            next.prev = record.addr;
            WriteEntityHeader(next);
          }
        }
        if (record.color < 1 || record.color > 256) {
          if (record.color == 0) {
            record.color = 1;
            WriteEntityHeader(record);
          }
          RecordCode(code, 56);
        }
      }
    }
    const int type = static_cast<int>(record.type);
    if (type > kMaxEntityType) RecordCode(code, 3);
    if (type < 1) RecordCode(code, 4);
    if (!IsValidReal(record.factor)) RecordCode(code, 5);
    for (int n = 0; n < kSelectionSetCount; ++n) {
      if ((record.ss & (1u << n)) == 0 || InSelectionSet(n, record.addr)) continue;
      RecordCode(code, 53);
      TShortString line;
      AssignMessageText(line, kCheckTextMax, Msg(6371));
      AppendInteger(line, kCheckTextMax, n);
      AppendMessageText(line, kCheckTextMax, Msg(6372));
      AppendInteger(line, kCheckTextMax, n + 1);
      CheckTraceLine(line.View());
    }
    if (code != 0) TraceEntityLine(record);
    return code;
  }

  struct TAttributeWalk {
    bool repaired = false;  // an attribute of the chain was repaired
    bool whole = true;      // the chain is whole (WholeChain)
  };

  // The entity's attributes, each repaired where its object can mend it.
  static TAttributeWalk Attributes(const TEntityRecord& record) {
    TRecordStore& store = StoreOfRecord(record);
    TAttributeWalk walk;
    walk.whole = WholeChain(store, record.attrHead, record.attrTail,
                            [&](TEntityAddress at, TEntityAddress& next, TEntityAddress& prev) {
                              TAttributeChecker checker(at, store);
                              if (!checker.HasObject() || RecordPieces(store, at) != checker.Pieces()) return false;
                              if (checker.Check(true) != 0) walk.repaired = true;
                              next = checker.Next();
                              prev = checker.Prev();
                              return true;
                            });
    return walk;
  }

  // The attributes of a record that the check does not repair (a layer, a hole, a sub-contour, a
  // symbol definition, the drawing): only whether the chain is whole.
  static bool WholeAttributeChain(TRecordStore& store, TEntityAddress head, TEntityAddress tail) {
    return WholeChain(store, head, tail, [&](TEntityAddress at, TEntityAddress& next, TEntityAddress& prev) {
      TAttributeRecord attribute;
      if (!ReadAttributeIn(attribute, store, at) || attribute.typ < 0 || attribute.typ > kMaxAttributeKind ||
          RecordPieces(store, at) != AttributePieceCount(attribute))
        return false;
      next = attribute.next;
      prev = attribute.prev;
      return true;
    });
  }

  // unstored: the record is tested as one not stored yet, whatever its address.
  void TypeTests(TEntityRecord& record, int depth, TEntityVerdict& verdict, bool unstored = false) {
    const bool stored = !unstored && !IsNilAddress(record.addr);
    int code = 0;
    const auto fail = [&](int found) { RecordCode(code, found); };
    switch (record.type) {
      case TEntityType::line:
      case TEntityType::line3:
      case TEntityType::auxline: {
        const bool a = ValidPoint(record.pt1);
        const bool b = ValidPoint(record.pt2);
        if (!a || !b) fail(12);
        break;
      }
      case TEntityType::pt: {
        const bool a = ValidPoint(record.mrkpnt);
        const bool b = ValidPoint(record.mrkvec);
        if (!a || !b) fail(13);
        break;
      }
      case TEntityType::circle:
      case TEntityType::arc:
        if (!ValidPoint(record.Center) || !ValidReals({record.Radius, record.base, record.hite}))
          fail(record.type == TEntityType::circle ? 14 : 15);
        break;
      case TEntityType::ellipse:
        if (!ValidReals({record.cent.x, record.cent.y, record.rads.x, record.rads.y, record.base, record.hite}))
          fail(16);
        break;
      case TEntityType::bezier:
      case TEntityType::bSpline:
        if (!ValidReals({record.base, record.hite})) fail(17);
        break;
      case TEntityType::chars:
        if (!ValidReals({record.start.x, record.start.y, record.ang, record.txtsiz, record.slant, record.aspect}))
          fail(18);
        break;
      case TEntityType::slab3d:
      case TEntityType::hole3d:
        if (!ValidPoint(record.thick)) fail(19);
        if (!ValidPolygon(record)) fail(20);
        break;
      case TEntityType::polygon:
        if (!ValidPolygon(record)) fail(20);
        break;
      case TEntityType::arc3d:
        if (!ValidReals({record.rad, record.bang, record.eang})) fail(21);
        break;
      case TEntityType::wall:
        if (!ValidAxis(record.Bound) || !IsValidReal(record.ExCenter)) fail(22);
        break;
      case TEntityType::wallOpen:
        if (!ValidAxis(record.Bound)) fail(23);
        break;
      case TEntityType::walljunc: {
        const bool bound = ValidAxis(record.Bound);
        if (!bound || !ValidAxis(record.Surf)) fail(24);
        break;
      }
      case TEntityType::wallRoof:
        if (!ValidAxis(record.Bound) ||
            !ValidReals({record.plane1, record.plane2, record.plane3, record.plane4}))
          fail(25);
        break;
      case TEntityType::polyline:
        if (stored) PolylinePaths(record, code);
        break;
      case TEntityType::revsurf: {
        bool valid = true;
        if (stored && !PathChain(StoreOfRecord(record), record.firstVertex, record.lastVertex, valid))
          fail(kCheckPathChain);
        break;
      }
      case TEntityType::wallDim:
        if (stored &&
            (!WallDimensionPoints(StoreOfRecord(record), record.firstSub1, record.lastSub1) ||
             !WallDimensionPoints(StoreOfRecord(record), record.firstSub2, record.lastSub2)))
          fail(kCheckWallDimensionChain);
        break;
      default:
        break;
    }
    verdict.Take(code);
    if (record.type == TEntityType::polygon || record.type == TEntityType::slab3d) verdict.Take(HoleChain(record, stored));
    // A wall being made that has no items yet has nothing to walk, whatever its last item says.
    if (record.type == TEntityType::wall && depth == 0 && (stored || !IsNilAddress(record.firstItem))) {
      verdict.Take(EntityChain(StoreOfRecord(record), record.firstItem, record.lastItem, TEntityAddress{}, depth + 1,
                               TEntityChainKind::wallItems));
    }
  }

  // stored: the owner is a stored record, whose chain that ends short is damage.
  static int HoleChain(const TEntityRecord& owner, bool stored) {
    int result = 0;
    TRecordStore& store = StoreOfRecord(owner);
    const std::int32_t limit = HoleWalkLimit(store);
    TEntityAddress before;
    SetNilAddress(before);
    TEntityAddress at = owner.firstHole;
    bool whole = false;
    std::int32_t position = 1;
    for (; position <= limit; ++position) {
      if (IsNilAddress(at)) {
        whole = SameLink(before, owner.lastHole);
        break;
      }
      const TTraceUnit unit;
      int code = 0;
      if (!CheckChainAddress(at, store)) {
        RecordCode(code, 55);
        TraceNumberLine(Msg(6213), position);
        if (result == 0) result = code;
        whole = true;  // found already, under its own code
        break;
      }
      TEntityRecord hole;
      if (!ReadHoleRecord(hole, at, store) || hole.type != TEntityType::hole3d ||
          RecordPieces(store, at) != HolePieceCount(hole))
        break;
      if (!ValidPolygon(hole)) RecordCode(code, 20);
      if (!SameLink(hole.prev, before)) {
        // Either link of the pair can be the damaged one. When the record that the back link names
        // links forward to this hole, the forward link that brought the walk here is the damage (it
        // skips holes or comes round again), and setting the back link would cut the others off.
        if (ForwardLinkDamaged(store, owner.firstHole, at, hole.prev)) break;
        RecordCode(code, 35);
        hole.prev = before;
        WriteHoleRecord(hole);
      }
      if (!WholeAttributeChain(store, hole.attrHead, hole.attrTail)) RecordCode(code, kCheckAttributeChain);
      if (code != 0) {
        TraceNumberLine(Msg(6213), position);
        if (result == 0) result = code;
      }
      before = at;
      at = hole.next;
    }
    if (!whole && stored) {
      const TTraceUnit unit;
      int code = 0;
      RecordCode(code, kCheckHoleChain);
      TraceNumberLine(Msg(6213), position);
      if (result == 0) result = code;
    }
    return result;
  }

  // The hole that prev names (the owner when none) links forward to the hole at `at`.
  static bool ForwardLinkDamaged(TRecordStore& store, TEntityAddress head, TEntityAddress at, TEntityAddress prev) {
    if (IsNilAddress(prev)) return SameLink(at, head);
    TEntityRecord earlier;
    return ReadHoleRecord(earlier, prev, store) && SameLink(earlier.next, at);
  }

  // A path: whether its chain is whole (WholeChain), and valid cleared at the first vertex whose x,
  // y or bulge is not sane. A vertex is a record of one piece, so a link into the first piece of a
  // longer record is a link out of the chain. Its piece is claimed as every record's is: a piece
  // link of another record that a damaged bit has led into a vertex is found, whatever the reals
  // it reads there.
  static bool PathChain(TRecordStore& store, TEntityAddress head, TEntityAddress tail, bool& valid) {
    return WholeChain(store, head, tail, [&](TEntityAddress at, TEntityAddress& next, TEntityAddress& prev) {
      TPathCursor vertex;
      if (!ReadPathVertexIn(vertex, at, head, store)) return false;
      if (RecordPieces(store, at) != 1) return false;
      if (valid) valid = ValidReals({vertex.pnt.x, vertex.pnt.y, vertex.bulge});
      next = vertex.next;
      prev = vertex.prev;
      return true;
    });
  }

  // The path test of a polyline: 34 for a real that is not sane, the chain codes for a path or
  // the chain of sub-contours that is not whole.
  static void PolylinePaths(TEntityRecord& record, int& code) {
    if (IsNilAddress(record.addr)) return;
    TRecordStore& store = StoreOfRecord(record);
    bool valid = true;
    if (!PathChain(store, record.firstVertex, record.lastVertex, valid)) RecordCode(code, kCheckPathChain);
    if (!ValidReals({record.base, record.hite})) valid = false;
    // A sub-contour link that names no block of the store cannot be followed: both ends are
    // dropped. None itself is the usual value and is left as it is, so a sound drawing is not
    // written by its check.
    const TEntityAddress voids = record.firstVoid;
    if (!IsNilAddress(voids) && !(IsValidAddress(voids) && BlockExists(store, voids))) {
      SetNilAddress(record.firstVoid);
      SetNilAddress(record.lastVoid);
      UpdateEntity(record);
    }
    bool paths = true;
    bool attributes = true;
    const bool contours = WholeChain(store, record.firstVoid, record.lastVoid,
                                     [&](TEntityAddress at, TEntityAddress& next, TEntityAddress& prev) {
                                       TEntityRecord contour;
                                       if (!ReadSubContour(contour, at, store) ||
                                           contour.type != TEntityType::polyline ||
                                           RecordPieces(store, at) != kSubContourPieces)
                                         return false;
                                       if (!PathChain(store, contour.firstVertex, contour.lastVertex, valid))
                                         paths = false;
                                       if (!WholeAttributeChain(store, contour.attrHead, contour.attrTail))
                                         attributes = false;
                                       next = contour.next;
                                       prev = contour.prev;
                                       return true;
                                     });
    if (!valid) RecordCode(code, 34);
    if (!paths) RecordCode(code, kCheckPathChain);
    if (!contours) RecordCode(code, kCheckSubContourChain);
    if (!attributes) RecordCode(code, kCheckAttributeChain);
  }

  static bool WallDimensionPoints(TRecordStore& store, TEntityAddress head, TEntityAddress tail) {
    return WholeChain(store, head, tail, [&](TEntityAddress at, TEntityAddress& next, TEntityAddress& prev) {
      TWallDimSub point;
      if (!ReadWallDimSubIn(point, at, store) || RecordPieces(store, at) != kWallDimSubPieces) return false;
      next = point.Next();
      prev = point.Prev();
      return true;
    });
  }

 public:
  // The drawing's symbol definitions, each with its attributes and its members (an entity chain
  // on no layer), and the list as long as the drawing counts it.
  int SymbolDefinitions() {
    int result = 0;
    TRecordStore& store = DrawingStore();
    const TSymbolGlobals& globals = SymbolGlobals();
    std::int32_t count = 0;
    const bool whole = WholeChain(store, globals.Head(), globals.Tail(),
                                  [&](TEntityAddress at, TEntityAddress& next, TEntityAddress& prev) {
                                    if (Interrupted()) return false;
                                    TSymbolDefRecord definition;
                                    if (!ReadSymbolDefIn(store, definition, at) ||
                                        RecordPieces(store, at) != kSymbolDefPieces)
                                      return false;
                                    ++count;
                                    const TTraceUnit unit;
                                    int code = EntityChain(store, definition.first, definition.last, TEntityAddress{},
                                                           0, TEntityChainKind::symbolMembers);
                                    if (!WholeAttributeChain(store, definition.attrHead, definition.attrTail))
                                      RecordCode(code, kCheckAttributeChain);
                                    if (code != 0) {
                                      TraceNumberLine(Msg(6213), count);
                                      if (result == 0) result = code;
                                    }
                                    next = definition.next;
                                    prev = definition.prev;
                                    return true;
                                  });
    if (interrupted) return result;
    if (!whole || count != globals.Count()) RecordCode(result, kCheckSymbolDefList);
    return result;
  }

  // The drawing's own attributes.
  int DrawingAttributes() {
    int result = 0;
    const TDrawingSettings& settings = DrawingSettings();
    if (!WholeAttributeChain(DrawingStore(), settings.AttributeHead(), settings.AttributeTail()))
      RecordCode(result, kCheckAttributeChain);
    return result;
  }

 private:
  std::array<std::optional<std::unordered_set<std::uint32_t>>, kSelectionSetCount> members_;
  std::optional<std::unordered_set<std::uint32_t>> layers_;

 public:
  int View(const TViewRecord& view) {
    int result = 0;
    if (view.kind < 0 || view.kind > kMaxViewKind) RecordCode(result, 37);
    if (!ValidReals({view.originX, view.originY})) RecordCode(result, 38);
    if (!IsValidReal(view.cameraValue)) RecordCode(result, 39);
    const bool p1 = ValidPoint(view.boxMin);
    const bool p2 = ValidPoint(view.boxMax);
    if (!p1 || !p2) RecordCode(result, 40);
    // A view that names no current layer (the stored view of a kind is made so) keeps the current
    // one when it is shown: only a layer that is named and missing is damage.
    if (!IsNilAddress(view.currentLayer) && !IsDrawingLayer(view.currentLayer)) RecordCode(result, 41);
    TRecordStore& store = DrawingStore();
    if (!CheckChainAddress(view.layerHead, store)) {
      RecordCode(result, 45);
      return result;
    }
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityAddress before;
    SetNilAddress(before);
    TEntityAddress at = view.layerHead;
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      if (!IsValidAddress(at) || !IsSlotUsed(store, at)) break;
      const std::uint8_t* piece = RecordPointer(store, at, false);
      if (!piece) break;
      const TEntityAddress next = LoadAddress(piece);
      const TEntityAddress prev = LoadAddress(piece + 4);
      TEntityAddress slots[kLayerSetSlots];
      for (int s = 0; s < kLayerSetSlots; ++s) slots[s] = LoadAddress(piece + 8 + 4 * s);
      // piece is not used past this point: the layer lookups below may read other blocks.
      for (const TEntityAddress layer : slots) {
        if (!IsNilAddress(layer) && !IsDrawingLayer(layer)) RecordCode(result, 42);
      }
      if (!SameLink(prev, before)) RecordCode(result, 43);
      if (IsNilAddress(next) && !SameLink(at, view.layerTail)) RecordCode(result, 44);
      before = at;
      at = next;
    }
    return result;
  }
};

}  // namespace

bool IsRepairedCheckCode(int code) { return code == 1 || code == 35 || code == 56 || code == 60; }

int MaxCheckCode() { return kCheckRecordPieces; }

std::int16_t CheckMessageGroup(int code) {
  switch (code) {
    case 0:
      return Msg(6432);
    case 1: case 7: case 8: case 9: case 10: case 11: case 27: case kCheckEntitiesUnreachable:
      return Msg(6433);
    case 29: case 30: case 31: case 32: case 33: case kCheckLayerUnreadable: case kCheckLayerListEmpty: case kCheckLayerCount:
      return Msg(6434);
    case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50:
      return Msg(6435);
    case 3: case 4: case 5: case 6: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
    case 20: case 21: case 22: case 23: case 24: case 25: case 34: case 35: case 56: case 60:
      return Msg(6436);
    case 37: case 38: case 39: case 40:
      return Msg(6437);
    case 53:
      return Msg(6438);
    case 28: case 36: case 51: case 52: case 54:
      return Msg(6439);
    case kCheckAttributeChain:
      return Msg(7000);
    case kCheckPathChain:
      return Msg(7001);
    case kCheckHoleChain:
      return Msg(7002);
    case kCheckSubContourChain:
      return Msg(7003);
    case kCheckWallItemChain:
      return Msg(7004);
    case kCheckWallDimensionChain:
      return Msg(7005);
    case kCheckSymbolDefList:
      return Msg(7006);
    case kCheckSymbolMembers:
      return Msg(7007);
    case kCheckRecordPieces:
      return Msg(7008);
    default:
      return Msg(6440);
  }
}

TShortString CheckErrorText(int code) {
  TShortString text;
  if (code == kCheckInterrupted) {
    AssignMessageText(text, kCheckTextMax, Msg(6451));
    return text;
  }
  if (code != 0) {
    AppendMessageText(text, kCheckTextMax, Msg(6441));
    AppendInteger(text, kCheckTextMax, code);
    AppendMessageText(text, kCheckTextMax, Msg(6442));
  }
  AppendMessageText(text, kCheckTextMax, CheckMessageGroup(code));
  return text;
}

bool IsValidSingle(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  if (IsStorableReal(value)) return true;
  // What the trace shows is the range's bound, 400 x 100^3 metres, in the drawing's length format.
  TShortString line;
  AppendLength(line, kCheckTextMax, static_cast<float>(4.0e8 * UnitsPerMetre));
  CheckTraceLine(line.View());
  return false;
}

bool IsValidReal(float value) { return IsValidSingle(SingleBits(value)); }

bool CheckChainAddress(TEntityAddress address, TRecordStore& store) { return SoundChain(address, store, true); }

namespace {

bool SoundChain(TEntityAddress address, TRecordStore& store, bool trace, TCheckPieceWalk* walk) {
  TPieceClaims* claims = walk ? TPieceClaims::Active() : nullptr;
  if (IsNilAddress(address)) return true;
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = address;
  for (std::int32_t piece = 1;; ++piece) {
    if (!IsValidAddress(at) || !BlockExists(store, at) || piece > limit) {
      if (!trace) return false;
      TShortString line;
      AssignMessageText(line, kCheckTextMax, Msg(6209));
      AppendInteger(line, kCheckTextMax, piece);
      AppendText(line, kCheckTextMax, ",");
      AppendInteger(line, kCheckTextMax, at.block);
      AppendText(line, kCheckTextMax, ",");
      AppendInteger(line, kCheckTextMax, at.offset);
      CheckTraceLine(line.View());
      return false;
    }
    const std::uint8_t* p = UsedRecordPointer(store, at);
    if (!p) return false;
    if (walk) {
      walk->pieces = piece;
      if (claims && !claims->Claim(store, at)) walk->shared = true;
    }
    const TEntityAddress next = LoadAddress(p);
    if (IsNilAddress(next)) return true;
    at = next;
  }
}

}  // namespace

int CheckEntityRecord(TEntityRecord& record) {
  TDrawingCheck check;
  return check.EntityRecord(record, 0).code;
}

int CheckEntityReals(const TEntityRecord& record) {
  TDrawingCheck check;
  const int code = check.Reals(record);
  FlushTrace();
  return code;
}

bool StoreEntityIfValid(TEntityRecord& record, int* code) {
  TDrawingCheck check;
  const TEntityVerdict verdict = check.EntityRecord(record, 0);
  if (code) *code = verdict.code;
  if (verdict.unmended == 0) return UpdateEntity(record);
  const TShortString text = CheckErrorText(verdict.unmended);
  TShortString line;
  AssignMessageText(line, kCheckTextMax, Msg(6444));
  AppendText(line, kCheckTextMax, text.View());
  CheckTraceLine(line.View());
  ShowStatusText(kStatusError, text.View());
  return false;
}

namespace {

int RunDrawingCheck() {
  TDrawingCheck check;
  // All four steps run, each to its end; the first code found is the result.
  const int layers = check.LayerList();
  if (check.interrupted) return kCheckInterrupted;
  const int scratch = check.Layer(DrawingState().scratchLayer);
  const int views = check.NamedViews();
  if (check.interrupted) return kCheckInterrupted;
  const int stored = check.StoredViews();
  const int symbols = check.SymbolDefinitions();
  if (check.interrupted) return kCheckInterrupted;
  const int attributes = check.DrawingAttributes();
  for (const int result : {layers, scratch, views, stored, symbols, attributes}) {
    if (result != 0) return result;
  }
  return kCheckSound;
}

}  // namespace

int CheckDrawingStore() {
  const int result = RunDrawingCheck();
  FlushTrace();
  return result;
}

namespace {

struct TCopyRun : TCopiedEntityCheck::TRun {
  TDrawingCheck check;
};

}  // namespace

TCopiedEntityCheck::TCopiedEntityCheck() : run_(std::make_unique<TCopyRun>()) {}
TCopiedEntityCheck::~TCopiedEntityCheck() {
  run_.reset();
  FlushTrace();
}

int TCopiedEntityCheck::Entity(TEntityAddress address) {
  TEntityRecord record;
  if (!ReadEntity(record, address)) return 7;
  const TEntityVerdict verdict = static_cast<TCopyRun&>(*run_).check.EntityRecord(record, 0, true);
  if (verdict.code == 0) return 0;
  if (verdict.unmended != 0) return verdict.unmended;
  // Only damage the check repairs was found; what it could not set right (a colour out of range)
  // is found again. A run of its own, since this one has claimed the record's pieces.
  TDrawingCheck again;
  if (!ReadEntity(record, address)) return 7;
  return again.EntityRecord(record, 0, true).code;
}

int TChecker::Check(bool) { return 0; }

TAttributeChecker::TAttributeChecker(TEntityAddress address) : TAttributeChecker(address, DrawingStore()) {}

TAttributeChecker::TAttributeChecker(TEntityAddress address, TRecordStore& store)
    : address_(address), store_(&store) {
  SetNilAddress(next_);
  SetNilAddress(prev_);
  TAttributeRecord record;
  readable_ = ReadAttributeIn(record, store, address);
  if (!readable_) return;
  next_ = record.next;
  prev_ = record.prev;
  if (record.typ >= 0 && record.typ <= kMaxAttributeKind) {
    object_ = NewAttributeObject(record.typ);
    pieces_ = AttributePieceCount(record);
  }
}

TAttributeChecker::~TAttributeChecker() = default;

int TAttributeChecker::Check(bool write) {
  if (!object_) return 0;
  TAttributeRecord record;
  if (!ReadAttributeIn(record, *store_, address_)) return 0;
  const bool repaired = object_->RepairRecord(record);
  if (repaired && write) WriteAttribute(record);
  return repaired ? 1 : 0;
}

}  // namespace kv
