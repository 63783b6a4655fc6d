/*
 * Repairs the junctions of walls, either those the user selects or a whole set handed over at the
 * start. Enter fills the state and calls Ask, which draws the key menu and requests a selection;
 * the answer comes back to Step, which repairs the walls or handles a key and then calls Ask
 * again, until the step is kLeave. Both ways of working end in RepairWalls, whose caller must open
 * and close the undo step around it.
 */
#include "walls/edit/repair_junctions.h"

#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/wall_items.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_run.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace repair {

constexpr std::int16_t kPrompt = Msg(2736);
constexpr std::int16_t kLevelThreeKeyLabel = Msg(3085);
constexpr std::int16_t kLevelFourKeyLabel = Msg(3086);
constexpr std::int16_t kSetKeyLabel = Msg(3084);
constexpr std::int16_t kCountStart = Msg(2752);
constexpr std::int16_t kCountEnd = Msg(2753);

constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
// Shift+F7 has number 17; the labels in Ask are set under the same numbers 8, 9 and 17, so the two
// places must change together.
constexpr std::int16_t kKeyShiftF7 = FunctionKeyCode(17);

// Only these sets are handed on by other commands; any other number names no set.
constexpr std::int16_t kFirstPassedSet = 8;
constexpr std::int16_t kLastPassedSet = 15;
constexpr std::int16_t kStartLevel = 4;

// The junction kinds whose partner the whole-set repair takes in: the wall a tee end or a
// three-wall end lands on must be rebuilt with it.
constexpr std::int16_t kTeeEnd = 3;
constexpr std::int16_t kThreeWallFirst = 5;
constexpr std::int16_t kThreeWallSecond = 6;

enum TRepairStep : std::int16_t {
  kLeave = 0,
  kSelect = 1,
};

// The selection request gets pointers to filter and polygon and a reference to selectionBlock, and
// Step reads the answer from the state in a later call, so these cannot be locals of Ask.
struct TRepairState {
  std::int16_t step;
  std::int16_t level;
  std::int16_t set;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
};
// A member that needs a destructor, such as a string or vector, stops the build here.
static_assert(std::is_trivially_destructible_v<TRepairState>);

void Draw(const TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

bool LandsOnPartner(const TEntityRecord& item) {
  return item.type == TEntityType::walljunc &&
         (item.Kind == kTeeEnd || item.Kind == kThreeWallFirst || item.Kind == kThreeWallSecond);
}

// Looks first for the partner through its own junction, then by the layer name and index stored in
// this one. The second lookup can find an entity of another type, hence the check for a wall.
bool FindPartnerWall(const TEntityRecord& junction, TEntityRecord& partner) {
  TWallServicesPort& walls = WallServicesPort();
  TEntityRecord back;
  if (walls.FindJunctionPartner(junction, partner, back)) return true;
  // The partner wall is wanted even when its own junction was lost.
  return walls.FindEntityByLayerAndIndex(partner, junction.LyrNm, junction.Index) &&
         partner.type == TEntityType::wall;
}

// Copies the addresses out first, because TakeInPartners adds to the same set while it goes
// through them.
std::vector<TEntityAddress> SetMembers(std::int16_t set) {
  std::vector<TEntityAddress> members;
  TSelectionCursor cursor{TEntityAddress{0, 0}};
  for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor))
    members.push_back(at);
  return members;
}

// The partners join the set marked, so that they bring in no partners of their own.
void TakeInPartners(std::int16_t set) {
  for (TEntityAddress at : SetMembers(set)) {
    TEntityRecord wall;
    if (!ReadEntity(wall, at) || wall.type != TEntityType::wall || IsEntityMarked(wall)) continue;
    std::vector<TEntityRecord> ends;
    ForEachWallItem(wall, [&](const TEntityRecord& item) {
      if (LandsOnPartner(item)) ends.push_back(item);
      return true;
    });
    for (const TEntityRecord& junction : ends) {
      TEntityRecord partner;
      if (!FindPartnerWall(junction, partner)) continue;
      AddToSelectionSet(set, partner);
      SetEntityMark(partner, true);
    }
  }
  // A mark left behind would make a later call skip that wall in the loop above.
  ClearMarksInSelectionSet(set);
}

void ShowRepairedCount(std::int32_t n) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, kCountStart);
  AppendInteger(text, kShortStringMax, n);
  AppendMessageText(text, kShortStringMax, kCountEnd);
  ShowInfoText(text.View());
}

// The walls of the filter in one walk; the upkeep journals what it changes. Every wall is stored
// and drawn again as the upkeep left it.
std::int32_t RepairWalls(const TEntityFilter& selection, std::int16_t level, bool showCount) {
  TEntityFilter filter = selection;
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  TSelectionRun run(TSelectionRunOptions{});
  std::int32_t repaired = 0;
  // The value returned is that of the run, not the count: repaired rises only when showCount is
  // set.
  return run.Run(filter, [&](TEntityRecord& wall) {
    if (wall.type != TEntityType::wall) return TRunStep::kPassed;
    WallServicesPort().UpdateWallJunctions(wall, level, 1, 1);
    // The upkeep may have changed the stored wall, so the record is read anew before it is drawn
    // and written back; a wall that can no longer be read is left at that.
    if (!ReadEntity(wall, wall.addr)) return TRunStep::kDone;
    Draw(wall, kDrawErase);
    UpdateEntity(wall);
    Draw(wall, kDrawDraw);
    if (showCount) ShowRepairedCount(++repaired);
    return TRunStep::kDone;
  });
}

std::int16_t Leave(TRepairState& s) {
  s.step = kLeave;
  return kModeLeave;
}

std::int16_t Ask(TRepairState& s) {
  if (s.step != kSelect) return Leave(s);
  ClearKeyMenu();
  ShowMenuTitle(kRepairJunctionsLabel);
  // At level 4 both toggles are lit, at 3 only F8, at 2 neither.
  SetToggleKeyLabel(8, kLevelThreeKeyLabel, s.level > 2, true);
  SetToggleKeyLabel(9, kLevelFourKeyLabel, s.level > 3, true);
  if (s.set != 0 && SelectionSetCount(s.set) > 0) SetKeyLabel(17, kSetKeyLabel, true);
  ShowExitKey();
  // Step repairs whatever s.filter describes, so each round starts from a fresh filter that admits
  // walls.
  InitEntityFilter(s.filter);
  FilterAllowType(s.filter, static_cast<int>(TEntityType::wall));
  // If the request leaves the result untouched, the mode ends.
  std::int16_t result = kModeLeave;
  RequestSelection(kPrompt, &s.filter, &s.polygon, s.selectionBlock, result);
  return result;
}

void KeyAnswered(TRepairState& s, std::int16_t key) {
  switch (key) {
    // From the starting level 4, F8 gives 2, then 3, then 2 again; F9 gives 3 from 4, and 4 from 2
    // or 3.
    case kKeyF8: s.level = s.level < 3 ? 3 : 2; break;
    case kKeyF9: s.level = s.level < 4 ? 4 : 3; break;
    case kKeyShiftF7:
      if (s.set == 0 || SelectionSetCount(s.set) == 0) break;
      // This opens its own undo step, so Step opens none when a key was the answer.
      RepairJunctionsOfSet(s.set, s.level);
      s.step = kLeave;
      break;
    case kBackKey: s.step = kLeave; break;
    default: break;
  }
}

std::int16_t Step(TRepairState& s, TMode1117Request*) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind != kSelectionMade) {
    KeyAnswered(s, b.resultKey);
  } else {
    BeginUndoStep();
    RepairWalls(s.filter, s.level, false);
    EndUndoStep(kRepairJunctionsLabel);
  }
  return Ask(s);
}

std::int16_t Enter(TRepairState& s, TMode1117Request* io) {
  s.step = kSelect;
  s.level = kStartLevel;
  const std::int16_t set = io ? io->word : 0;
  // Set 12 is kept, while 5 becomes 0, which stands for no set and turns Shift+F7 off.
  s.set = set >= kFirstPassedSet && set <= kLastPassedSet ? set : 0;
  return Ask(s);
}

// No undo step needs closing here, since each is opened and closed within one call.
void Cancel(TRepairState& s, TMode1117Request*) { s.step = kLeave; }

}  // namespace repair
}  // namespace

// The partners must join before the filter runs, and the set is emptied only after the walk that
// reads it. With one wall in the set whose tee end lands on another, both are repaired and the
// count reaches 2. The set number is used as given; the limits 8 to 15 are applied in Enter alone.
void RepairJunctionsOfSet(std::int16_t set, std::int16_t level) {
  using namespace repair;
  BeginUndoStep();
  TakeInPartners(set);
  TEntityFilter members;
  InitEntityFilter(members);
  SetFilterSelectionSet(members, set);
  RepairWalls(members, level, true);
  ClearSelectionSet(set);
  EndUndoStep(kRepairJunctionsLabel);
  ShowDefaultInfoMessage();
}

void RegisterRepairJunctionsMode() {
  using namespace repair;
  RegisterMode(kRepairJunctionsMode, DefineMode<TRepairState, TMode1117Request*>(Enter, Step, Cancel));
}

}  // namespace kv
