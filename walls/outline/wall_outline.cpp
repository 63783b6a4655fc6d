/*
 * Gives a wall's plan outline one record per call, as a step machine whose whole position lies in
 * TWallOutlineState. NextWallOutlineSegment copies that state into a TOutlineWalk, runs steps
 * until one writes a record, stores the state back, then sets the class and flattens the record.
 * The walk follows the wall's item chain: box is the stretch still to be drawn and workBox the
 * piece being given now, so an opening or join ends workBox and moves the start of box onward.
 * Layer lines, profiles and symbols are fitted in between. The caller must pass the same wall and
 * state until the result is false.
 */
#include "walls/outline/wall_outline.h"

#include <cmath>
#include <cstdio>

#include "database/access/extents.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_items.h"
#include "foundation/text/short_string.h"
#include "geometry/constants.h"
#include "geometry/junction_box.h"
#include "geometry/matrices.h"
#include "walls/outline/opening_symbols.h"
#include "walls/openings/opening_parameters.h"

namespace kv {

namespace {

// The walk's steps. Between two calls the state holds the one to run next.
enum : std::int16_t {
  // A door or window runs 20, 30, its generic lines, 50, 51, 8; a hole 70 to 74, then 8; a recess
  // 80 to 86, then 8. Step 8 gives the sides through 10 to 13 and returns to 1. At the chain's end
  // come 2, 10 to 13 and, if wanted, 60. Step() tests whole ranges of these numbers, so the groups
  // must stay contiguous.
  kStepDone = 0,
  kStepReadItem = 1,
  kStepEndLayerLines = 2,
  kStepCornerSecondHalf = 4,
  kStepAfterItem = 8,
  kStepBoxFirst = 10,  // 10 to 13: the working box's pieces 1 to 4
  kStepBoxLast = 13,
  kStepProfile = 20,
  kStepGeneric = 30,
  kStepWindowFirst = 31,  // 31 to 33
  kStepDoorFirst = 34,    // 34 and 35
  kStepDoubleFirst = 36,  // 36 to 39
  kStepGenericLast = 39,
  kStepOpeningGaps = 50,
  kStepOpeningLayerLines = 51,
  kStepLabel = 60,
  kStepHoleFirst = 70,  // 70 and 71: the two reveals
  kStepHoleGaps = 72,
  kStepHoleLayerLines = 73,
  kStepHoleRest = 74,
  kStepRecessFirst = 80,  // 80 to 83: the recess' pieces 1 to 4
  kStepRecessLast = 83,
  kStepRecessGaps = 84,
  kStepRecessLayerLines = 85,
  kStepRecessRest = 86,
};

// A piece shorter than this in plan is a point: it is not given.
constexpr double kDegenerateLength = 1e-4;
// A kind-2 junction caps its end only when its heights are the wall's within this.
constexpr float kCornerHeightTolerance = 1;
// An opening of kinds 4 to 6 whose depth differs from the wall's width by more than this is a recess.
constexpr float kThroughHoleTolerance = 1;
// Returned by a step that wrote nothing; Run then goes straight on to the next step.
constexpr int kNoRecord = -1;

constexpr std::int16_t kOpeningHoleFirst = 4;
constexpr std::int16_t kOpeningHoleLast = 6;

TOpeningStyle OutlineStyleOf(const TEntityRecord& r) {
  return {r.color, r.linetype, r.width, r.attr, r.factor, r.ovrshut};
}

void ApplyOutlineStyle(const TOpeningStyle& style, TEntityRecord& r) {
  r.color = style.colour;
  r.linetype = style.lineType;
  r.width = style.width;
  r.attr = style.attributes;
  r.factor = style.factor;
  r.ovrshut = style.overshoot;
}

// Heights are ignored, so a vertical line counts as a point. Arcs are never dropped here.
bool IsPointInPlan(const TEntityRecord& r) {
  if (r.type != TEntityType::line) return false;
  return std::hypot(double{r.pt2.x} - r.pt1.x, double{r.pt2.y} - r.pt1.y) <= kDegenerateLength;
}

// Changes the two sides only; the caller sets the caps.
void ShowOnlyOneSide(TAxisBox& box, bool atMax) {
  box.faces[kBoxSideMin] = atMax ? 0 : 1;
  box.faces[kBoxSideMax] = atMax ? 1 : 0;
}

// The chord of the opening on the side of its frame origin: a door leaf is as wide as the hole on
// that face, which on an arc wall differs from the chord of the centre line.
float OriginSideChord(const TWallAxis& opening) {
  const float half = opening.width / 2;
  const TWallAxis side = OffsetAxis(opening, (opening.hinge & kHingeAcross) != 0 ? half : -half);
  return ArcLengthToChord(side, GetAxisLength(side));
}

// One call's run of the step machine, on a copy of the caller's state.
class TOutlineWalk {
 public:
  TOutlineWalk(const TEntityRecord& wall, const TWallOutlineState& state, TEntityRecord& out, std::uint8_t merge)
      : wall_(wall), s_(state), out_(out), merge_(merge) {}

  const TWallOutlineState& State() const { return s_; }

  // The class of the record written, or kNoRecord at the end.
  int Run() {
    // A step sets its successor before it returns, so a record can leave the loop at any point and
    // the next call resumes behind it.
    while (s_.step != kStepDone) {
      const int cls = Step();
      if (cls != kNoRecord) return cls;
    }
    return kNoRecord;
  }

 private:
  // Tests s_.opening, so it is meaningful only once the current item's bounds are stored there.
  bool Cut() const { return IsCutByPlanSection(wall_, s_.opening, s_); }
  // An uncut reveal is classed as an opening line, which NextWallOutlineSegment then turns into
  // the uncut class by the same test.
  int RevealClass() const { return Cut() ? kOutlineClassWall : kOutlineClassOpening; }
  bool WallFlip() const { return (wall_.Bound.hinge & kHingeAcross) != 0; }

  int Step() {
    const std::int16_t step = s_.step;
    if (step >= kStepBoxFirst && step <= kStepBoxLast) {
      // The last piece leaves by returnStep, so whoever enters at kStepBoxFirst must have set both
      // returnStep and workBox.
      s_.step = step == kStepBoxLast ? s_.returnStep : static_cast<std::int16_t>(step + 1);
      return Piece(s_.workBox, step - kStepBoxFirst + 1, kOutlineClassWall);
    }
    if (step >= kStepWindowFirst && step <= kStepGenericLast) return GenericLine(step);
    if (step >= kStepRecessFirst && step <= kStepRecessLast) {
      s_.step = static_cast<std::int16_t>(step + 1);
      return Piece(s_.workBox, step - kStepRecessFirst + 1, RevealClass());
    }
    switch (step) {
      case kStepReadItem: return ReadItem();
      case kStepEndLayerLines:
        // The step stays the same while layer lines keep coming. After them the box steps draw the
        // last stretch, which ReadItem put into workBox.
        if (s_.layerLines && NextLayerLine(s_, wall_.Bound, WallFlip(), out_)) return kOutlineClassProfileMirror;
        s_.returnStep = s_.wallLabel ? kStepLabel : kStepDone;
        s_.step = kStepBoxFirst;
        return kNoRecord;
      // The second part of the capped end. If the other wall meets it from -50 to 50 and this wall
      // spans -150 to 150, the first part ran from -150 to -50 and this one runs from 50 to 150,
      // leaving the join open.
      case kStepCornerSecondHalf: {
        const TAxisBox first = s_.workBox;
        s_.workBox = s_.box;
        s_.workBox.acrossMin = s_.cornerAcross;
        // Takes over the faces of the first part, so again only the cap on the corner's end is
        // shown.
        for (int i = 0; i < 6; ++i) s_.workBox.faces[i] = first.faces[i];
        s_.step = kStepAfterItem;
        return kNoRecord;
      }
      case kStepAfterItem:
        // Without wall sides, as when a single opening is drawn, workBox is passed over and only
        // the item's own lines appear.
        if (s_.wallSides) {
          s_.returnStep = kStepReadItem;
          s_.step = kStepBoxFirst;
        } else {
          s_.step = kStepReadItem;
        }
        return kNoRecord;
      case kStepProfile:
        // Profile segments bring their own class in user0. The step repeats until there are no
        // more.
        if (NextProfileSegment(wall_, s_, out_, Cut())) return out_.user0;
        s_.step = kStepGeneric;
        return kNoRecord;
      case kStepGeneric:
        // Without generic lines the walk goes directly to the sides and does not pass through the
        // gap steps 50 and 51.
        if (!s_.drawGeneric) {
          s_.step = kStepAfterItem;
        } else {
          s_.step = s_.openingKind == kOpeningWindow ? kStepWindowFirst
                    : s_.openingKind == kOpeningDoor ? kStepDoorFirst
                                                     : kStepDoubleFirst;
        }
        return kNoRecord;
      // A door or window interrupts the layers across its full width, whereas a hole or recess
      // uses its depth.
      case kStepOpeningGaps: return LayerGaps(s_.opening.width, kStepOpeningLayerLines, kStepAfterItem);
      case kStepOpeningLayerLines: return LayerLine(kStepAfterItem);
      case kStepLabel:
        s_.step = kStepDone;
        return s_.wallLabel ? Label() : kNoRecord;
      case kStepHoleFirst:
        s_.workBox = s_.box;
        // Sides off and caps on, with both ends squared to the opening, leaves just the reveals:
        // pieces 2 and 4.
        s_.workBox.faces[kBoxSideMin] = s_.workBox.faces[kBoxSideMax] = 0;
        s_.workBox.faces[kBoxStartCap] = s_.workBox.faces[kBoxEndCap] = 1;
        s_.workBox.startMin = s_.workBox.startMax = s_.opening.back;
        s_.workBox.endMin = s_.workBox.endMax = s_.opening.front;
        s_.step = kStepHoleFirst + 1;
        return Piece(s_.workBox, 2, RevealClass());
      case kStepHoleFirst + 1:
        s_.step = kStepHoleGaps;
        return Piece(s_.workBox, 4, RevealClass());
      case kStepHoleGaps: return LayerGaps(s_.openingDepth, kStepHoleLayerLines, kStepHoleRest);
      case kStepHoleLayerLines: return LayerLine(kStepHoleRest);
      case kStepHoleRest: HoleRest(); return kNoRecord;
      case kStepRecessGaps: return LayerGaps(s_.openingDepth, kStepRecessLayerLines, kStepRecessRest);
      case kStepRecessLayerLines: return LayerLine(kStepRecessRest);
      case kStepRecessRest: RecessRest(); return kNoRecord;
      // An unknown step ends the walk instead of looping for ever.
      default: s_.step = kStepDone; return kNoRecord;
    }
  }

  int Piece(const TAxisBox& box, int piece, int cls) {
    // A piece that is refused or has no length in plan is no end of the walk: the step has already
    // moved on, so Run tries the next one.
    if (!WallBoxPiece(box, wall_.Bound, piece, out_) || IsPointInPlan(out_)) return kNoRecord;
    ApplyOutlineStyle(OutlineStyleOf(wall_), out_);
    return cls;
  }

  int LayerGaps(float depth, std::int16_t linesStep, std::int16_t nextStep) {
    if (!s_.layerLines) {
      s_.step = nextStep;
      return kNoRecord;
    }
    LayerGapsAtDepth(s_, s_.opening, depth);
    s_.step = linesStep;
    return kNoRecord;
  }

  // Stays in its step until the pending lines are used up, and only then moves to nextStep.
  int LayerLine(std::int16_t nextStep) {
    if (NextLayerLine(s_, s_.opening, WallFlip(), out_)) return kOutlineClassProfileMirror;
    s_.step = nextStep;
    return kNoRecord;
  }

  // False at the chain's end, at an unreadable item, and once as many items have been read as the
  // store has slots: only a chain that runs round a cycle gets that far.
  bool NextItem(TEntityRecord& item) {
    if (IsNilAddress(s_.cursor) || s_.itemsRead >= WallItemWalkLimit(wall_)) return false;
    // Counted before the read, so an unreadable item uses up one of the permitted reads too.
    ++s_.itemsRead;
    if (!ReadEntityIn(item, s_.cursor, WallItemStore(wall_))) return false;
    // The cursor moves on at once, because the item's lines may take many calls. For a single item
    // it becomes nil, so the next ReadItem ends the walk.
    s_.cursor = s_.singleItem ? NilAddress() : item.next;
    return true;
  }

  int ReadItem() {
    TEntityRecord item;
    if (!NextItem(item)) {
      SetNilAddress(s_.cursor);
      s_.workBox = s_.box;
      // Only a full wall walk gets its last stretch, layer lines and label. The other case stops
      // here.
      if (!s_.singleItem && s_.wallSides) {
        if (s_.layerLines) ResumeLayerLinesAtEnd(s_, wall_.Bound);
        s_.step = kStepEndLayerLines;
      } else {
        s_.step = kStepDone;
      }
      return kNoRecord;
    }
    if (item.type == TEntityType::walljunc) {
      Junction(item);
    } else if (item.type == TEntityType::wallOpen) {
      if (item.Kind >= kOpeningDoor && item.Kind <= kOpeningWindow) return DoorOrWindow(item);
      if (item.Kind >= kOpeningHoleFirst && item.Kind <= kOpeningHoleLast) HoleOrRecess(item);
    }
    // An item of another type or kind leaves the step at kStepReadItem, so the next item is read
    // directly.
    return kNoRecord;
  }

  void Junction(const TEntityRecord& j) {
    if (j.Kind == kButtCorner) {
      // The junction's hite is compared with the box's top, so it is an elevation and not a height
      // above base. A junction of another height leaves the end as it is.
      if (std::fabs(double{j.Bound.base} - s_.box.bottom) >= kCornerHeightTolerance ||
          std::fabs(double{j.Bound.hite} - s_.box.top) >= kCornerHeightTolerance) {
        return;
      }
      // Carries a point of the junction's surface, at -1 or 1 of its normalised width, through
      // world coordinates into the wall's own frame, where x is the offset across the wall.
      const auto onWall = [&](float v) {
        return AxisWorldToLocal(wall_.Bound, AxisLocalToWorld(j.Surf, AxisNormalisedToLocal(j.Surf, 0, v, 0)));
      };
      const TVec3 first = onWall(-1);
      s_.cornerAcross = onWall(1).x;
      s_.cornerAtStart = (j.Bound.hinge & kHingeAlong) == 0;
      s_.workBox = s_.box;
      s_.workBox.acrossMax = first.x;
      // Only the cap at the corner's end is given here; the sides come later, with the rest of the
      // box.
      s_.workBox.faces[kBoxSideMin] = s_.workBox.faces[kBoxSideMax] = 0;
      s_.workBox.faces[kBoxStartCap] = s_.cornerAtStart;
      s_.workBox.faces[kBoxEndCap] = !s_.cornerAtStart;
      s_.returnStep = kStepCornerSecondHalf;
      s_.step = kStepBoxFirst;
      return;
    }
    if (j.Kind != kTeeSide) return;
    // The through wall of a T join: one side is interrupted where the other wall meets it. The
    // working box keeps the box's start cap, so a T join first in the chain does not lose the
    // wall's own start.
    const bool atMax = (j.Bound.hinge & kHingeAcross) != 0;
    s_.workBox = s_.box;
    // The other side is left out of this piece and keeps its old start in box, so it is later
    // drawn in one run past the join.
    ShowOnlyOneSide(s_.workBox, atMax);
    s_.workBox.faces[kBoxEndCap] = 0;
    // The end belongs to the piece given now, the restart to what remains in box.
    float& sideEnd = atMax ? s_.workBox.endMax : s_.workBox.endMin;
    float& sideRestart = atMax ? s_.box.startMax : s_.box.startMin;
    if (j.color == wall_.color && merge_ == 0) {
      sideEnd = j.Bound.front;
      sideRestart = j.Bound.back;
    } else {
      sideEnd = j.Bound.back;
      sideRestart = j.Bound.front;
    }
    // The start cap went out with workBox, so the rest must not show it again.
    s_.box.faces[kBoxStartCap] = 0;
    s_.step = kStepAfterItem;
  }

  // Cuts the wall at the opening, gathers what the later steps need and, if a plan symbol can be
  // placed, returns it as the opening's first record. From that point out_ holds the result and
  // must not be overwritten here.
  int DoorOrWindow(const TEntityRecord& o) {
    s_.openingStyle = OutlineStyleOf(o);
    // Uses the item's bounds, since s_.opening still holds the previous ones at this point.
    const bool cut = IsCutByPlanSection(wall_, o.Bound, s_);
    s_.workBox = s_.box;
    s_.workBox.endMin = s_.workBox.endMax = o.Bound.back;
    // An opening the plan cut misses has no reveals: the sides run on through it.
    s_.workBox.faces[kBoxEndCap] = cut;
    // A cut opening from 1000 to 1900 restarts the sides at 1900; an uncut one restarts them at
    // 1000, where they stopped.
    s_.box.startMin = s_.box.startMax = cut ? o.Bound.front : o.Bound.back;
    s_.box.faces[kBoxStartCap] = cut;
    s_.opening = o.Bound;
    s_.openingKind = o.Kind;
    // The generic window lines are straight, so on an arc wall they need the chord and not the
    // length along the arc.
    s_.openingLength = ArcLengthToChord(s_.opening, GetAxisLength(s_.opening));
    s_.openingDepth = o.Depth;
    s_.drawGeneric = s_.genericOpeningLines;
    int cls = kNoRecord;
    if (s_.showOpeningSymbol && PlaceOpeningPlanSymbol(o, s_, out_)) {
      cls = kOutlineClassOpening;
      // A placed symbol replaces the generic lines; the profile is still prepared.
      s_.drawGeneric = 0;
    }
    PrepareOpeningProfile(wall_, o, s_, cut);
    if (s_.drawGeneric) OpeningFrameMatrix(s_.opening, false, s_.openingMatrix);
    s_.step = kStepProfile;
    return cls;
  }

  void HoleOrRecess(const TEntityRecord& o) {
    s_.opening = o.Bound;
    s_.openingDepth = o.Depth;
    s_.recessAtMin = (o.Bound.hinge & kHingeAcross) == 0;
    // With a wall width of 300, a depth of 299.5 counts as a through hole and a depth of 120 as a
    // recess.
    const bool recess = std::fabs(double{o.Bound.width} - o.Depth) > kThroughHoleTolerance;
    if (!recess) {
      s_.step = kStepHoleFirst;
      return;
    }
    const float d = o.Depth;
    TAxisBox& w = s_.workBox;
    w = s_.box;
    w.faces[kBoxStartCap] = w.faces[kBoxEndCap] = 1;
    w.startMin = w.startMax = o.Bound.back;
    w.endMin = w.endMax = o.Bound.front;
    // The shown side is the back of the recess. For a box from -150 to 150 and depth 100 at the
    // minimum face, acrossMax becomes -150 and acrossMin -50: the side at -50 is drawn, and the
    // caps join it to the face. Here acrossMin is deliberately above acrossMax.
    if (s_.recessAtMin) {
      w.acrossMax = s_.box.acrossMin;
      w.acrossMin = s_.box.acrossMin + d;
    } else {
      w.acrossMin = s_.box.acrossMax;
      w.acrossMax = s_.box.acrossMax - d;
    }
    ShowOnlyOneSide(w, !s_.recessAtMin);
    s_.step = kStepRecessFirst;
  }

  // The sides up to the hole. Its reveals are given already, so the box goes on without a start
  // cap; a hole the cut misses lets the sides run on from where they stopped.
  void HoleRest() {
    s_.workBox = s_.box;
    s_.workBox.endMin = s_.workBox.endMax = s_.opening.back;
    s_.workBox.faces[kBoxEndCap] = 0;
    s_.box.startMin = s_.box.startMax = Cut() ? s_.opening.front : s_.opening.back;
    s_.box.faces[kBoxStartCap] = 0;
    s_.step = kStepAfterItem;
  }

  // The recessed face up to the recess; the other face runs on unbroken.
  void RecessRest() {
    const bool atMax = !s_.recessAtMin;
    s_.workBox = s_.box;
    // Only the recessed side is ended and restarted; the other keeps its earlier start in box and
    // comes out later as one line.
    ShowOnlyOneSide(s_.workBox, atMax);
    (atMax ? s_.workBox.endMax : s_.workBox.endMin) = s_.opening.back;
    s_.workBox.faces[kBoxEndCap] = 0;
    (atMax ? s_.box.startMax : s_.box.startMin) = Cut() ? s_.opening.front : s_.opening.back;
    s_.box.faces[kBoxStartCap] = 0;
    s_.step = kStepAfterItem;
  }

  // Gives one line of a plain plan symbol in the opening's frame, where x runs along the opening
  // and the wall lies between y = 0 and its width. Steps 31 to 33 are a window, 34 and 35 a door,
  // 36 to 39 a double door. The last step of each group leads to the layer gaps.
  int GenericLine(std::int16_t step) {
    const float length = s_.openingLength;
    const float w = wall_.Bound.width;
    const float r = step >= kStepDoorFirst ? OriginSideChord(s_.opening) : 0;
    const float quarter = Pi / 2;
    const int last = step < kStepDoorFirst ? kStepDoorFirst - 1 : step < kStepDoubleFirst ? kStepDoubleFirst - 1
                                                                                            : int{kStepGenericLast};
    s_.step = step == last ? std::int16_t{kStepOpeningGaps} : static_cast<std::int16_t>(step + 1);
    switch (step) {
      case kStepWindowFirst: FrameLine({0, w / 2, 0}, {length, w / 2, 0}); break;
      case kStepWindowFirst + 1: FrameLine({0, w, 0}, {length, w, 0}); break;
      case kStepWindowFirst + 2: FrameLine({0, 0, 0}, {length, 0, 0}); break;
      case kStepDoorFirst: FrameLine({0, 0, 0}, {0, -r, 0}); break;
      // A quarter circle from 270 to 360 degrees joins the leaf's tip to the far jamb: with r =
      // 900, from (0, -900) to (900, 0).
      case kStepDoorFirst + 1: FrameArc({0, 0, 0}, r, 3 * quarter, 4 * quarter); break;
      case kStepDoubleFirst: FrameLine({0, 0, 0}, {0, -r / 2, 0}); break;
      case kStepDoubleFirst + 1: FrameArc({0, 0, 0}, r / 2, 3 * quarter, 4 * quarter); break;
      case kStepDoubleFirst + 2: FrameLine({r, 0, 0}, {r, -r / 2, 0}); break;
      // The second leaf swings about the far jamb from 180 to 270 degrees, so both arcs meet at (r
      // / 2, 0), the middle of the opening.
      default: FrameArc({r, 0, 0}, r / 2, 2 * quarter, 3 * quarter); break;
    }
    ApplyOutlineStyle(s_.openingStyle, out_);
    return kOutlineClassOpening;
  }

  void FrameLine(const TVec3& a, const TVec3& b) {
    InitEntityRecord(out_, TEntityType::line);
    out_.pt1 = TransformPoint(a, s_.openingMatrix);
    out_.pt2 = TransformPoint(b, s_.openingMatrix);
  }

  // Centre, radius and angles have to change together, so the arc is built in the frame and then
  // transformed as a whole entity.
  void FrameArc(const TVec3& centre, float radius, float from, float to) {
    InitEntityRecord(out_, TEntityType::arc);
    SetNilAddress(out_.layer);
    out_.Center = centre;
    out_.Radius = radius;
    out_.Startang = from;
    out_.Endang = to;
    TransformEntity(out_, s_.openingMatrix, false, false);
  }

  // Writes the wall's index at the middle of its axis, turned along the tangent there and half as
  // high as the wall is wide.
  int Label() {
    const TWallAxis& axis = wall_.Bound;
    InitEntityRecord(out_, TEntityType::chars);
    const TVec3 at = AxisLocalToWorld(axis, AxisNormalisedToLocal(axis, 0.5f, 0, 0));
    const TVec3 t = GetAxisTangent(axis, at);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(wall_.index));
    AssignShortString(out_.txt, kShortStringMax, digits);
    out_.start = at;
    out_.txtsiz = axis.width * 0.5f;
    out_.ang = static_cast<float>(std::atan2(double{t.y}, double{t.x}));
    out_.color = wall_.color;
    return kOutlineClassLabel;
  }

  // The wall and the record are references, so a walk object must not outlive the call that made
  // it; only the state survives.
  const TEntityRecord& wall_;
  TWallOutlineState s_;
  TEntityRecord& out_;
  std::uint8_t merge_;
};

}  // namespace

// Prepares a walk over one opening alone, without wall sides. The state is reset first, so display
// switches must be set after this call or they are lost.
void BeginOpeningOutline(const TEntityRecord& wall, TWallOutlineState& state, TEntityAddress opening) {
  state = TWallOutlineState();
  state.profileMarkedLines = 0;
  state.wallSides = 0;
  state.box = GetMitredAxisBox(wall.Bound, 0, 0);
  state.opening = wall.Bound;
  state.cursor = opening;
  state.singleItem = 1;
  state.step = kStepReadItem;
}

bool NextWallOutlineSegment(const TEntityRecord& wall, TWallOutlineState& state, TEntityRecord& record,
                            std::uint8_t mergeTJoins) {
  TOutlineWalk walk(wall, state, record, mergeTJoins);
  int cls = walk.Run();
  // Stored even when nothing was given, so a finished walk stays finished and further calls return
  // false.
  state = walk.State();
  if (cls == kNoRecord) return false;
  // The walk has stored the current opening in the state by now, so this tests the opening the
  // record belongs to.
  if (cls == kOutlineClassOpening && !IsCutByPlanSection(wall, state.opening, state)) cls = kOutlineClassOpeningUncut;
  record.user0 = static_cast<std::int16_t>(cls);
  // The record may carry links copied from a stored entity; cleared, it stands on its own.
  SetNilAddress(record.addr);
  SetNilAddress(record.next);
  SetNilAddress(record.prev);
  SetNilAddress(record.layer);
  FlattenToWallBase(record, wall.Bound.base);
  return true;
}

bool IsCutByPlanSection(const TEntityRecord& wall, const TWallAxis& opening, const TWallOutlineState& state) {
  if (!state.cutTest) return true;
  const double cut = double{wall.Bound.base} + state.cutHeight;
  // Both limits are elevations and count as cut. With base 0 and cut height 1000, an opening from
  // 900 to 2100 is cut and one from 1200 to 2100 is not.
  return opening.base - cut <= 0 && 0 <= opening.hite - cut;
}

void FlattenToWallBase(TEntityRecord& record, float base) {
  // The attribute chain is detached while the record is moved or scaled and put back afterwards,
  // so the transform sees a record without attributes.
  const TEntityAddress head = record.attrHead, tail = record.attrTail;
  SetNilAddress(record.attrHead);
  SetNilAddress(record.attrTail);
  if (record.type == TEntityType::symbol) {
    TVec3 lo{}, hi{};
    SymbolInsertExtents(record, lo, hi);
    // A symbol is not squashed but shifted as a whole: with base 0 and its lowest point at 900 it
    // moves down by 900.
    MoveEntity(record, {0, 0, static_cast<float>(double{base} - lo.z)});
  } else {
    // A factor of 0 about the height base puts every z at base and leaves x and y unchanged.
    ScaleEntity(record, {0, 0, base}, {1, 1, 0});
  }
  record.attrHead = head;
  record.attrTail = tail;
}

// The two flags exclude each other: with both set, as with neither, all four switches are off.
void SetOutlineSwitchesFromWallFlags(TWallOutlineState& state, std::uint16_t wallFlags) {
  const bool symbols = (wallFlags & kWallFlagSymbols) != 0;
  const bool marked = (wallFlags & kWallFlagMarkedProfile) != 0;
  state.showOpeningSymbol = state.windowProfile = state.profileAllLines = symbols && !marked;
  state.profileMarkedLines = marked && !symbols;
}

}  // namespace kv
