/*
 * Runs the command that draws 3D arcs: the arc construction (1037) gives centre, radius and
 * angles, and a valid arc is stored as an arc3d record at the base or top working height. Enter
 * begins at the arc step, Ask makes the request belonging to the current step, and Step takes in
 * the answer and calls Ask again, so the command goes on arc after arc until a key leaves it. The
 * segment count, the view definition and the vertical arc are side trips that remember the step
 * they left.
 */
#include <type_traits>

#include "commands2d/curves/arc_by_points.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/entity_init.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace arc3d_mode {

// The step names the request that is outstanding: Ask chooses the request by it and Step reads the
// answer by it, so both switches must know a new step.
enum TArcStep : std::int32_t {
  kLeave = 0,
  kArc = 1,
  kViewDefinition = 2,
  kSegments = 3,
  kVerticalArc = 4,
};

constexpr std::int16_t kMenuNumber = -53;
constexpr std::int16_t kSubject = Msg(5091);
constexpr std::int16_t kClosedKey = 9;
constexpr std::int16_t kBaseChoiceKey = 11;
constexpr std::int16_t kTopChoiceKey = 12;
constexpr std::int16_t kVerticalArcKey = 14;
constexpr std::int16_t kSegmentsKey = 17;
constexpr std::int16_t kClosedOn = Msg(5578);
constexpr std::int16_t kClosedOff = Msg(5579);
constexpr std::int16_t kBaseText = Msg(5744);
constexpr std::int16_t kTopText = Msg(5745);

struct TArcState {
  std::int32_t step = 0, savedStep = 0;
  std::uint8_t restart = 1;  // the arc construction starts afresh
  TVec3 centre{};
  float radius = 0, start = 0, end = 0;
  TArcInput arc;
  std::int16_t segments = 0;
  TIntegerRequest integer;
};
// The state may hold only members that need no destructor; adding a std::string or a vector stops
// the build here.
static_assert(std::is_trivially_destructible_v<TArcState>);

// A stored 1 means the base and every other value the top; the choice keys write 1 or 2.
bool AtBase() { return ViewState().Arc3DHeight() == 1; }

void ShowHeightLine() {
  const TWorkingHeights h = WorkingHeights();
  TShortString text;
  AppendMessageText(text, kShortStringMax, AtBase() ? kBaseText : kTopText);
  AppendLength(text, kShortStringMax, AtBase() ? h.base : h.top);
  ShowInfoText(text.View());
}

void ShowKeys() {
  ClearKeyMenu();
  SetToggleKeyLabel(kClosedKey, Msg(4745), ViewState().SolidClosed(), true);
  SetToggleKeyLabel(kBaseChoiceKey, Msg(4435), AtBase(), true);
  SetToggleKeyLabel(kTopChoiceKey, Msg(4436), !AtBase(), true);
  SetKeyLabel(kVerticalArcKey, Msg(4746), true);
  SetKeyLabel(kSegmentsKey, Msg(4734), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// The heights are read when the arc is stored, so a choice key pressed during the construction
// still counts for it.
void StoreArc(TArcState& s) {
  const TWorkingHeights h = WorkingHeights();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::arc3d);
  // The z of the picked centre is left out; the chosen working height takes its place.
  r.modmat = MakeTranslation(s.centre.x, s.centre.y, AtBase() ? h.base : h.top);
  r.division = ViewState().CurveDivision();
  r.rad = s.radius;
  r.bang = s.start;
  r.eang = s.end;
  r.clos = ViewState().SolidClosed();
  ProjectedPointMapping().Matrix(r.modmat);
  // A refused arc, for example one of three segments, stores nothing, and the command carries on
  // with the next arc.
  if (!CurvedSolidValid(r)) return;
  StoreNew3DEntity(r, kArc3DLabel, false);
}

// Changes only the settings or the step; Step calls Ask afterwards, which makes the request for
// whatever step is set here.
void HandleKey(TArcState& s, std::int16_t code) {
  TViewState& v = ViewState();
  switch (FunctionKeyIndex(code)) {
    case kClosedKey: {
      bool on = v.SolidClosed();
      ToggleSwitch(on, kClosedOn, kClosedOff);
      v.SetSolidClosed(on);
      return;
    }
    case kBaseChoiceKey:
    case kTopChoiceKey:
      v.SetArc3DHeight(FunctionKeyIndex(code) == kBaseChoiceKey ? 1 : 2);
      ShowHeightLine();
      return;
    // The current step must be saved before it is overwritten, or the side trip would come back to
    // itself.
    case kVerticalArcKey: s.savedStep = s.step, s.step = kVerticalArc; return;
    case kSegmentsKey: s.savedStep = s.step, s.step = kSegments; return;
    case kViewDefinitionKey: s.savedStep = s.step, s.step = kViewDefinition; return;
    // From the arc itself the key leaves the command; from another step it goes back to the arc.
    case kFrameBackKey: s.step = s.step == kArc ? kLeave : kArc; return;
    default: return;  // the arc command passes nothing on
  }
}

std::int16_t Ask(TArcState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kArc:
      ShowKeys();
      SetMenuNumber(kMenuNumber);
      // The address of restart is passed, not its value. Only Enter and a finished arc set it to 1
      // here, so a returned key does not ask for a fresh construction.
      RequestMode1037(&s.restart, kSubject, "", s.arc, result);
      return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kSegments: AskSegmentCount(s.segments, s.integer, result); return result;
    case kVerticalArc: return kVerticalArcMode;
    default: return kModeLeave;
  }
}

std::int16_t Step(TArcState& s) {
  switch (s.step) {
    case kArc:
      if (s.arc.ResultKind == kArcInputKeyReturned) {
        HandleKey(s, s.arc.ResultKey);
        break;
      }
      s.centre = MakeVec(s.arc.Centre[0], s.arc.Centre[1], s.arc.Centre[2]);
      s.radius = s.arc.Radius;
      s.start = s.arc.StartAngle;
      s.end = s.arc.EndAngle;
      StoreArc(s);
      s.restart = 1;
      break;
    case kSegments:
      // The answer is brought into range before the arc resumes: with a least count of 6, a typed
      // 2 becomes 6 and a typed 40 becomes 36.
      SegmentCountAnswered(s.segments);
      s.step = s.savedStep;
      break;
    case kViewDefinition:
    case kVerticalArc: s.step = s.savedStep; break;
    default: return kModeLeave;
  }
  return Ask(s);
}

std::int16_t Enter(TArcState& s) {
  s.step = kArc;
  s.restart = 1;
  return Ask(s);
}

// With kLeave set, a further Step falls to its default branch and returns kModeLeave.
void Cancel(TArcState& s) { s.step = kLeave; }

}  // namespace arc3d_mode
}  // namespace

void RegisterArc3DMode() {
  using namespace arc3d_mode;
  RegisterMode(kArc3DMode, DefineMode<TArcState, void>(Enter, Step, Cancel));
}

}  // namespace kv
