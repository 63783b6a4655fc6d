/*
 * Edits rows of linear dimensions that meet end to end, as an interactive mode and as callable
 * functions. Step passes each clicked point to the pick, insert or remove function, and Ask then
 * requests the next one. The picked chain is kept in the highlight selection set and not in the
 * mode's state, so picking must come before inserting, while removal finds its dimension by
 * itself. Dimensions are matched by their feet, the projections of their measured points on the
 * dimension line. Distances are compared squared, and each change runs between BeginUndoStep and
 * EndUndoStep on all return paths.
 */
#include "annotation/dimensions/chain_point_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/construction.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
namespace chain_point_edit {

constexpr std::int16_t kUndoLabel = Msg(3253);
constexpr std::int16_t kOnChainPoint = Msg(6004);
constexpr std::int16_t kNothingRemoved = Msg(6002);
constexpr int kDimensionType = 10;
constexpr std::int16_t kSplitRefused = 64;
constexpr std::int16_t kExtensionRefused = 65;

// Already squared: compare it with DistanceSq results as it is. The locals named tolerance further
// down hold this squared value too.
float ToleranceSq() {
  float t = 0;
  GetPointToleranceSq(t);
  return t;
}

// Works in the plane and ignores z. Widening to double before subtracting keeps the float
// coordinates' difference from being rounded again.
double DistanceSq(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
  return dx * dx + dy * dy;
}

// Dimensions on visible layers the user may edit.
TEntityFilter ChainFilter() {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterScope(f, kFilterScopeVisibleLayers);
  SetFilterEditableOnly(f);
  FilterAllowType(f, kDimensionType);
  return f;
}

// The order is a rule: f1 belongs to dmpt1 and f2 to dmpt2. The end numbers 0 and 1 passed around
// below rest on it.
void Feet(const TEntityRecord& d, TVec3& f1, TVec3& f2) {
  f1 = ProjectOnDimensionLine(d, d.dmpt1);
  f2 = ProjectOnDimensionLine(d, d.dmpt2);
}

// A dimension that may continue a chain, with its feet.
struct TCandidate {
  TEntityAddress addr;
  TVec3 foot[2];
  TVec3 drawn[2];  // the feet on the dimension line as drawn (through dmpt3), for picking
  float direction = 0;
  bool taken = false;
};

// Every dimension of the chain filter, found by its feet: one walk of the drawing, so that a long
// chain is followed without a walk per link.
class TCandidates {
 public:
  // A cell is at least four tolerances wide, so a foot within the tolerance of a point lies in the
  // point's own cell or one next to it. With a tolerance of 0.01 the cell is 0.04: feet at 0.039
  // and 0.041 fall in cells 0 and 1, and the search of neighbouring cells in Next still pairs
  // them.
  explicit TCandidates(float toleranceSq) : cell_(std::max(1e-3, 4 * std::sqrt(double{toleranceSq}))) {
    TEntityFilter f = ChainFilter();
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
      TCandidate c;
      c.addr = r.addr;
      Feet(r, c.foot[0], c.foot[1]);
      c.direction = DimensionDirection(r);
      // Differs from the foot only for dmtype 2, whose feet lie on the line through dmpt1; the
      // other types project through dmpt3 in both cases.
      c.drawn[0] = FootOnLine(r.dmpt1, r.dmpt3, c.direction);
      c.drawn[1] = FootOnLine(r.dmpt2, r.dmpt3, c.direction);
      const int n = static_cast<int>(all_.size());
      all_.push_back(c);
      // Indexed once per foot, so that a dimension is found from either end. The index stays valid
      // because candidates are marked as taken and not removed.
      for (const TVec3& foot : c.foot) cells_[Key(foot)].push_back(n);
    }
  }
  void Take(TEntityAddress a) {
    for (TCandidate& c : all_)
      if (SameAddress(c.addr, a)) c.taken = true;
  }
  // The untaken candidate parallel to the direction with the foot nearest the point, within the
  // tolerance; -1 when none. `end` receives which foot.
  int Next(const TVec3& point, float direction, double toleranceSq, int& end) {
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    const long cx = Coordinate(point.x), cy = Coordinate(point.y);
    for (long dx = -1; dx <= 1; ++dx) {
      for (long dy = -1; dy <= 1; ++dy) {
        const auto found = cells_.find(Pack(cx + dx, cy + dy));
        if (found == cells_.end()) continue;
        for (int n : found->second) {
          const TCandidate& c = all_[static_cast<std::size_t>(n)];
          if (c.taken || !DirectionsParallel(c.direction, direction)) continue;
          for (int k = 0; k < 2; ++k) {
            const double d = DistanceSq(c.foot[k], point);
            // On equal distances the candidate read earlier from the drawing wins, so the result
            // does not depend on the order in which the cells are visited.
            if (d <= toleranceSq && (d < bestD || (d == bestD && n < best))) {
              best = n;
              bestD = d;
              end = k;
            }
          }
        }
      }
    }
    return best;
  }
  TCandidate& operator[](int n) { return all_[static_cast<std::size_t>(n)]; }
  static double SegmentDistanceSq(const TVec3& a, const TVec3& b, const TVec3& point) {
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
    const double length = dx * dx + dy * dy;
    // A dimension line of zero length has no direction to project on; t = 0 then measures the
    // distance to its single point.
    double t = length > 0 ? ((double{point.x} - a.x) * dx + (double{point.y} - a.y) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - point.x, ey = a.y + t * dy - point.y;
    return ex * ex + ey * ey;
  }
  // The candidate whose dimension line (between its feet, or as drawn through dmpt3) passes nearest
  // the point, within the squared distance; -1 when none.
  int NearestLine(const TVec3& point, double maxSq) const {
    int best = -1;
    double bestD = maxSq;
    for (std::size_t n = 0; n < all_.size(); ++n) {
      const double d = std::min(SegmentDistanceSq(all_[n].foot[0], all_[n].foot[1], point),
                                SegmentDistanceSq(all_[n].drawn[0], all_[n].drawn[1], point));
      // The second condition makes the limit inclusive: a line exactly at maxSq is accepted while
      // nothing has been found. Later ties keep the earlier candidate.
      if (d < bestD || (d == bestD && best < 0)) {
        best = static_cast<int>(n);
        bestD = d;
      }
    }
    return best;
  }

 private:
  // Floor and not truncation, so that cells keep one width across zero: -0.25 becomes cell -1,
  // where truncation would merge it into cell 0.
  long Coordinate(float v) const { return static_cast<long>(std::floor(double{v} / cell_)); }
  static std::uint64_t Pack(long x, long y) {
    // Both halves go through uint32 so that a negative y does not spill its sign bits into x: cell
    // (1, -1) becomes 0x00000001FFFFFFFF. Cells 2^32 apart share a key, which does no harm since
    // Next checks the real distance.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }
  std::uint64_t Key(const TVec3& p) const { return Pack(Coordinate(p.x), Coordinate(p.y)); }

  double cell_;
  std::vector<TCandidate> all_;
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

void Highlight(TEntityRecord& r) { DrawEntityHighlight(true, r, true, false); }

void ClearHighlight() { RedrawSelectionHighlight(true, true); }

// The members of set 10 that are dimensions, as the set holds them now.
std::vector<TEntityAddress> HighlightedDimensions() {
  // Collected in full before the caller changes anything, so that highlighting new dimensions
  // cannot disturb the walk over the set.
  std::vector<TEntityAddress> out;
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kHighlightSelectionSet);
  FilterAllowType(f, kDimensionType);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
    out.push_back(r.addr);
  return out;
}

// The new measured point: the point as given, for dmtype 2 projected onto the measured points' line.
TVec3 MeasuredPoint(const TEntityRecord& d, const TVec3& point, const TVec3& projected) {
  // An aligned dimension takes its direction from its measured points, so a point off their line
  // would turn it. Between (0,0) and (100,0), a click at (40,7) is stored as (40,0) for dmtype 2
  // but as (40,7) for a horizontal dimension.
  return d.dmtype == 2 ? projected : point;
}

// Adds the copy behind the original on the original's layer, numbered like it. False when the
// layer refuses it (nothing added).
bool AddBehind(TEntityRecord& original, TEntityRecord& copy) {
  TEntityStyle style;
  SaveEntityStyle(style, original);
  if (!AddEntity(copy, style, original.layer)) return false;
  ReorderEntity(original, copy);
  std::int32_t lastNumber = 0;
  RenumberCopiedEntity(original, copy, lastNumber);
  return true;
}

// Tries the full set with its font first, then the style name alone. When the source has neither,
// the target is left untouched.
void CopyTextStyleAttributes(const TEntityRecord& from, TEntityRecord& to) {
  TShortString style, face;
  TLogFont font{};
  if (ReadTextStyleAttributes(from, style, face, font)) {
    WriteTextStyleAttributes(to, true, style.View(), face.View(), font);
  } else if (ReadTextStyleNameAttribute(from, style)) {
    WriteTextStyleAttributes(to, false, style.View(), "", font);
  }
}

// Splits d at the point: d keeps the part from dmpt1, the new copy takes the part to dmpt2. r and
// s are the squared distances from the projected point to the feet of dmpt1 and dmpt2. For a
// length of 100 split at 40 they are 1600 and 3600, giving dmdis 40 for d and 60 for the copy.
TChainInsert Split(TEntityRecord& d, const TVec3& at, double r, double s) {
  TEntityRecord copy = d;
  copy.dmpt1 = at;
  copy.dmdis = static_cast<float>(std::sqrt(s));
  // A set flag leaves the line or mark out. The copy draws the shared ones, and d drops its own
  // below by setting dmse2 and nortmk.
  copy.dmse1 = false;
  copy.nolftmk = false;
  copy.dmman = false;
  BeginUndoStep();
  // Journalled first: placing the half behind it links and may number it.
  JournalEntityBeforeChange(d);
  if (!AddBehind(d, copy)) {
    EndUndoStep(kUndoLabel);
    ReportStoreError(kSplitRefused);
    return TChainInsert::kRefused;
  }
  CopyTextStyleAttributes(d, copy);
  JournalEntityCreatedNote(copy);
  // Read back because AddBehind has changed links and perhaps the number; UpdateEntity below must
  // not write the record as it was before that.
  if (!ReadEntity(d, d.addr)) {
    EndUndoStep(kUndoLabel);
    return TChainInsert::kRefused;
  }
  // The highlight comes off while d still has its old length. Both halves are highlighted
  // afterwards, so the next inserted point can fall in either.
  DrawEntityHighlight(false, d, true, false);
  d.dmpt2 = at;
  d.dmdis = static_cast<float>(std::sqrt(r));
  d.dmse2 = true;
  d.nortmk = true;
  d.dmman = false;
  UpdateEntity(d);
  Highlight(d);
  Highlight(copy);
  EndUndoStep(kUndoLabel);
  return TChainInsert::kSplit;
}

// Adds a dimension from the end of d nearer the point; d's own measurements stay. With feet at 0
// and 100 and a point at 150, r is 22500 and s is 2500, so the new one runs from dmpt2 to the
// point with dmdis 50. Both branches keep the points in d's order, so first and second end mean
// the same along the chain.
TChainInsert Extend(TEntityRecord& d, const TVec3& at, const TVec3& projected, double r, double s) {
  TVec3 f1, f2;
  Feet(d, f1, f2);
  TEntityRecord copy = d;
  if (s < r) {
    copy.dmpt1 = d.dmpt2;
    copy.dmpt2 = at;
    // At the shared end exactly one of the two draws the extension line: the copy leaves it out if
    // d draws it, and draws it if d does not. The outer end is free and draws its own.
    copy.dmse1 = copy.nolftmk = !d.dmse2;
    copy.dmse2 = copy.nortmk = false;
    copy.dmdis = static_cast<float>(std::sqrt(DistanceSq(f2, projected)));
  } else {
    copy.dmpt1 = at;
    copy.dmpt2 = d.dmpt1;
    copy.dmse2 = copy.nortmk = !d.dmse1;
    copy.dmse1 = copy.nolftmk = false;
    copy.dmdis = static_cast<float>(std::sqrt(DistanceSq(f1, projected)));
  }
  copy.dmman = false;
  BeginUndoStep();
  JournalEntityBeforeChange(d);
  if (!AddBehind(d, copy)) {
    EndUndoStep(kUndoLabel);
    ReportStoreError(kExtensionRefused);
    return TChainInsert::kRefused;
  }
  JournalEntityCreatedNote(copy);
  Highlight(copy);
  EndUndoStep(kUndoLabel);
  return TChainInsert::kExtended;
}

// The dimension other than `self` that ends where self's measured point `end` (0 dmpt1, 1 dmpt2)
// stands, its foot there given: a parallel one with a foot within the tolerance of the foot, else
// one of any direction with a foot or a measured point there (found, it is not parallel). `end`
// receives the neighbour's end there. False when none.
bool NeighbourAt(const TEntityRecord& self, int selfEnd, const TVec3& foot, double toleranceSq,
                 TEntityRecord& neighbour, int& end) {
  TCandidates candidates(static_cast<float>(toleranceSq));
  // Without this the search would find self at distance zero.
  candidates.Take(self.addr);
  const int best = candidates.Next(foot, DimensionDirection(self), toleranceSq, end);
  if (best >= 0) return ReadEntity(neighbour, candidates[best].addr);
  // Second search, in any direction. It also compares measured points, because an aligned
  // dimension has its feet there while a horizontal one may have its line well away from them. A
  // parallel dimension on a line at another offset can be found this way too, so callers check the
  // direction themselves.
  const TVec3& measured = selfEnd == 0 ? self.dmpt1 : self.dmpt2;
  TEntityFilter f = ChainFilter();
  TEntityRecord r;
  double bestD = std::numeric_limits<double>::infinity();
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
    if (SameAddress(r.addr, self.addr)) continue;
    TVec3 f1, f2;
    Feet(r, f1, f2);
    const double d1 = std::min(DistanceSq(f1, foot), DistanceSq(r.dmpt1, measured));
    const double d2 = std::min(DistanceSq(f2, foot), DistanceSq(r.dmpt2, measured));
    const double d = std::min(d1, d2);
    if (d <= toleranceSq && d < bestD) {
      bestD = d;
      neighbour = r;
      end = d1 <= d2 ? 0 : 1;
    }
  }
  // bestD stays infinite unless a dimension within the tolerance was stored, so this is true
  // exactly when one was found.
  return bestD <= toleranceSq;
}

// Needs an undo step opened by the caller. The deletion is journalled before the entity leaves the
// store.
void EraseAndDelete(TEntityRecord& d) {
  JournalEntityDeletion(d);
  EditDisplayPort().DrawEntity(d, kDrawErase);
  DeleteEntity(d);
}

// Merges the picked dimension with the neighbour at its foot `near` (0 dmpt1, 1 dmpt2).
bool Merge(TEntityRecord& d, int near, TEntityRecord& n, int neighbourEnd, double toleranceSq) {
  BeginUndoStep();
  JournalEntityBeforeChange(d);
  EditDisplayPort().DrawEntity(d, kDrawErase);
  EditDisplayPort().DrawEntity(n, kDrawErase);
  // The ends that meet disappear, so the neighbour contributes its other end: its point and its
  // flags for the extension line and mark.
  const bool farIsSecond = neighbourEnd == 0;
  TVec3 far = farIsSecond ? n.dmpt2 : n.dmpt1;
  const bool farLine = farIsSecond ? n.dmse2 : n.dmse1;
  const bool farMark = farIsSecond ? n.nortmk : n.nolftmk;
  // An aligned dimension measures along its points' line: a far point off it is brought onto it.
  if (d.dmtype == 2) {
    const TVec3 onLine = FootOnLine(far, d.dmpt1, DimensionDirection(d));
    if (DistanceSq(onLine, far) > toleranceSq) far = onLine;
  }
  // Built in a copy, so that d still holds the stored geometry if the merge is given up below.
  TEntityRecord merged = d;
  if (near == 0) {
    merged.dmpt1 = far;
    merged.dmse1 = farLine;
    merged.nolftmk = farMark;
  } else {
    merged.dmpt2 = far;
    merged.dmse2 = farLine;
    merged.nortmk = farMark;
  }
  TVec3 f1, f2;
  Feet(merged, f1, f2);
  const double length = DistanceSq(f1, f2);
  // The negated comparison also refuses a length that is not a number. A dimension from 0 to 100
  // merged with one from 100 back to 0 would have both feet at 0.
  if (!(length > toleranceSq)) {
    // Nothing stored: both stay, so both are drawn again.
    EditDisplayPort().DrawEntity(d, kDrawDraw);
    EditDisplayPort().DrawEntity(n, kDrawDraw);
    EndUndoStep(kUndoLabel);
    return false;
  }
  // Measured between the new feet and not added up from the two values: 0 to 100 merged with 100
  // back to 30 gives 30, not 170.
  merged.dmdis = static_cast<float>(std::sqrt(length));
  merged.dmman = false;
  UpdateEntity(merged);
  EditDisplayPort().DrawEntity(merged, kDrawDraw);
  JournalEntityDeletion(n);
  DeleteEntity(n);
  EndUndoStep(kUndoLabel);
  return true;
}

// ---- The mode -----------------------------------------------------------------------------------

enum TStep : std::int32_t { kLeave = 0, kMenu = 1, kPick = 2, kInsert = 3, kRemove = 4 };

struct TChainPointState {
  TEntityRecord dimension;
  std::int32_t state;
  TPointRequest point;
};
// Stops the build if a member that needs a destructor, such as a vector, is added to the state.
static_assert(std::is_trivially_destructible_v<TChainPointState>);

// Shows the prompt for the current state and requests one point or key. kLeave reaches the default
// case, which ends the mode without a request.
std::int16_t Ask(TChainPointState& s) {
  std::int16_t result = kModeLeave;
  switch (s.state) {
    case kMenu:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(5997), true);
      SetKeyLabel(2, Msg(5998), true);
      ShowExitKey();
      break;
    case kPick: ShowPromptMessage(Msg(5999)); break;
    case kInsert: ShowPromptMessage(Msg(6000)); break;
    case kRemove: ShowPromptMessage(Msg(6001)); break;
    default: return kModeLeave;
  }
  // Emptied before each request so that Step cannot act on the previous answer again.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t Step(TChainPointState& s) {
  const bool given = s.point.kind == kPointGiven;
  const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
  // Zero when a point was given, so a point never matches a key below. In the menu it therefore
  // changes nothing and the menu is asked again. Key 20 goes back one level: insert to pick, pick
  // to menu, menu to leaving.
  const int key = given ? 0 : s.point.functionKey;
  switch (s.state) {
    case kMenu:
      if (key == 1) s.state = kPick;
      if (key == 2) s.state = kRemove;
      if (key == 20) s.state = kLeave;
      break;
    case kPick:
      if (given) {
        // Cleared here because PickDimensionChain only adds to the highlight. A pick that finds
        // nothing thus also drops the previous chain.
        ClearHighlight();
        if (PickDimensionChain(p)) s.state = kInsert;
      } else if (key == 20) {
        ClearHighlight();
        s.state = kMenu;
      }
      break;
    case kInsert:
      if (given) {
        // Only a missing chain returns to picking; after a refusal or a point on a chain point the
        // user can try another one.
        if (InsertChainPoint(p) == TChainInsert::kNoChain) s.state = kPick;
      } else if (key == 20) {
        ClearHighlight();
        s.state = kPick;
      }
      break;
    case kRemove:
      if (given) {
        RemoveChainPoint(p);
      } else if (key == 20) {
        s.state = kMenu;
      }
      break;
    default: s.state = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TChainPointState& s) {
  s.state = kMenu;
  return Ask(s);
}

// The highlight lives outside the mode's state and would outlast it.
void Cancel(TChainPointState&) { ClearHighlight(); }

}  // namespace chain_point_edit
}  // namespace

// Directions are only meaningful up to half a turn: an aligned dimension from (0,0) to (100,0)
// yields pi, a horizontal one 0. Compare them with DirectionsParallel, not with ==.
float DimensionDirection(const TEntityRecord& d) {
  switch (d.dmtype) {
    case 0: return 0;
    case 1: return static_cast<float>(std::numbers::pi / 2);
    case 2: return static_cast<float>(std::atan2(double{d.dmpt1.y} - d.dmpt2.y, double{d.dmpt1.x} - d.dmpt2.x));
    default: return d.dmang;
  }
}

bool DirectionsParallel(float a, float b) {
  float tolerance = 0;
  GetFixedTolerance(tolerance);
  // For 3.14 and 0 the remainder 3.14 exceeds pi/2 and becomes about -0.0016, so opposite
  // directions count as parallel. An infinite or undefined angle gives a remainder that is not
  // finite and is refused.
  double d = std::fmod(double{a} - b, std::numbers::pi);
  if (!std::isfinite(d)) return false;
  if (d > std::numbers::pi / 2) d -= std::numbers::pi;
  if (d < -std::numbers::pi / 2) d += std::numbers::pi;
  return std::fabs(d) < tolerance;
}

TVec3 ProjectOnDimensionLine(const TEntityRecord& d, const TVec3& p) {
  // For dmtype 2 the feet are thus the measured points themselves, and aligned dimensions chain by
  // those points whatever the offset of their drawn lines.
  const TVec3& through = d.dmtype == 2 ? d.dmpt1 : d.dmpt3;
  return FootOnLine(p, through, DimensionDirection(d));
}

bool PickDimensionChain(const TVec3& point) {
  using namespace chain_point_edit;
  const double tolerance = ToleranceSq();
  TCandidates candidates(static_cast<float>(tolerance));
  TEntityFilter f = ChainFilter();
  TEntityRecord first;
  // The dimension nearest the point by what is drawn; else the one whose dimension line passes
  // within the pick distance (a value text or a line drawn off its stored line must not hide it).
  if (!PickNearestEntity(first, point, f, false)) {
    // The pick setting turned into drawing units: 5 at a pixel size of 0.5 gives 2.5, compared
    // squared as 6.25.
    const double aperture = static_cast<double>(DrawingSettings().PickApertureSetting()) * GeometryState().WorldPixelSize;
    const int n = candidates.NearestLine(point, aperture * aperture);
    if (n < 0 || !ReadEntity(first, candidates[n].addr)) return false;
  }
  Highlight(first);
  candidates.Take(first.addr);
  // Each link is compared with the first dimension's direction and not with the link before it, so
  // small deviations cannot add up to a bend.
  const float direction = DimensionDirection(first);
  TVec3 feet[2];
  Feet(first, feet[0], feet[1]);
  for (const TVec3& start : feet) {
    TVec3 end = start;
    for (;;) {
      int k = 0;
      const int n = candidates.Next(end, direction, tolerance, k);
      if (n < 0) break;
      TCandidate& c = candidates[n];
      // Each turn takes one candidate, so the walk ends even when the chain closes on itself, and
      // the walk from the second foot does not repeat links.
      c.taken = true;
      TEntityRecord r;
      if (ReadEntity(r, c.addr)) Highlight(r);
      // k is the foot that met the chain, so the walk goes on from the other one. With 0 to 100,
      // 100 to 200 and 210 to 300, the second link moves the end to 200, where no foot lies within
      // a tolerance smaller than 10, and the chain stops.
      end = c.foot[1 - k];
    }
  }
  return true;
}

TChainInsert InsertChainPoint(const TVec3& point) {
  using namespace chain_point_edit;
  const std::vector<TEntityAddress> members = HighlightedDimensions();
  if (members.empty()) return TChainInsert::kNoChain;
  const double tolerance = ToleranceSq();
  TEntityRecord nearest;
  bool remembered = false;
  double nearestD = std::numeric_limits<double>::infinity(), nearestR = 0, nearestS = 0;
  TVec3 nearestP{};
  for (const TEntityAddress a : members) {
    TEntityRecord d;
    if (!ReadEntity(d, a)) continue;
    const TVec3 projected = ProjectOnDimensionLine(d, point);
    TVec3 f1, f2;
    Feet(d, f1, f2);
    const double length = DistanceSq(f1, f2), r = DistanceSq(projected, f1), s = DistanceSq(projected, f2);
    // Tested before the split, which would otherwise cut off a piece with a length near zero.
    if (r <= tolerance || s <= tolerance) {
      ShowInfoMessage(kOnChainPoint);
      return TChainInsert::kOnChainPoint;
    }
    // The point lies between the feet when it is nearer to each than they are to one another. For
    // feet at 0 and 100, a point at 40 gives 1600 and 3600 against 10000; a point at 150 gives
    // 22500 and fails.
    if (r < length && s < length) return Split(d, MeasuredPoint(d, point, projected), r, s);
    // Reached when the point is outside this member. The member with the nearest foot is kept, and
    // it is extended only after no member was found to span the point.
    if (std::min(r, s) < nearestD) {
      nearestD = std::min(r, s);
      nearest = d;
      nearestR = r;
      nearestS = s;
      nearestP = projected;
      remembered = true;
    }
  }
  if (!remembered) return TChainInsert::kNoChain;
  return Extend(nearest, MeasuredPoint(nearest, point, nearestP), nearestP, nearestR, nearestS);
}

bool RemoveChainPoint(const TVec3& point) {
  using namespace chain_point_edit;
  TEntityFilter f = ChainFilter();
  TEntityRecord d;
  bool removed = false;
  const double aperture = static_cast<double>(DrawingSettings().PickApertureSetting()) * GeometryState().WorldPixelSize;
  const double pickSq = aperture * aperture;
  const double tolerance = ToleranceSq();
  bool picked = PickNearestEntity(d, point, f, false);
  if (!picked) {
    // As a chain is picked: by the dimension line when nothing drawn lies near enough.
    TCandidates candidates(static_cast<float>(tolerance));
    const int n = candidates.NearestLine(point, pickSq);
    picked = n >= 0 && ReadEntity(d, candidates[n].addr);
  }
  if (picked) {
    TVec3 feet[2];
    Feet(d, feet[0], feet[1]);
    // Measured from the click itself, not its projection: a click on the middle of a long
    // dimension picks it but lies too far from both feet, and nothing is removed.
    const double d0 = DistanceSq(feet[0], point), d1 = DistanceSq(feet[1], point);
    if (std::min(d0, d1) <= pickSq) {
      const int near = d0 <= d1 ? 0 : 1;
      TEntityRecord n;
      int end = 0;
      if (NeighbourAt(d, near, feet[near], tolerance, n, end)) {
        // A neighbour that is not parallel blocks the removal: nothing is merged or deleted, and
        // the message below is shown.
        if (DirectionsParallel(DimensionDirection(n), DimensionDirection(d))) removed = Merge(d, near, n, end, tolerance);
      } else if (!NeighbourAt(d, 1 - near, feet[1 - near], tolerance, n, end)) {
        BeginUndoStep();
        EraseAndDelete(d);
        EndUndoStep(kUndoLabel);
        // The picked dimension is the last link of its chain. It is deleted, and the neighbour's
        // end becomes the chain's end, so its flags are cleared to make it draw the line and mark
        // that the deleted one may have drawn for both.
        removed = true;
      } else if (DirectionsParallel(DimensionDirection(n), DimensionDirection(d))) {
        BeginUndoStep();
        JournalEntityBeforeChange(n);
        EditDisplayPort().DrawEntity(n, kDrawErase);
        if (end == 0) {
          n.dmse1 = false;
          n.nolftmk = false;
        } else {
          n.dmse2 = false;
          n.nortmk = false;
        }
        n.dmman = false;
        UpdateEntity(n);
        EditDisplayPort().DrawEntity(n, kDrawDraw);
        EraseAndDelete(d);
        EndUndoStep(kUndoLabel);
        removed = true;
      }
    }
  }
  if (!removed) ShowInfoMessage(kNothingRemoved);
  return removed;
}

void RegisterChainPointEditMode() {
  using namespace chain_point_edit;
  RegisterMode(kChainPointEditMode, DefineMode<TChainPointState, void>(Enter, Step, Cancel));
}

}  // namespace kv
