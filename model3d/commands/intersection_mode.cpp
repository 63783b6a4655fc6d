// Mode 1068. The line and plane inputs keep where the user was when they handed back a key: a
// request with their restart flag clear resumes there, a set flag starts them over.
#include "model3d/commands/intersection_mode.h"

#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/lines.h"
#include "geometry/planes.h"
#include "model3d/commands/command_frame.h"

namespace kv {
namespace {
namespace intersection_mode {

// The order of the values matters: InputAnswer goes back with step - 1, so kLineOnPlane (4) must
// directly follow kPlane (3), and kSecondLine (6) must directly follow kFirstLine (5).
enum TCrossStep : std::int32_t {
  kLeave = 0,
  kMenu = 1,
  kViewDefinition = 2,
  kPlane = 3,
  kLineOnPlane = 4,
  kFirstLine = 5,
  kSecondLine = 6,
};

constexpr std::int16_t kMenuNumber = 616;
constexpr std::int16_t kPlaneMenu = -266;
constexpr std::int16_t kLinesMenu = -268;
constexpr std::int16_t kLineAndPlaneLabel = Msg(4594);
constexpr std::int16_t kTwoLinesLabel = Msg(4596);
constexpr std::int16_t kMenuPrompt = Msg(5608);
constexpr std::int16_t kMenuDisplayMode = 4;
// The requester's words of the inputs' prompts (5000 + word).
constexpr std::int16_t kPlaneWord = 622, kLineOnPlaneWord = 623, kFirstLineWord = 624, kSecondLineWord = 625;

struct TCrossState {
  // savedStep is the step that the view definition returns to; it is set each time step becomes
  // kViewDefinition.
  std::int32_t step = 0, savedStep = 0;
  TVec3 line1[2]{};
  TVec3 line2[2]{};
  TPlane plane{};
  // One flag for each input, 1 to start over and 0 to resume. Ask clears a flag once it has been
  // passed on, so a restart holds for a single request.
  std::uint8_t edgeRestart = 0, planeRestart = 0;
  TEdgeInputRequest edge;
  TPlaneInputRequest planeInput;
  TPointRequest point;
};
static_assert(std::is_trivially_destructible_v<TCrossState>);

void StorePoint(const TVec3& p) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = p;
  StoreNew3DEntityUnlinked(r, kIntersectionPointLabel);
}

// The line counts as endless: the segment from (1, 1, 0) to (1, 1, 10) meets the plane z = 50 at
// (1, 1, 50). Without an intersection nothing is stored and the plane stays for the next line.
void LineOnPlane(const TCrossState& s, const TEdgeInputRequest& b) {
  const TVec3 p1 = MakeVec(b.first[0], b.first[1], b.first[2]);
  const TVec3 p2 = MakeVec(b.second[0], b.second[1], b.second[2]);
  TVec3 x{};
  if (!IntersectLineWithPlane(p1, p2, s.plane, x)) {
    ShowInfoMessage(kNoIntersectionMessage);
    return;
  }
  StorePoint(x);
}

// The lines cross in plan at z 0, a point that a projected view then takes into the model.
void TwoLines(const TCrossState& s) {
  TVec3 x{};
  if (!IntersectLines(s.line1[0], s.line1[1], s.line2[0], s.line2[1], x)) {
    ShowInfoMessage(kNoIntersectionMessage);
    return;
  }
  // Heights play no part in the result: (0, 0, 10)-(100, 0, 20) and (50, -50, 5)-(50, 50, 7) cross
  // at (50, 0, 0) before the view mapping.
  x.z = 0;
  StorePoint(ProjectedPointMapping().Point(x));
}

void ShowInputKeys(std::int16_t menu) {
  SetMenuNumber(menu);
  ClearKeyMenu();
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
}

// Shows the keys of the current step and makes its request, which sets the mode to run next
// through result. An unknown step, kLeave included, ends the mode.
std::int16_t Ask(TCrossState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kMenu:
      SetMenuNumber(kMenuNumber);
      ClearKeyMenu();
      SetKeyLabel(1, kLineAndPlaneLabel, true);
      SetKeyLabel(2, kTwoLinesLabel, true);
      SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
      ShowExitKey();
      ShowPromptMessage(kMenuPrompt);
      // A fresh request, so that the key of an earlier menu answer is not seen again.
      s.point = TPointRequest{};
      RequestGetPoint(kMenuDisplayMode, s.point, result);
      return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kPlane:
      ShowInputKeys(kPlaneMenu);
      RequestPlaneInput(s.planeRestart, kPlaneWord, s.planeInput, result);
      s.planeRestart = 0;
      return result;
    case kLineOnPlane:
    case kFirstLine:
    case kSecondLine: {
      // The line for a plane keeps the plane command's menu; the other two steps belong to the
      // two-lines command.
      ShowInputKeys(s.step == kLineOnPlane ? kPlaneMenu : kLinesMenu);
      const std::int16_t word =
          s.step == kLineOnPlane ? kLineOnPlaneWord : s.step == kFirstLine ? kFirstLineWord : kSecondLineWord;
      RequestEdgeInput(s.edgeRestart, word, s.edge, result);
      s.edgeRestart = 0;
      return result;
    }
    default: return kModeLeave;
  }
}

void MenuAnswer(TCrossState& s) {
  // A point picked while the menu is up is no choice: the step stays at kMenu and Ask shows the
  // menu again.
  if (s.point.kind != kPointKeyEnded) return;
  switch (FunctionKeyIndex(s.point.key)) {
    case 1: s.step = kPlane; break;
    case 2: s.step = kFirstLine; break;
    case kViewDefinitionKey:
      s.savedStep = s.step;
      s.step = kViewDefinition;
      break;
    case kFrameBackKey: s.step = kLeave; break;
    default: break;
  }
}

// What an input handed back: its result, Shift+F10 (back one step, that input started over next
// time), Shift+F9 (the view definition, then the same step again); other keys are ignored.
void InputAnswer(TCrossState& s, std::uint8_t kind, std::int16_t key) {
  // Keys are handled first, because the input then holds no finished line or plane to read.
  if (kind == kEdgePlaneKey) {
    const std::int16_t index = FunctionKeyIndex(key);
    if (index == kViewDefinitionKey) {
      s.savedStep = s.step;
      s.step = kViewDefinition;
    } else if (index == kFrameBackKey) {
      // The flag set is that of the input being left. This has to happen before the step changes
      // below, since the step tells which input it was.
      if (s.step == kPlane) {
        s.planeRestart = 1;
      } else {
        s.edgeRestart = 1;
      }
      // The first input of either command returns to the menu; the others go back by one, so the
      // second line (6) leads to the first line (5).
      s.step = s.step == kPlane || s.step == kFirstLine ? kMenu : s.step - 1;
    }
    return;
  }
  const TEdgeInputRequest& e = s.edge;
  switch (s.step) {
    case kPlane:
      // Copied out of the request, so that further lines can be tested against the plane while the
      // step stays at kLineOnPlane.
      s.plane = TPlane{s.planeInput.plane[0], s.planeInput.plane[1], s.planeInput.plane[2], s.planeInput.plane[3]};
      // The plane is finished: coming back to this step asks for a new one from its start.
      s.planeRestart = 1;
      s.step = kLineOnPlane;
      break;
    case kLineOnPlane:
      LineOnPlane(s, e);
      // The next line starts at its first point instead of resuming the finished one.
      s.edgeRestart = 1;
      break;
    case kFirstLine:
      s.line1[0] = MakeVec(e.first[0], e.first[1], e.first[2]);
      s.line1[1] = MakeVec(e.second[0], e.second[1], e.second[2]);
      // The second line is a new line: the input starts at its first step.
      s.edgeRestart = 1;
      s.step = kSecondLine;
      break;
    // Only kSecondLine gets here, as Step calls this for the four input steps alone. line1 is left
    // alone and the step does not change, so the next line is crossed with the same first line.
    default:
      s.line2[0] = MakeVec(e.first[0], e.first[1], e.first[2]);
      s.line2[1] = MakeVec(e.second[0], e.second[1], e.second[2]);
      TwoLines(s);
      s.edgeRestart = 1;
      break;
  }
}

std::int16_t Step(TCrossState& s) {
  switch (s.step) {
    case kMenu: MenuAnswer(s); break;
    case kViewDefinition: s.step = s.savedStep; break;
    case kPlane: InputAnswer(s, s.planeInput.resultKind, s.planeInput.key); break;
    case kLineOnPlane:
    case kFirstLine:
    // The three line steps share one request block, so a line must be copied or used before the
    // next request is made.
    case kSecondLine: InputAnswer(s, s.edge.resultKind, s.edge.key); break;
    default: return kModeLeave;
  }
  return Ask(s);
}

// Points, lines and plane are not cleared: each is written in an earlier step than the one that
// reads it. The flags are set so that neither input resumes from a previous run.
std::int16_t Enter(TCrossState& s) {
  s.step = kMenu;
  s.edgeRestart = s.planeRestart = 1;
  return Ask(s);
}

// Points already stored stay in the drawing, each with its own undo step.
void Cancel(TCrossState& s) { s.step = kLeave; }

}  // namespace intersection_mode
}  // namespace

void RegisterIntersectionPointMode() {
  using namespace intersection_mode;
  RegisterMode(kIntersectionPointMode, DefineMode<TCrossState, void>(Enter, Step, Cancel));
}

}  // namespace kv
