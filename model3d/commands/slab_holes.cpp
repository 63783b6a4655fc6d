/*
 * Runs an interactive mode that turns polygons and slabs into holes of a chosen owner face,
 * deletes holes, or releases them as entities again. Control runs in a cycle: Ask puts the
 * question that belongs to the current step, the request writes its answer into the mode's state,
 * and Step acts on that answer, moves on and asks again. The owner is kept in a selection set
 * between steps and is read back from there before holes change. The functions that change the
 * drawing leave it to the caller to open and close the undo step. They depend on the target record
 * matching the stored one, so it is read again after operations that may alter its links.
 */
#include "model3d/commands/slab_holes.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "commands2d/holes/polyline_holes.h"
#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/styled_segments.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/distances.h"
#include "geometry/planes.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace slab_holes {

// Set 9 holds the owner alone, as it does for the polyline holes.
constexpr int kOwnerSet = kOuterPolylineSet;
constexpr std::int16_t kOwnerLost = Msg(1602);
constexpr std::int16_t kNothingNear = Msg(-100);
constexpr std::int16_t kOwnerPrompt = Msg(-260);
constexpr std::int16_t kDeletePrompt = Msg(-310);
constexpr std::int16_t kReleasePrompt = Msg(-311);
constexpr std::int16_t kSelectPrompt = Msg(-434);
// Both arrays are indexed by the way, 0 to 2, so their order has to match the stored subcommand
// and the keys 8 to 10.
constexpr std::int16_t kWayShown[3] = {Msg(-306), Msg(-307), Msg(-308)};
constexpr std::int16_t kWayLabel[3] = {Msg(kMakeHolesLabel), Msg(kDeleteHoleLabel), Msg(kReleaseHoleLabel)};

// The step names the question being asked, and its answer is handled under the same value. kLeave
// is 0, so a value-initialised state stands at leaving until Enter sets the first step.
enum TStep : std::int32_t { kLeave = 0, kPickOwner = 1, kSelect = 2, kViewDefinition = 3, kPickHole = 4 };

// Requests get references and pointers into this state and their answers are read in a later call
// of Step, so the filter, polygon, request and selection have to live here and not on the stack of
// Ask.
struct TSlabHoleState {
  std::int32_t step;
  std::int32_t savedStep;  // the step the view definition returns to
  // The switch as it stood before the mode turned it off. It must hold the user's value whenever
  // the mode can end, because both ways out write it back.
  std::uint8_t savedHatching;
  TEntityRecord target;
  TEntityRecord hole;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TVec3 picked;
  TPointRequest request;
  TSelectionMessageRequest selection;
};
// A member that owns memory, such as a std::vector, would stop the build here.
static_assert(std::is_trivially_destructible_v<TSlabHoleState>);

std::uint8_t Hatching() { return DrawingSettings().Byte(settings_at::kHatchingSwitch); }
void SetHatching(std::uint8_t on) { DrawingSettings().SetByte(settings_at::kHatchingSwitch, on); }

// The way chosen, read as 0 when the stored word names none.
int Way() {
  const std::int16_t n = ViewState().HoleSubcommand();
  return n >= 0 && n <= 2 ? n : 0;
}

bool IsHoleOwnerType(TEntityType type) { return type == TEntityType::polygon || type == TEntityType::slab3d; }

void Draw(const TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

// The owner under the point among the visible layers the user may edit: on a layer the user may
// not edit it could take no hole, and the selected faces would be deleted into it all the same.
bool PickOwner(const TVec3& p, TEntityRecord& owner) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.scope = kFilterScopeVisibleLayers;
  filter.editableOnly = true;
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  TEntityRecord r;
  // The caller's record is written on success alone, so a miss leaves it as it was.
  if (!PickNearestEntity(r, p, filter, false) || !IsHoleOwnerType(r.type)) return false;
  owner = r;
  return true;
}

void ShowWayKeys(const TSlabHoleState& s) {
  ClearKeyMenu();
  SetMenuNumber(kSlabHoleMenu);
  for (int way = 0; way < 3; ++way) SetToggleKeyLabel(8 + way, kWayLabel[way], Way() == way, true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  if (s.step != kSelect) RefreshKeyMenu();
}

// Shared by the selection and the hole pick, which offer the same keys. It only sets the next
// step; the question itself follows when Step calls Ask. An unknown key changes nothing, so the
// same question comes again.
void HandleHoleKey(TSlabHoleState& s, int key) {
  switch (key) {
    case 8:
    case 9:
    case 10: {
      // Key 9 gives way 1, for example, and so leads to kPickHole; key 8 gives way 0 and leads to
      // kSelect.
      const auto way = static_cast<std::int16_t>(key - 8);
      ViewState().SetHoleSubcommand(way);
      s.step = way == 0 ? kSelect : kPickHole;
      ShowInfoMessage(kWayShown[way]);
      return;
    }
    case kViewDefinitionKey:
      s.savedStep = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey: {
      TEntityRecord owner;
      // The highlight has to go while the set still names the owner, since asking for a new owner
      // clears the set.
      if (SingleMember(kOwnerSet, owner)) DrawEntityHighlight(false, owner, true, true);
      s.step = kPickOwner;
      return;
    }
    default: return;
  }
}

// On a miss or a failed store the step stays at kPickOwner, so the user is asked for an owner
// again. On success the way kept with the drawing decides which question comes next.
void OwnerPicked(TSlabHoleState& s, const TVec3& p) {
  if (!PickOwner(p, s.target)) {
    ShowInfoMessage(kNothingNear);
    return;
  }
  ShowElementHeights(s.target);
  DrawEntityHighlight(true, s.target, true, false);
  // Emptied first so that the new owner is the single member, which SingleMember relies on later.
  ClearSelectionSet(kOwnerSet);
  if (!AddToSelectionSet(kOwnerSet, s.target)) {
    ReportEntityNotStored();
    return;
  }
  s.step = Way() == 0 ? kSelect : kPickHole;
}

// The step is left at kSelect after the holes are made, so another selection for the same owner
// follows until a key changes the step.
void Selected(TSlabHoleState& s) {
  // This must come before the next question: asking for a selection saves the switch again, and
  // without the restore it would save the 0 set for the last selection and lose the user's value.
  SetHatching(s.savedHatching);
  if (s.selection.resultKind == kSelectionKeyEnded) {
    HandleHoleKey(s, FunctionKeyIndex(s.selection.resultKey));
    return;
  }
  BeginUndoStep();
  // Entities taken as holes are deleted from the drawing, so those the user may not edit are kept
  // out.
  SetFilterEditableOnly(s.filter);
  MakeHolesFromSelection(s.target, s.filter);
  EndUndoStep(Msg(kMakeHolesLabel));
}

// Both early returns come before the undo step is opened, so a failed pick leaves no empty step
// behind. The step stays at kPickHole and further holes can be picked.
void HolePicked(TSlabHoleState& s, const TVec3& p) {
  // Reads the owner afresh from the set, so that changes made by the previous pick are in the
  // record.
  if (!SingleMember(kOwnerSet, s.target)) {
    ShowInfoMessage(kOwnerLost);
    return;
  }
  if (!FindNearestHole(s.target, s.hole, p)) {
    ShowInfoMessage(kNothingNear);
    return;
  }
  const bool release = Way() == 2;
  BeginUndoStep();
  // Journalled here because neither DeleteHole nor ReleaseHoleAsEntity records the target's
  // earlier state.
  JournalEntityBeforeChange(s.target);
  if (release) {
    ReleaseHoleAsEntity(s.target, s.hole);
  } else {
    DeleteHole(s.target, s.hole);
  }
  EndUndoStep(Msg(release ? kReleaseHoleLabel : kDeleteHoleLabel));
}

std::int16_t AskPoint(TSlabHoleState& s) {
  std::int16_t result = kModeLeave;
  // Cleared so that a key or point from the previous question cannot be taken for the new answer.
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

std::int16_t Ask(TSlabHoleState& s) {
  switch (s.step) {
    case kPickOwner:
      // Also reached by the back key, so a former owner is dropped before a new one is picked.
      ClearSelectionSet(kOwnerSet);
      RedrawSelectionHighlight(true, true);
      ClearKeyMenu();
      SetMenuNumber(kSlabHoleMenu);
      SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
      ShowExitKey();
      ShowPromptMessage(kOwnerPrompt);
      return AskPoint(s);
    case kSelect: {
      ShowWayKeys(s);
      // Hatched faces would hide what the selection shows.
      s.savedHatching = Hatching();
      SetHatching(0);
      InitEntityFilter(s.filter);
      s.selection = TSelectionMessageRequest{};
      std::int16_t result = kModeLeave;
      RequestSelection(kSelectPrompt, &s.filter, &s.polygon, s.selection, result);
      return result;
    }
    case kViewDefinition: {
      std::int16_t result = kModeLeave;
      CallViewDefinition(result);
      return result;
    }
    case kPickHole:
      ShowWayKeys(s);
      ShowPromptMessage(Way() == 1 ? kDeletePrompt : kReleasePrompt);
      return AskPoint(s);
    // Reached with kLeave. It undoes the same things as Cancel: the owner set, its highlight and
    // the hatching.
    default:
      ClearSelectionSet(kOwnerSet);
      RedrawSelectionHighlight(true, true);
      SetHatching(s.savedHatching);
      return kModeLeave;
  }
}

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

// Handles the answer to the last question and then asks the next one, so the value returned is
// always that of Ask.
std::int16_t Step(TSlabHoleState& s) {
  switch (s.step) {
    case kPickOwner:
      if (s.request.kind != kPointKeyEnded) {
        s.picked = PointOf(s.request);
        OwnerPicked(s, s.picked);
      } else if (s.request.functionKey == kViewDefinitionKey) {
        s.savedStep = kPickOwner;
        s.step = kViewDefinition;
      } else if (s.request.functionKey == kFrameBackKey) {
        s.step = kLeave;
      }
      break;
    case kSelect: Selected(s); break;
    // Nothing to read from the view definition; the mode takes up the question it interrupted.
    case kViewDefinition: s.step = s.savedStep; break;
    case kPickHole:
      if (s.request.kind == kPointKeyEnded) {
        HandleHoleKey(s, s.request.functionKey);
      } else {
        s.picked = PointOf(s.request);
        HolePicked(s, s.picked);
      }
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TSlabHoleState& s) {
  s = TSlabHoleState{};
  s.step = kPickOwner;
  // Read already here because the user may leave before any selection was asked for, and the way
  // out writes this value back. Left at its initial 0, it would turn the hatching off.
  s.savedHatching = Hatching();
  return Ask(s);
}

// May arrive in the middle of a selection, while the hatching is switched off, so the saved value
// has to be put back here too.
void Cancel(TSlabHoleState& s) {
  ClearSelectionSet(kOwnerSet);
  RedrawSelectionHighlight(true, true);
  SetHatching(s.savedHatching);
  s.step = kLeave;
}

// The polygon's vertices moved along the owner's plane normal into its plane.
void ProjectIntoPlane(const TEntityRecord& owner, TEntityRecord& polygon) {
  const int n = std::clamp<int>(owner.npnts, 0, kMaxPolygonVertices);
  const TPlane plane = PolygonPlane(owner.poly, n);
  const TVec3 normal = MakeVec(plane.a, plane.b, plane.c);
  const int m = std::clamp<int>(polygon.npnts, 0, kMaxPolygonVertices);
  // With an owner lying in z = 0, a vertex at (6000, 6000, 3000) lands at (6000, 6000, 0). In a
  // tilted plane x and y shift as well, since the path follows the normal and not the z axis.
  for (int i = 0; i < m; ++i) IntersectLinePlane(plane, polygon.poly[i], normal);
}

}  // namespace slab_holes
}  // namespace

THoleMaking MakeHoleFromEntity(TEntityRecord& target, TEntityRecord& entity, int& count) {
  using namespace slab_holes;
  if (!IsHoleOwnerType(entity.type) || !IsNilAddress(entity.firstHole) || SameAddress(entity.addr, target.addr))
    return THoleMaking::skipped;
  // The target is written back whole: its links must be the stored ones.
  if (!ReadEntity(target, target.addr)) return THoleMaking::skipped;
  // A copy is projected, so the entity keeps its own vertices for the journal and for being erased
  // on the screen.
  TEntityRecord hole = entity;
  ProjectIntoPlane(target, hole);
  Draw(target, kDrawErase);
  // One record of the target before its first hole is enough for the whole undo step, so the
  // caller must start count at 0 in a new step and pass it on unchanged.
  if (count == 0) JournalEntityBeforeChange(target);
  // The hole first: a store that takes no hole must leave the entity where it is.
  if (!AddHoleRecord(target, hole)) {
    ReadEntity(target, target.addr);
    Draw(target, kDrawDraw);
    ReportEntityNotStored();
    return THoleMaking::refused;
  }
  // The journal entry must precede the deletion, while the entity can still be recorded.
  JournalEntityDeletion(entity);
  Draw(entity, kDrawErase);
  DeleteEntity(entity);
  // Taking the entity out may change the links of its neighbours, the target among them, so the
  // record is refreshed before it is used again.
  ReadEntity(target, target.addr);
  Draw(target, kDrawDraw);
  ++count;
  return THoleMaking::made;
}

int MakeHolesFromSelection(TEntityRecord& target, TEntityFilter& filter) {
  using namespace slab_holes;
  SetGaugeHighlight(true);
  TEntityRecord owner;
  if (!SingleMember(kOwnerSet, owner) || !SameAddress(owner.addr, target.addr)) {
    ShowInfoMessage(kOwnerLost);
    SetGaugeHighlight(false);
    return 0;
  }
  // The set's record replaces the caller's, which may be older than the stored one.
  target = owner;
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  // The members are taken first: each one made a hole leaves the drawing, and with it the walk.
  std::vector<TEntityAddress> members;
  TEntityRecord r;
  // The walk needs the current record in r to find the next member, so a record that cannot be
  // read ends it.
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    members.push_back(at);
  }
  int count = 0;
  EditDisplayPort().BeginDeviceDraw();
  for (const TEntityAddress at : members) {
    // A break keeps the holes made so far; they stay in the undo step the caller has open.
    if (BreakPort().CheckBreak() != kBreakNone) break;
    if (!ReadEntity(r, at)) continue;
    // A skipped entity does not stop the loop. A refusal does, since the store has no room for the
    // hole.
    if (MakeHoleFromEntity(target, r, count) == THoleMaking::refused) break;
  }
  EditDisplayPort().EndDeviceDraw();
  ShowElementHeights(target);
  ShowCountInfo(count);
  SetGaugeHighlight(false);
  return count;
}

bool FindNearestHole(const TEntityRecord& target, TEntityRecord& hole, const TVec3& point) {
  // The aperture is turned from pixels into drawing units and squared, to compare with squared
  // distances. An aperture of 5 at 1 unit per pixel gives 25: an edge 3 away (9) counts, one
  // exactly 5 away does not.
  const double aperture = static_cast<double>(PickAperture()) * GeometryState().WorldPixelSize;
  double best = aperture * aperture;
  bool found = false;
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  const TMat4 view = ViewStartMatrix(ctx);
  ForEachHole(RecordStoreOf(target), target.firstHole, [&](const TEntityRecord& h) {
    const int n = std::clamp<int>(h.npnts, 0, kMaxPolygonVertices);
    for (int i = 0; i < n; ++i) {
      // Copies, because clipping shortens them to the visible part. The modulus closes the
      // outline: with 4 vertices the last edge runs from 3 back to 0.
      TVec3 a = h.poly[i], b = h.poly[(i + 1) % n];
      if (!ClipSegmentForView(ctx, a, b, false, view)) continue;
      const double d = DistSqPointSegment(a, b, point);
      if (d < best) {
        best = d;
        hole = h;
        found = true;
      }
    }
    return true;
  });
  return found;
}

// The target is stored whole afterwards, so its links must be current when it comes in. The caller
// journals it beforehand.
void DeleteHole(TEntityRecord& target, const TEntityRecord& hole) {
  DrawEntityHighlight(false, target, true, false);
  DeleteHoleRecord(target, hole);
  UpdateEntity(target);
  ShowElementHeights(target);
  DrawEntityHighlight(true, target, true, false);
}

bool ReleaseHoleAsEntity(TEntityRecord& target, const TEntityRecord& hole) {
  using namespace slab_holes;
  TEntityRecord r = hole;
  // The owner's header values, no links and the owner's extrusion from the hole's first vertex.
  InitHoleFromOwner(target, r);
  // Set after the header was filled from the owner, so that the record is stored as a face and not
  // as a hole.
  r.type = target.type;
  r.slab = target.slab;
  TEntityStyle style;
  SaveEntityStyle(style, target);
  // Stored first: a store that takes no entity must leave the hole where it is.
  if (!AddEntity(r, style, target.layer)) {
    ReportEntityNotStored();
    return false;
  }
  // The new entity follows the target in its layer's chain: the target's links are read again, or
  // storing it would cut the chain behind it.
  ReadEntity(target, target.addr);
  DeleteHole(target, hole);
  Draw(r, kDrawDraw);
  JournalEntityCreatedNote(r);
  // Read once more after the hole has gone, so the caller gets the record as it is stored.
  ReadEntity(target, target.addr);
  ShowElementHeights(target);
  return true;
}

void RegisterSlabHoleMode() {
  using namespace slab_holes;
  RegisterMode(kSlabHoleMode, DefineMode<TSlabHoleState, void>(Enter, Step, Cancel));
}

}  // namespace kv
