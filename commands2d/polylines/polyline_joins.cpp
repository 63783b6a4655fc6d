/*
 * Joins lines and arcs into polylines, takes polylines apart again, and fillets or chamfers a
 * polyline corner by doing both in turn. PolylineCorner moves the holes into kDetachedHolesSet,
 * explodes the outline into kPiecesSet, has the corner worked on the loose pieces and lets
 * RebuildFromPieces join whatever the set then holds. JoinPieces follows the chain from one end
 * and takes the pieces it tries out of kPiecesSet, which is how the rebuild comes to an end.
 * Holes, attributes and hatching do not survive the explosion by themselves, so they are carried
 * across in a TRebuildSource and the sets.
 */
#include "commands2d/polylines/polyline_joins.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "commands2d/corners/corner_geometry.h"
#include "commands2d/corners/corner_settings.h"
#include "commands2d/holes/polyline_holes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/ports/symbols.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace polyline_joins {

constexpr std::int16_t kAlreadyPolyline = Msg(3027);
constexpr std::int16_t kNothingToJoin = Msg(3028);
constexpr std::int16_t kPiecesApart = Msg(4869);
constexpr std::int16_t kChamferNeedsLines = Msg(4872);
constexpr std::int16_t kRadiusTooLarge = Msg(4873);
constexpr std::int16_t kNoFillet = Msg(4874);

bool IsPiece(const TEntityRecord& r) { return r.type == TEntityType::line || r.type == TEntityType::arc; }

// The setting is a squared distance; the root serves as cell size and for comparing plain
// distances.
double Tolerance() { return std::sqrt(static_cast<double>(PointToleranceSq())); }

// Measured in plan only: the z of a line's ends carries base and height, so two pieces that meet
// may well differ in z. The coordinates are widened before subtracting to keep the precision.
double DistSq(const TVec3& a, const TVec3& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy;
}

bool Same(const TVec3& a, const TVec3& b) { return std::sqrt(DistSq(a, b)) <= Tolerance(); }

void Erase(const TEntityRecord& r) { EditDisplayPort().DrawEntity(r, kDrawErase); }
void Draw(const TEntityRecord& r) { EditDisplayPort().DrawEntity(r, kDrawDraw); }

TEntityStyle StyleOf(const TEntityRecord& r) {
  TEntityStyle style;
  SaveEntityStyle(style, r);
  return style;
}

// The visible layers the user may edit: a piece on any other could not leave its layer.
void InitPieceFilter(TEntityFilter& filter) {
  InitEntityFilter(filter);
  filter.scope = kFilterScopeVisibleLayers;
  filter.editableOnly = true;
}

// Copies the addresses out, so that a caller's loop does not hang on a cursor while it reads
// records and fills other sets.
std::vector<TEntityAddress> Members(int set) {
  std::vector<TEntityAddress> out;
  TSelectionCursor cursor;
  for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor)) {
    out.push_back(at);
  }
  return out;
}

// A piece that has gone into the polyline: out of the set, and out of the drawing unless kept.
void UsePiece(TEntityRecord& piece, bool keep) {
  // Read again: the polyline joined the layer's chain since the piece was read.
  if (!ReadEntity(piece, piece.addr)) return;
  // Leaves the set even when the piece is kept in the drawing, since the set means still to be
  // joined.
  RemoveFromSelectionSet(kPiecesSet, piece);
  if (keep) return;
  // Journalled while the record still exists; after DeleteEntity there would be nothing left to
  // restore from.
  JournalEntityDeletion(piece);
  Erase(piece);
  DeleteEntity(piece);
}

// The pieces of set 15 by the cells of their ends, so that the piece following on from a point is
// found without a walk of the set.
class TEndIndex {
 public:
  // The ends are copied when the piece is added, so the search needs no record reads.
  struct TEntry {
    TEntityAddress addr;
    TVec3 start, end;
    bool used = false;
  };

  // The lower limit keeps Cell from dividing by zero when the tolerance is zero.
  explicit TEndIndex(double cell) : cell_(cell > 1e-6 ? cell : 1e-6) {}

  // Enters the piece under both ends, so it is found from either side. The index n is also its
  // rank: Find prefers the piece added first. A piece with both ends in one cell is entered twice,
  // which does not change the lowest index.
  void Add(const TEntityRecord& piece) {
    TEntry e;
    e.addr = piece.addr;
    PieceEnds(piece, e.start, e.end);
    const int n = static_cast<int>(entries_.size());
    entries_.push_back(e);
    cells_.emplace(Key(e.start), n);
    cells_.emplace(Key(e.end), n);
  }

  void Use(TEntityAddress addr) {
    for (auto& e : entries_)
      if (SameAddress(e.addr, addr)) e.used = true;
  }

  // The earliest unused piece with an end within the tolerance of the point.
  int Find(const TVec3& p, double toleranceSq) {
    // The lowest matching index wins, so the result does not depend on the order in which the hash
    // table yields its entries.
    int best = -1;
    const std::int64_t cx = Cell(p.x), cy = Cell(p.y);
    // A cell is at least as wide as the tolerance, so a match lies in the point's cell or a
    // neighbouring one. With cells of 0.1, a point at 0.19 is in cell 1 and an end at 0.21, only
    // 0.02 away, in cell 2.
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        auto range = cells_.equal_range(Pack(cx + dx, cy + dy));
        for (auto it = range.first; it != range.second; ++it) {
          const TEntry& e = entries_[it->second];
          if (e.used || (best >= 0 && it->second >= best)) continue;
          // The exact distance has to be tested: a cell also holds ends that are too far off, and
          // two different cells can share one packed key.
          if (DistSq(e.start, p) < toleranceSq || DistSq(e.end, p) < toleranceSq) best = it->second;
        }
      }
    }
    return best;
  }

  TEntry& operator[](int i) { return entries_[i]; }

 private:
  // Rounds down and not towards zero, so cells have the same width on both sides of the origin:
  // with a cell of 1, -0.5 belongs to cell -1, where a bare cast would give 0.
  std::int64_t Cell(float v) const { return static_cast<std::int64_t>(std::floor(double(v) / cell_)); }
  // A mix and not a unique number; a collision costs an extra comparison in Find but never a wrong
  // match.
  static std::int64_t Pack(std::int64_t x, std::int64_t y) { return x * 0x9E3779B1LL ^ (y + 0x7F4A7C15LL); }
  std::int64_t Key(const TVec3& p) const { return Pack(Cell(p.x), Cell(p.y)); }

  double cell_;
  std::vector<TEntry> entries_;
  std::unordered_multimap<std::int64_t, int> cells_;
};

// Undoes the detaching when the outline could not be exploded. The polyline is read again because
// its hole chain has changed, and it is the sole member of kOuterPolylineSet while AttachHoles
// runs, just as when the user adds holes.
void ReattachHoles(TEntityRecord& polyline) {
  if (SelectionSetCount(kDetachedHolesSet) == 0) return;
  ReadEntity(polyline, polyline.addr);
  ClearSelectionSet(kOuterPolylineSet);
  AddToSelectionSet(kOuterPolylineSet, polyline);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kDetachedHolesSet);
  int count = 0;
  AttachHoles(polyline, filter, count);
  ClearSelectionSet(kOuterPolylineSet);
}

// The piece nearest the point among the members of the set.
bool NearestInSet(int set, const TVec3& point, TEntityRecord& piece) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  // Restricts the pick to the set, so a nearer entity outside it does not get in the way.
  SetFilterSelectionSet(filter, static_cast<std::int16_t>(set));
  return PickNearestEntity(piece, point, filter, false);
}

// A chain start in set 15 with the piece it lies on.
bool ChainStartPiece(TEntityRecord& piece, TVec3& pick) {
  // The point found lies a little way in from a free end, so it leads back to that piece and tells
  // JoinPieces which end to start from.
  if (FindChainStart(kPiecesSet, kScratchSet, pick)) return NearestInSet(kPiecesSet, pick, piece);
  // Every remaining piece lies in a ring: any of them starts it.
  for (TEntityAddress at : Members(kPiecesSet)) {
    if (ReadEntity(piece, at)) {
      // In a ring the start of the first readable piece serves as pick, so the path runs from
      // there to the piece's end.
      TVec3 end{};
      PieceEnds(piece, pick, end);
      return true;
    }
  }
  return false;
}

// The arc point one twentieth of its sweep from its end at k.
TVec3 ArcPointNear(const TEntityRecord& arc, const TVec3& k) {
  TVec3 start{}, end{};
  PieceEnds(arc, start, end);
  // An arc across angle zero ends at a smaller angle than it starts. From 4.71 to 1.57 the
  // difference is -3.14, which one full turn raises to 3.14; a twentieth is 0.157, so the point
  // near the start lies at angle 4.87. Equal angles count as a full circle.
  double sweep = double(arc.Endang) - arc.Startang;
  while (sweep <= 0) sweep += 2 * 3.14159265358979323846;
  const double angle = DistSq(start, k) <= DistSq(end, k) ? arc.Startang + sweep / 20 : arc.Endang - sweep / 20;
  return MakeVec(static_cast<float>(arc.Center.x + arc.Radius * std::cos(angle)),
                 static_cast<float>(arc.Center.y + arc.Radius * std::sin(angle)), arc.Center.z);
}

TVec3 LinePointNear(const TEntityRecord& line, const TVec3& k) {
  // Steps a twentieth of the way from k towards the end farther from it: with k at x 0 and the
  // other end at x 100, the point is at x 5.
  const TVec3 other = DistSq(line.pt1, k) <= DistSq(line.pt2, k) ? line.pt2 : line.pt1;
  return MakeVec(k.x + (other.x - k.x) / 20, k.y + (other.y - k.y) / 20, k.z);
}

}  // namespace polyline_joins
}  // namespace

bool PiecePickEntity(const TVec3& point, TEntityRecord& piece) {
  using namespace polyline_joins;
  TEntityFilter filter;
  InitPieceFilter(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  FilterAllowType(filter, static_cast<int>(TEntityType::arc));
  // Polylines take part in the pick so that a click on one gets its own message instead of picking
  // some line farther away.
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  TEntityRecord r;
  if (!PickNearestEntity(r, point, filter, false)) {
    ShowInfoMessage(kNothingToJoin);
    return false;
  }
  if (r.type == TEntityType::polyline) {
    ShowInfoMessage(kAlreadyPolyline);
    return false;
  }
  if (!IsPiece(r)) {
    ShowInfoMessage(kNothingToJoin);
    return false;
  }
  // Written only on success; after a refusal the caller's record is as before.
  piece = r;
  return true;
}

// An arc stores no end points, so they are computed from centre, radius and angles, with the bulge
// thrown away. A line gives its stored points, whose z values are base and height.
void PieceEnds(const TEntityRecord& piece, TVec3& start, TVec3& end) {
  if (piece.type == TEntityType::arc) {
    float bulge = 0;
    BulgeFromArc(piece.Center, true, piece.Startang, piece.Endang, piece.Radius, start, end, bulge);
    return;
  }
  start = piece.pt1;
  end = piece.pt2;
}

// Adds one piece to the end of the path; end is the piece's far end, the point the path goes on
// to. The caller's record is replaced only on success, so it stays in step with the stored head
// and tail addresses.
bool AppendPiece(TEntityRecord& polyline, const TEntityRecord& piece, const TVec3& end) {
  using namespace polyline_joins;
  TEntityRecord p, q;
  if (!ReadEntity(p, polyline.addr) || p.type != TEntityType::polyline) return false;
  if (!ReadEntity(q, piece.addr) || !IsPiece(q)) return false;
  TVec3 a{}, b{};
  PieceEnds(q, a, b);
  float bulge = 0;
  if (q.type == TEntityType::arc) {
    TVec3 p0{}, p1{};
    BulgeFromArc(q.Center, true, q.Startang, q.Endang, q.Radius, p0, p1, bulge);
  }
  bool reversed = false;
  // The piece's direction follows from which of its ends lies within one unit of the target. If
  // neither does, the piece is refused before the path is touched.
  if (DistSq(b, end) < 1) {
    reversed = false;
  } else if (DistSq(a, end) < 1) {
    reversed = true;
  } else {
    return false;
  }
  const TVec3 from = reversed ? b : a;
  // An arc walked from its end to its start bends the other way: a bulge of 0.5 becomes -0.5.
  if (reversed) bulge = -bulge;
  TRecordStore& store = RecordStoreOf(p);
  // Only the first piece supplies its near end as a vertex. Later pieces continue from the vertex
  // already there, so small gaps within the tolerance vanish.
  if (IsNilAddress(p.lastVertex)) {
    TPathCursor first;
    InitPathCursor(first);
    first.pnt = from;
    if (!AppendPathVertexIn(first, p.firstVertex, p.lastVertex, store)) return false;
  }
  TPathCursor last;
  if (!ReadPathVertexIn(last, p.lastVertex, p.firstVertex, store)) return false;
  // A segment is described by the vertex it starts from, so kind and bulge go into the present
  // last vertex before the new one is appended behind it.
  last.kind = q.type == TEntityType::arc ? kSegmentArc : kSegmentStraight;
  last.bulge = q.type == TEntityType::arc ? bulge : 0;
  WritePathVertex(last);
  TPathCursor next;
  InitPathCursor(next);
  next.pnt = end;
  if (!AppendPathVertexIn(next, p.firstVertex, p.lastVertex, store)) return false;
  // The append may have changed the first and last vertex addresses held in the record, so it has
  // to be stored again.
  UpdateEntity(p);
  polyline = p;
  return true;
}

// Makes a polyline from the first piece and adds whichever unused piece begins where the path
// ends, until none fits or the ring closes. With options.alreadyCollected the caller has filled
// kPiecesSet; otherwise it is filled with the lines and arcs of the visible, editable layers.
// Returns false only if the first piece is unusable or the polyline cannot be stored, and no piece
// is consumed then.
bool JoinPieces(const TEntityRecord& first, const TVec3& pick, const TJoinOptions& options, TEntityRecord& polyline) {
  using namespace polyline_joins;
  TEntityRecord piece;
  if (!ReadEntity(piece, first.addr) || !IsPiece(piece)) return false;
  if (!options.alreadyCollected) {
    ClearSelectionSet(kPiecesSet);
    TEntityFilter filter;
    InitPieceFilter(filter);
    FilterAllowType(filter, static_cast<int>(TEntityType::line));
    FilterAllowType(filter, static_cast<int>(TEntityType::arc));
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
         at = NextFilteredEntity(r, filter)) {
      AddToSelectionSet(kPiecesSet, r);
    }
    ReadEntity(piece, first.addr);
  }
  TEndIndex index(Tolerance());
  for (TEntityAddress at : Members(kPiecesSet)) {
    TEntityRecord r;
    if (ReadEntity(r, at) && IsPiece(r)) index.Add(r);
  }
  // Without this the search from the first piece's far end would find the first piece itself.
  index.Use(piece.addr);

  TVec3 a{}, b{};
  PieceEnds(piece, a, b);
  // The path starts at the end nearer the pick and grows from the other. For a line from 0,0 to
  // 100,0 picked at 10,0, the chain starts at 0,0 and the search begins at 100,0.
  const bool startNearer = DistSq(a, pick) <= DistSq(b, pick);
  const TVec3 chainStart = startNearer ? a : b;
  TVec3 e = startNearer ? b : a;

  TEntityRecord made;
  InitEntityRecord(made, TEntityType::polyline);
  made.base = DrawingSettings().DefaultBase();
  made.hite = DrawingSettings().DefaultHeight();
  if (!AddEntity(made, options.useCurrentStyle ? CurrentEntityStyle() : StyleOf(piece), piece.layer)) {
    ReportEntityNotStored();
    return false;
  }
  EnsureEntityNumber(made);
  UpdateEntity(made);
  if (AppendPiece(made, piece, e)) {
    UsePiece(piece, options.keepPieces);
  } else {
    // A piece that could not be added stays in the drawing but must leave the set, or the rebuild
    // would choose it again.
    RemoveFromSelectionSet(kPiecesSet, piece);
  }
  const double toleranceSq = PointToleranceSq();
  for (;;) {
    const int found = index.Find(e, toleranceSq);
    if (found < 0) break;
    TEndIndex::TEntry& entry = index[found];
    // Marked before the piece is tried, so one that cannot be read or added is not found again;
    // each pass uses up an entry and the loop ends.
    entry.used = true;
    TEntityRecord next;
    if (!ReadEntity(next, entry.addr)) continue;
    // The end closer to the path's tip is where the piece joins on, the other is the next tip.
    const TVec3 far = DistSq(entry.start, e) <= DistSq(entry.end, e) ? entry.end : entry.start;
    const TVec3 near = DistSq(entry.start, e) <= DistSq(entry.end, e) ? entry.start : entry.end;
    if (!AppendPiece(made, next, far)) {
      RemoveFromSelectionSet(kPiecesSet, next);
      continue;
    }
    e = far;
    UsePiece(next, options.keepPieces);
    if (DistSq(far, chainStart) < toleranceSq || DistSq(near, chainStart) < toleranceSq) {
      ReadEntity(made, made.addr);
      // The closing piece has put a second vertex on the chain's start. Four lines give A, B, C,
      // D, A; the last A is dropped and pclos supplies the side from D to A, whose kind and bulge
      // are stored at D.
      TPathCursor last;
      if (ReadPathVertexIn(last, made.lastVertex, made.firstVertex, RecordStoreOf(made))) {
        UnlinkPathVertex(last, made.firstVertex, made.lastVertex);
      }
      made.pclos = true;
      UpdateEntity(made);
      break;
    }
  }
  ReadEntity(made, made.addr);
  // Journalled once, after the path is complete, and from a fresh record.
  JournalEntityCreated(made);
  Draw(made);
  polyline = made;
  return true;
}

bool ExplodePolyline(TEntityRecord& polyline, bool withHoles, int set) {
  using namespace polyline_joins;
  if (!ReadEntity(polyline, polyline.addr) || polyline.type != TEntityType::polyline) return false;
  TRecordStore& store = RecordStoreOf(polyline);
  std::vector<TPathCursor> segments;
  // A closed path has a segment for each vertex, while the last vertex of an open one starts none:
  // four vertices give four segments closed and three open.
  const auto collect = [&](TEntityAddress head, bool closed) {
    std::vector<TPathCursor> own;
    WalkPath(store, head, [&](const TPathCursor& c) {
      own.push_back(c);
      return true;
    });
    for (std::size_t i = 0; i < own.size(); ++i)
      if (closed || i + 1 < own.size()) segments.push_back(own[i]);
  };
  collect(polyline.firstVertex, polyline.pclos);
  if (withHoles) {
    TEntityAddress at = polyline.firstVoid;
    // The limit ends the walk if the chain of holes is damaged and runs in a circle.
    for (std::int32_t guard = PathWalkLimit(store); !IsNilAddress(at) && guard > 0; --guard) {
      TEntityRecord sub;
      if (!ReadSubContour(sub, at, store)) break;
      // A hole has no open form, so its closing segment is always included.
      collect(sub.firstVertex, true);
      at = sub.next;
    }
  }
  // Every piece is made before anything is journalled: a refused one takes the others back and
  // leaves the polyline whole.
  std::vector<TEntityRecord> made;
  for (const TPathCursor& s : segments) {
    TEntityRecord r;
    PathSegmentToEntity(s, r);
    // Base and height sit in different places: an arc has fields for them, a line carries them as
    // the z of its two ends.
    if (r.type == TEntityType::arc) {
      r.base = polyline.base;
      r.hite = polyline.hite;
    } else {
      r.pt1.z = polyline.base;
      r.pt2.z = polyline.hite;
    }
    if (!AddEntity(r, StyleOf(polyline), polyline.layer)) {
      for (TEntityRecord& m : made) DeleteEntity(m);
      ReportEntityNotStored();
      return false;
    }
    made.push_back(r);
  }
  // A path without segments yields no pieces, and the polyline is then left in place.
  if (made.empty()) return false;
  for (TEntityRecord& m : made) {
    EnsureEntityNumber(m);
    UpdateEntity(m);
    ReadEntity(m, m.addr);
    JournalEntityCreated(m);
    Draw(m);
    // A set number of 0 asks for no set at all.
    if (set > 0) AddToSelectionSet(set, m);
  }
  // Read again before it is deleted, because the new pieces were added to its layer after it was
  // read.
  ReadEntity(polyline, polyline.addr);
  JournalEntityDeletion(polyline);
  Erase(polyline);
  DeleteEntity(polyline);
  return true;
}

// The holes are not turned into pieces here, so a caller who wants to keep them has to detach them
// first, as PolylineCorner does.
bool ExplodeToSet(TEntityRecord& polyline, int set) { return ExplodePolyline(polyline, false, set); }

// The point returned is taken from the first piece. Its start is tried first, so two pieces that
// meet at both ends, such as two half circles, report the first one's start.
bool SharedEnd(const TEntityRecord& a, const TEntityRecord& b, TVec3& end) {
  using namespace polyline_joins;
  TVec3 a0{}, a1{}, b0{}, b1{};
  PieceEnds(a, a0, a1);
  PieceEnds(b, b0, b1);
  if (Same(a0, b0) || Same(a0, b1)) {
    end = a0;
    return true;
  }
  if (Same(a1, b0) || Same(a1, b1)) {
    end = a1;
    return true;
  }
  return false;
}

// Looks for a piece with an end that no other piece touches and returns a point just inside that
// end. Set b is scratch space, emptied before and after; set a is only read. False means that
// there is no free end, as when every piece lies in a ring.
bool FindChainStart(int a, int b, TVec3& point) {
  using namespace polyline_joins;
  ClearSelectionSet(b);
  std::vector<TEntityRecord> pieces;
  for (TEntityAddress at : Members(a)) {
    TEntityRecord r;
    if (ReadEntity(r, at)) {
      AddToSelectionSet(b, r);
      pieces.push_back(r);
    }
  }
  std::vector<std::pair<TVec3, TVec3>> ends;
  for (const TEntityRecord& r : pieces) {
    TVec3 s{}, e{};
    PieceEnds(r, s, e);
    ends.emplace_back(s, e);
  }
  // A piece is not compared with itself, or each end would count as taken.
  const auto taken = [&](std::size_t self, const TVec3& p) {
    for (std::size_t j = 0; j < ends.size(); ++j)
      if (j != self && (Same(p, ends[j].first) || Same(p, ends[j].second))) return true;
    return false;
  };
  bool found = false;
  for (std::size_t i = 0; i < ends.size() && !found; ++i) {
    TVec3 free = ends[i].first, other = ends[i].second;
    if (taken(i, free)) {
      // With both ends taken the piece lies inside a chain or a ring. With only the first one
      // taken the ends are swapped, so that free is again the loose one.
      if (taken(i, other)) continue;
      std::swap(free, other);
    }
    // A tenth of the way in, the point is still nearer the free end but away from the tip: from 0
    // towards 50 it lies at 5.
    point = MakeVec(free.x + (other.x - free.x) / 10, free.y + (other.y - free.y) / 10, free.z);
    found = true;
  }
  ClearSelectionSet(b);
  return found;
}

// Joins chain after chain until kPiecesSet is empty, as the work on the corner may have left the
// outline in several parts. The holes go to the first polyline alone, while attributes and
// hatching are passed to each.
void RebuildFromPieces(const TRebuildSource& source) {
  using namespace polyline_joins;
  bool first = true;
  // A join normally takes at least its starting piece out of the set, so the member count plus one
  // is enough passes; the limit stops a pass that removes nothing from repeating for good.
  for (std::int32_t guard = SelectionSetCount(kPiecesSet) + 1; SelectionSetCount(kPiecesSet) > 0 && guard > 0;
       --guard) {
    TEntityRecord start;
    TVec3 pick{};
    bool found = false;
    // A closed outline has no natural start, so it begins at the piece the user picked, provided
    // that piece is still in the set.
    if (first && source.closed) {
      found = ReadEntity(start, source.firstPiece.addr) && IsInSelectionSet(kPiecesSet, start);
      pick = source.pick;
    }
    if (!found) found = ChainStartPiece(start, pick);
    if (!found) break;
    TJoinOptions options;
    options.keepPieces = false;
    options.useCurrentStyle = false;
    // The set must be used as it is; collecting again would draw in every loose line and arc of
    // the drawing.
    options.alreadyCollected = true;
    TEntityRecord made;
    if (!JoinPieces(start, pick, options, made)) break;
    JournalEntityBeforeChange(made);
    if (first && source.hadHoles) {
      ClearSelectionSet(kOuterPolylineSet);
      AddToSelectionSet(kOuterPolylineSet, made);
      TEntityFilter filter;
      InitEntityFilter(filter);
      SetFilterSelectionSet(filter, kDetachedHolesSet);
      int count = 0;
      AttachHoles(made, filter, count);
      ClearSelectionSet(kOuterPolylineSet);
      // AttachHoles has changed the stored polyline, and the updates below would write an outdated
      // record over it.
      ReadEntity(made, made.addr);
    }
    if (!IsNilAddress(source.attrHead)) {
      // Each polyline gets a copy of its own, since PolylineCorner frees the source chain at the
      // end.
      CopyAttributeChain(source.attrHead, made.attrHead, made.attrTail);
      UpdateEntity(made);
    }
    bool outline = true;
    if (source.hatched && HatchPort().ReadHatchHeader(made, outline)) {
      // Drawn with the polyline below, through the display's own hatching.
      made.hatched = true;
    }
    // Given back only to a closed result; a chain that stayed open keeps the type it was created
    // with.
    if (made.pclos && source.kindOne) made.Typ = 1;
    UpdateEntity(made);
    ReadEntity(made, made.addr);
    Draw(made);
    first = false;
  }
}

// Chooses the fillet by the kinds of the two pieces; two arcs match neither branch and stay as
// they are. The new arc is collected in kPiecesSet, from where the rebuild joins it in.
void FilletPieces(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3& pickB) {
  using namespace polyline_joins;
  const bool trim = TrimAfterFillet();
  // Trimming is forced on because the pieces have to end at the fillet arc to be joined to it. The
  // user's setting goes back at the end, so no path may return before that.
  SetTrimAfterFillet(true);
  const bool lineA = a.type == TEntityType::line, lineB = b.type == TEntityType::line;
  if (lineA && lineB) {
    FilletLineLine(a, b, pickA, kPiecesSet, true, pickB);
  } else if (lineA != lineB) {
    const TEntityRecord& line = lineA ? a : b;
    const TEntityRecord& arc = lineA ? b : a;
    TVec3 pickLine = lineA ? pickA : pickB, pickArc = lineA ? pickB : pickA;
    TVec3 k{};
    // A line can cross the arc's circle twice, so the picks are moved close to the shared end to
    // point at this corner and not at the other crossing.
    if (SharedEnd(line, arc, k)) {
      pickLine = LinePointNear(line, k);
      pickArc = ArcPointNear(arc, k);
    }
    const double dx = double(line.pt2.x) - line.pt1.x, dy = double(line.pt2.y) - line.pt1.y;
    const double length = std::hypot(dx, dy);
    // Distance of the centre from the endless line, by the cross product over the length. For a
    // line from 0,0 to 10,0 and a centre at 5,3 it is 30 / 10 = 3, and with a radius of 3 the line
    // is tangent. A line without length gives 0 instead of a division by zero.
    const double fromCentre =
        length > 0 ? std::fabs(dx * (double(line.pt1.y) - arc.Center.y) - dy * (double(line.pt1.x) - arc.Center.x)) /
                         length
                   : 0;
    // A line touching the arc's circle has no fillet of its own.
    if (std::fabs(fromCentre - arc.Radius) >= 0.1) {
      float gap = 0;
      const int result = FilletLineArc(line, arc, pickLine, pickArc, 1, false, gap, true, kPiecesSet);
      if (result == kFilletRadiusTooLarge) ShowInfoMessage(kRadiusTooLarge);
      if (result == kFilletNone) ShowInfoMessage(kNoFillet);
    }
  }
  SetTrimAfterFillet(trim);
}

void ChamferPieces(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3& pickB) {
  using namespace polyline_joins;
  if (a.type != TEntityType::line || b.type != TEntityType::line) {
    ShowInfoMessage(kChamferNeedsLines);
    return;
  }
  TEntityRecord ra = a, rb = b;
  // Both lines are journalled ahead of MoveLineEnds, which cuts or extends them.
  JournalEntityBeforeChange(ra);
  JournalEntityBeforeChange(rb);
  TLineCorner k;
  if (!LineLineCorner(a, b, pickA, pickB, k)) return;
  const float d1 = ChamferDistance1(), d2 = ChamferDistance2();
  // Steps back from the corner along each line's direction: with the corner at 100,0, direction 0
  // and a distance of 10, the cut is at 90,0.
  const TVec3 ca = MakeVec(k.Corner.x - d1 * std::cos(k.DirA), k.Corner.y - d1 * std::sin(k.DirA), 0);
  const TVec3 cb = MakeVec(k.Corner.x - d2 * std::cos(k.DirB), k.Corner.y - d2 * std::sin(k.DirB), 0);
  // With both distances zero there is no chamfer line to add, and the two lines are simply brought
  // to the corner.
  if (d1 != 0 || d2 != 0) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.pt1 = MakeVec(ca.x, ca.y, DrawingSettings().DefaultBase());
    line.pt2 = MakeVec(cb.x, cb.y, DrawingSettings().DefaultHeight());
    const TEntityAddress layer = DrawingSettings().CurrentLayer();
    CloseLayerGroup(layer);
    // The chamfer line goes in before the lines are cut: one the layer refuses leaves the corner.
    if (!AddEntity(line, CurrentEntityStyle(), layer)) {
      ReportEntityNotStored();
      return;
    }
    EnsureEntityNumber(line);
    UpdateEntity(line);
    // In the set, the chamfer line is one more piece for the rebuild and closes the gap between
    // the cut lines.
    AddToSelectionSet(kPiecesSet, line);
    JournalEntityCreated(line);
    CloseLayerGroup(layer);
  }
  MoveLineEnds(a, b, k.MoveSecondA, k.MoveSecondB, ca, cb, TrimAfterFillet());
}

// Runs the whole change as one undo step. Returns true only if the outline was exploded and the
// two picks met at a corner; the fillet or chamfer itself may still have been refused with a
// message.
bool PolylineCorner(TEntityRecord& polyline, const TVec3& pick, const TVec3& second, bool fillet) {
  using namespace polyline_joins;
  if (!ReadEntity(polyline, polyline.addr) || polyline.type != TEntityType::polyline) return false;
  // Notes what the explosion destroys, so it has to be filled before the polyline is touched.
  TRebuildSource source;
  source.closed = polyline.pclos;
  source.hatched = polyline.hatched;
  source.kindOne = polyline.Typ == 1;
  source.hadHoles = !IsNilAddress(polyline.firstVoid);
  source.pick = pick;
  BeginUndoStep();
  TEntityAddress attrTail;
  // A copy is needed because the polyline is deleted before its successors exist.
  if (!IsNilAddress(polyline.attrHead)) CopyAttributeChain(polyline.attrHead, source.attrHead, attrTail);
  const std::int16_t label = fillet ? Msg(4864) : Msg(4865);
  ClearSelectionSet(kDetachedHolesSet);
  bool detached = true;
  // Each detached hole moves firstVoid on to the next, so the loop always takes the head. A
  // refused one ends it.
  for (std::int32_t guard = 10000; detached && !IsNilAddress(polyline.firstVoid) && guard > 0; --guard) {
    TEntityRecord hole;
    if (!ReadSubContour(hole, polyline.firstVoid, RecordStoreOf(polyline))) break;
    detached = DetachHole(polyline, hole, true, kDetachedHolesSet, true);
  }
  ClearSelectionSet(kPiecesSet);
  // After a refused detach the explosion is not even tried, so the polyline is still there to take
  // its holes back.
  const bool finish = detached && ExplodeToSet(polyline, kPiecesSet);
  bool met = false;
  if (!finish) {
    // The polyline stays as it was: its holes go back into it.
    ReattachHoles(polyline);
  } else {
    TEntityRecord a, b;
    const bool foundA = NearestInSet(kPiecesSet, pick, a);
    const bool foundB = NearestInSet(kPiecesSet, second, b);
    TVec3 k{};
    // Both picks may fall on the same piece or on two that do not touch; neither gives a corner to
    // work on.
    if (foundA && foundB && !SameAddress(a.addr, b.addr) && SharedEnd(a, b, k)) {
      met = true;
      if (fillet) {
        FilletPieces(a, b, pick, second);
      } else {
        ChamferPieces(a, b, pick, second);
      }
    } else {
      ShowInfoMessage(kPiecesApart);
    }
    if (foundA) source.firstPiece = a;
    // Runs even without a corner, because by now the polyline exists only as loose pieces.
    RebuildFromPieces(source);
  }
  // The rebuilt polylines hold copies, so this chain has no other owner.
  if (!IsNilAddress(source.attrHead)) FreeAttributeChain(DrawingStore(), source.attrHead, attrTail);
  ClearSelectionSet(kDetachedHolesSet);
  ClearSelectionSet(kScratchSet);
  ClearSelectionSet(kPiecesSet);
  EndUndoStep(label);
  return finish && met;
}

}  // namespace kv
