/*
 * Works out a circular curve from whichever of its points, angles and lengths the user gives, and
 * draws it as an arc. A table of rules derives unknown elements from known ones, and the known
 * flags in TCurveElements decide which rules may run. The main mode keeps the curve in its frame
 * and offers the elements on function keys; it starts a second mode to take a point and a third to
 * show a point already known. Each answer comes back to Step, which has the solver run, handles a
 * failure and then calls Ask for the next request. The solver does nothing while the error flag is
 * set, so the curve has to be reset after a failure.
 */
#include "commands2d/curves/curve_elements.h"

#include <cmath>
#include <iterator>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace curve_elements {

constexpr double kPi = 3.14159265358979323846;
// A divisor below this would make the derived element meaningless.
constexpr double kLeastDivisor = 1e-6;

// ---- The solver --------------------------------------------------------------------------------

constexpr std::uint16_t Bit(TCurveElement e) { return static_cast<std::uint16_t>(1u << e); }

// Packs the known flags into one word, bit e for element e, so that a rule's needs can be tested
// with a single mask. The word has 16 bits, which limits the element numbers to 0 to 15.
std::uint16_t KnownMask(const TCurveElements& c) {
  std::uint16_t mask = 0;
  for (int e = 0; e < kCurveElementCount; ++e)
    if (c.known[e]) mask |= Bit(static_cast<TCurveElement>(e));
  return mask;
}

// Values are stored as float but read out as double, so each rule calculates in double and rounds
// only once, when Set stores the result.
double Get(const TCurveElements& c, TCurveElement e) { return c.Value(e); }
void Set(TCurveElements& c, TCurveElement e, double v) { c.Value(e) = static_cast<float>(v); }

// The angle in radians, between -pi and pi, of the line from the first point to the second;
// swapping the arguments turns it by half a turn. Two equal points give 0 and not an error.
double Direction(const TVec3& from, const TVec3& to) {
  return std::atan2(double(to.y) - from.y, double(to.x) - from.x);
}

// Only x and y: the points of the curve are planar, and a z given with a point stays.
void SetPolar(TVec3& p, const TVec3& from, double radius, double angle) {
  p.x = static_cast<float>(from.x + radius * std::cos(angle));
  p.y = static_cast<float>(from.y + radius * std::sin(angle));
}

// The point out at the distance and direction from the point from.
bool Place(TCurveElements& c, TCurveElement out, TCurveElement from, double distance, double angle) {
  // Returns true in every case because nothing is divided here, so a rule can pass the result
  // straight on as its own.
  SetPolar(c.point[out], c.point[from], distance, angle);
  return true;
}

double PlanDistance(const TVec3& a, const TVec3& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

// A guarded quotient: false (and nothing written) when the divisor is too small to divide by.
bool Divide(double a, double b, double& q) {
  // The test is on the absolute value, so a small negative divisor is refused as well. A refusal
  // reaches SolveCurveElements as a false return and becomes the curve's error flag.
  if (std::fabs(b) < kLeastDivisor) return false;
  q = a / b;
  return true;
}

// One rule: applied when every input is known and no output is; the outputs become known. False
// when it refused a division.
struct TRule {
  // Masks made with Bit. The inputs and outputs of a rule have no element in common, otherwise it
  // could never run.
  std::uint16_t inputs;
  // When apply returns true the solver marks all of these as known, so apply must have written
  // each one.
  std::uint16_t outputs;
  bool (*apply)(TCurveElements& c);
};

// Stores v only when ok is true and hands ok back, so a refused division leaves the element as it
// was.
template <TCurveElement out>
bool Derived(TCurveElements& c, bool ok, double v) {
  if (ok) Set(c, out, v);
  return ok;
}

// out := a / b, guarded on b.
template <TCurveElement out>
bool Quotient(TCurveElements& c, double a, double b) {
  double v = 0;
  const bool ok = Divide(a, b, v);
  return Derived<out>(c, ok, v);
}

// The first four index c.point; the others are values read through Get and written through Set.
// The rules share one sense of turning: a positive D runs clockwise from start to end, so ER = SR
// - D, and each tangent is its radial less a quarter turn. With SR = pi/2 and D = pi/2, the start
// tangent is 0, the end radial is 0 and the end tangent is -pi/2. A new rule must keep to these
// signs or it will contradict the rest.
constexpr TCurveElement P0 = kCentre, P1 = kStartPoint, P2 = kEndPoint, P3 = kTangentMeet, D = kCentralAngle,
                        R = kRadius, T = kTangentLength, C = kChord, L = kArcLength, ST = kStartTangent,
                        ET = kEndTangent, SR = kStartRadial, ER = kEndRadial;

// The ends from the centre and the tangents' meeting point come together: neither may be known.
const TRule kRules[] = {
    {Bit(R) | Bit(L), Bit(D), [](TCurveElements& c) { return Quotient<D>(c, Get(c, L), Get(c, R)); }},
    {Bit(D) | Bit(R), Bit(L), [](TCurveElements& c) { return Derived<L>(c, true, Get(c, D) * Get(c, R)); }},
    {Bit(D) | Bit(L), Bit(R), [](TCurveElements& c) { return Quotient<R>(c, Get(c, L), Get(c, D)); }},
    {Bit(R) | Bit(D), Bit(T),
     [](TCurveElements& c) { return Derived<T>(c, true, std::tan(Get(c, D) / 2) * Get(c, R)); }},
    {Bit(T) | Bit(D), Bit(R), [](TCurveElements& c) { return Quotient<R>(c, Get(c, T), std::tan(Get(c, D) / 2)); }},
    {Bit(R) | Bit(T), Bit(D),
     [](TCurveElements& c) {
       // Solves T = tan(D/2) * R for D. With T = 10 and R = 10 the quotient is 1, its arctangent
       // is pi/4 and D becomes pi/2. When the division is refused v stays 0, but Derived then
       // stores nothing.
       double v = 0;
       const bool ok = Divide(Get(c, T), Get(c, R), v);
       return Derived<D>(c, ok, 2 * std::atan(v));
     }},
    {Bit(R) | Bit(D), Bit(C),
     [](TCurveElements& c) { return Derived<C>(c, true, 2 * Get(c, R) * std::sin(Get(c, D) / 2)); }},
    {Bit(C) | Bit(D), Bit(R),
     [](TCurveElements& c) { return Quotient<R>(c, Get(c, C), 2 * std::sin(Get(c, D) / 2)); }},
    {Bit(C) | Bit(R), Bit(D),
     [](TCurveElements& c) {
       // Solves C = 2 * R * sin(D/2) for D. With C = 10 and R = 10 the quotient is 0.5, the half
       // angle is pi/6 and D becomes pi/3. With C = 20 and R = 5 the quotient is 2, which has no
       // arcsine, so the half angle is held at pi/2 and D becomes pi.
       double v = 0;
       const bool ok = Divide(Get(c, C), 2 * Get(c, R), v);
       // A chord longer than the diameter gives the half circle rather than no number.
       const double half = v >= 1 ? kPi / 2 : v <= -1 ? -kPi / 2 : std::asin(v);
       return Derived<D>(c, ok, 2 * half);
     }},
    {Bit(P0) | Bit(P3) | Bit(D) | Bit(R), Bit(P1) | Bit(P2),
     [](TCurveElements& c) {
       // The line from the centre to the tangents' meeting point halves the central angle, so the
       // ends lie half of D to either side of it. The start takes the plus sign because the curve
       // runs clockwise. With the centre at 0,0, the meeting point on the positive x axis, D =
       // pi/2 and R = 10, the start is about 7.07,7.07 and the end 7.07,-7.07.
       const double a = Direction(c.point[P0], c.point[P3]);
       const double half = Get(c, D) / 2, r = Get(c, R);
       SetPolar(c.point[P1], c.point[P0], r, a + half);
       SetPolar(c.point[P2], c.point[P0], r, a - half);
       return true;
     }},
    {Bit(P1) | Bit(P0), Bit(SR),
     [](TCurveElements& c) { return Derived<SR>(c, true, Direction(c.point[P0], c.point[P1])); }},
    {Bit(P0) | Bit(SR) | Bit(R), Bit(P1),
     [](TCurveElements& c) { return Place(c, P1, P0, Get(c, R), Get(c, SR)); }},
    {Bit(P0) | Bit(ER) | Bit(R), Bit(P2),
     [](TCurveElements& c) { return Place(c, P2, P0, Get(c, R), Get(c, ER)); }},
    {Bit(P1) | Bit(R) | Bit(SR), Bit(P0),
     [](TCurveElements& c) { return Place(c, P0, P1, Get(c, R), kPi + Get(c, SR)); }},
    {Bit(P2) | Bit(R) | Bit(ER), Bit(P0),
     [](TCurveElements& c) { return Place(c, P0, P2, Get(c, R), kPi + Get(c, ER)); }},
    {Bit(ST), Bit(SR), [](TCurveElements& c) { return Derived<SR>(c, true, Get(c, ST) + kPi / 2); }},
    {Bit(SR), Bit(ST), [](TCurveElements& c) { return Derived<ST>(c, true, Get(c, SR) - kPi / 2); }},
    {Bit(ET), Bit(ER), [](TCurveElements& c) { return Derived<ER>(c, true, Get(c, ET) + kPi / 2); }},
    {Bit(ER), Bit(ET), [](TCurveElements& c) { return Derived<ET>(c, true, Get(c, ER) - kPi / 2); }},
    {Bit(T) | Bit(ST) | Bit(P1), Bit(P3),
     [](TCurveElements& c) { return Place(c, P3, P1, Get(c, T), Get(c, ST)); }},
    {Bit(T) | Bit(ET) | Bit(P2), Bit(P3),
     [](TCurveElements& c) { return Place(c, P3, P2, Get(c, T), kPi + Get(c, ET)); }},
    {Bit(P0) | Bit(P2), Bit(ER),
     [](TCurveElements& c) { return Derived<ER>(c, true, Direction(c.point[P0], c.point[P2])); }},
    {Bit(P0) | Bit(P1), Bit(SR),
     [](TCurveElements& c) { return Derived<SR>(c, true, Direction(c.point[P0], c.point[P1])); }},
    {Bit(SR) | Bit(D), Bit(ER), [](TCurveElements& c) { return Derived<ER>(c, true, Get(c, SR) - Get(c, D)); }},
    {Bit(ER) | Bit(D), Bit(SR), [](TCurveElements& c) { return Derived<SR>(c, true, Get(c, ER) + Get(c, D)); }},
    {Bit(SR) | Bit(ER), Bit(D), [](TCurveElements& c) { return Derived<D>(c, true, Get(c, SR) - Get(c, ER)); }},
    {Bit(P0) | Bit(P1), Bit(R),
     [](TCurveElements& c) { return Derived<R>(c, true, PlanDistance(c.point[P0], c.point[P1])); }},
    {Bit(P0) | Bit(P2), Bit(R),
     [](TCurveElements& c) { return Derived<R>(c, true, PlanDistance(c.point[P0], c.point[P2])); }},
};
// Ties the build to the number of rules, so adding or removing one means changing this figure too.
static_assert(std::size(kRules) == 28);

// What must be known before the curve counts as complete and the create key is offered.
constexpr std::uint16_t kMainElements =
    Bit(P1) | Bit(P2) | Bit(P3) | Bit(D) | Bit(R) | Bit(T) | Bit(C) | Bit(L);

}  // namespace curve_elements
}  // namespace

// Makes every element unknown again and also drops create and complete, so a pending wish to draw
// does not pass to the next curve. Clearing error is what lets the solver run again.
void ResetCurveElements(TCurveElements& c) {
  for (TVec3& p : c.point) p.x = p.y = 0;
  for (float& v : c.value) v = 0;
  for (std::uint8_t& k : c.known) k = 0;
  c.error = c.create = c.complete = 0;
}

// Runs through the rules again and again until a whole pass applies none. It must end, because
// each applied rule makes at least one unknown element known and none is ever made unknown. With R
// = 10 and D = pi/2 the first pass gives L = 15.71, T = 10 and C = 14.14, and the second finds
// nothing more. If the centre 0,0 and a start radial of pi/2 are then added, the start becomes
// 0,10, the meeting point 10,10 and the end 10,0, and the curve is complete.
void SolveCurveElements(TCurveElements& c) {
  using namespace curve_elements;
  bool applied = true;
  while (applied && !c.error) {
    applied = false;
    for (const TRule& rule : kRules) {
      // Taken afresh for each rule, so that what one rule has just derived can serve the next in
      // the same pass.
      const std::uint16_t known = KnownMask(c);
      // A rule with any output already known is passed over, so a value the user entered is never
      // replaced by a derived one.
      if ((known & rule.inputs) != rule.inputs || (known & rule.outputs) != 0) continue;
      if (!rule.apply(c)) {
        // The outputs of the refused rule stay unknown, and the flag ends the outer loop as well.
        // Elements derived before the refusal keep their values until the curve is reset.
        c.error = 1;
        break;
      }
      for (int e = 0; e < kCurveElementCount; ++e)
        if (rule.outputs & Bit(static_cast<TCurveElement>(e))) c.known[e] = 1;
      applied = true;
    }
  }
  // Worked out on every call, after a failure too, so the flag always matches the known elements
  // on return.
  c.complete = (KnownMask(c) & kMainElements) == kMainElements ? 1 : 0;
}

namespace {
namespace curve_elements {

// ---- Mode 379 ----------------------------------------------------------------------------------

constexpr std::int16_t kMenuNumber = 477;
constexpr std::int16_t kPrompt = Msg(1115);
constexpr std::int16_t kCreateLabel = Msg(4259);
constexpr std::int16_t kNoSolutionMessage = Msg(1508);
constexpr std::int16_t kUndoLabel = Msg(3724);
constexpr std::int16_t kCreateKey = 15;    // Shift+F5
constexpr std::int16_t kBackMenuKey = 20;  // Shift+F10
constexpr std::int16_t kEnterKey = 13;

// Selects the request that asks for the element, the block its answer is read from and the way a
// known value is written. An angle and a direction share the angle request and differ only in the
// flag passed to it.
enum TElementInput : std::uint8_t { kPointInput, kAngleInput, kDirectionInput, kLengthInput };
// Which entered values are taken: a zero radius, chord or arc length says nothing, and the two
// tangents may not run the same way.
enum TAcceptance : std::uint8_t { kAlways, kNotZero, kOtherThanEndTangent, kOtherThanStartTangent };

// Joins a function key to its element and to everything needed to ask for it or show it. The menu
// is used only for points and knownMessage only for values, so the other one is 0.
struct TElementKey {
  std::int16_t key;  // 1..13
  TCurveElement element;
  std::int16_t label;
  std::int16_t prompt;
  std::int16_t menu;          // mode 380's menu, for a point
  std::int16_t knownMessage;  // the info line of a known value
  TElementInput input;
  TAcceptance accept;
};

// Searched by key in KeyOf and by element in KeyOfElement, so both must be unique and each element
// needs a row.
constexpr TElementKey kElementKeys[] = {
    {1, kCentre, Msg(3725), Msg(1116), 478, 0, kPointInput, kAlways},
    {2, kStartPoint, Msg(3726), Msg(1117), 479, 0, kPointInput, kAlways},
    {3, kEndPoint, Msg(3727), Msg(1118), 480, 0, kPointInput, kAlways},
    {4, kTangentMeet, Msg(3728), Msg(1119), 481, 0, kPointInput, kAlways},
    {5, kCentralAngle, Msg(3729), Msg(1120), 0, Msg(1125), kAngleInput, kAlways},
    {6, kRadius, Msg(3730), Msg(1121), 0, Msg(1126), kLengthInput, kNotZero},
    {7, kTangentLength, Msg(3731), Msg(1122), 0, Msg(1129), kLengthInput, kAlways},
    {8, kChord, Msg(3732), Msg(1123), 0, Msg(1127), kLengthInput, kNotZero},
    {9, kArcLength, Msg(3733), Msg(1124), 0, Msg(1128), kLengthInput, kNotZero},
    {10, kStartTangent, Msg(3734), Msg(1130), 0, Msg(1132), kDirectionInput, kOtherThanEndTangent},
    {11, kEndTangent, Msg(3735), Msg(1131), 0, Msg(1133), kDirectionInput, kOtherThanStartTangent},
    {12, kStartRadial, Msg(3737), Msg(1136), 0, Msg(1138), kDirectionInput, kAlways},
    {13, kEndRadial, Msg(3738), Msg(1137), 0, Msg(1139), kDirectionInput, kAlways},
};

// The steps: 1 the element keys, 2 + e a known point shown, 6 + e element e asked.
constexpr std::int32_t kStepLeave = 0;
constexpr std::int32_t kStepKeys = 1;
// Leaves room for four points, steps 2 to 5. The point elements must therefore be numbered 0 to 3;
// a higher number would land in the steps that ask for an element.
constexpr std::int32_t kStepShowPoint = 2;
constexpr std::int32_t kStepAsk = 6;

// The frame of mode 379: plain data, dropped without a destructor.
struct TCurveElementsState {
  std::int32_t step;
  TCurveElements curve;
  float entered;  // a value being asked, taken only when accepted
  // The request blocks live in the frame because Step reads them once the requested mode has
  // ended, for instance kind and functionKey here and endKey in the angle and length blocks.
  TPointRequest pointBlock;
  TAngleRequest angleBlock;
  TLengthRequest lengthBlock;
  TCurvePointRequest curvePointBlock;
  TCurvePointMarkRequest markBlock;
};
static_assert(std::is_trivially_destructible_v<TCurveElementsState>);

// Null for a key without an element, which KeyAnswered ignores.
const TElementKey* KeyOf(std::int16_t key) {
  for (const TElementKey& k : kElementKeys)
    if (k.key == key) return &k;
  return nullptr;
}

// The first row is only there so that a reference can be returned; the callers check the step's
// range first, so the element is always within the element count.
const TElementKey& KeyOfElement(int element) {
  for (const TElementKey& k : kElementKeys)
    if (k.element == element) return k;
  return kElementKeys[0];
}

// The arc of the curve on the current layer, as one undo step; the elements are cleared for the
// next curve whether the layer took it or not, and a refusal is told.
void CreateArc(TCurveElements& c) {
  const TDrawingSettings& d = DrawingSettings();
  const TEntityAddress layer = d.CurrentLayer();
  BeginUndoStep();
  CloseLayerGroup(layer);
  TEntityRecord arc;
  InitEntityRecord(arc, TEntityType::arc);
  arc.Center = c.point[kCentre];
  arc.Radius = c.Value(kRadius);
  // The start and end change places: the curve runs clockwise from its start radial, while the
  // record is filled from the end radial up to the start radial. With SR = pi/2 and D = pi/2, the
  // arc goes from 0 to pi/2.
  arc.Startang = c.Value(kEndRadial);
  arc.Endang = c.Value(kStartRadial);
  NormaliseArcAngles(arc.Startang, arc.Endang);
  arc.base = d.DefaultBase();
  arc.hite = d.DefaultHeight();
  if (AddEntity(arc, CurrentEntityStyle(), layer)) {
    EditDisplayPort().DrawEntity(arc, kDrawDraw);
    // Once a link has been copied the record is read again, so the journal note below is given the
    // arc as it is now stored.
    if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(arc)) ReadEntity(arc, arc.addr);
    JournalEntityCreatedNote(arc);
  } else {
    ReportEntityNotStored();
  }
  CloseLayerGroup(layer);
  ResetCurveElements(c);
  EndUndoStep(kUndoLabel);
}

// Rebuilt each time the keys are offered, so the toggles follow what the solver has just derived
// as well as what was entered.
void SetElementKeys(const TCurveElements& c) {
  ClearKeyMenu();
  for (const TElementKey& k : kElementKeys) SetToggleKeyLabel(k.key, k.label, c.known[k.element] != 0, true);
  if (c.complete) SetKeyLabel(kCreateKey, kCreateLabel, true);
  ShowExitKey();
}

// A point is handed over by address, and the point mode fills in the curve and its known flag
// itself. A value goes to s.entered instead, so that ElementAnswered can still turn it down
// without the curve having changed.
std::int16_t AskElement(TCurveElementsState& s, const TElementKey& k) {
  std::int16_t result = kModeLeave;
  TCurveElements& c = s.curve;
  if (k.input == kPointInput) {
    s.curvePointBlock = TCurvePointRequest{};
    RequestCurvePoint(&c.point[k.element], &c.known[k.element], k.prompt, k.menu, s.curvePointBlock, result);
    return result;
  }
  // The field starts with the element's present value. It is copied before the request is made,
  // because the request gets the address of s.entered.
  s.entered = c.Value(k.element);
  if (k.input == kLengthInput) {
    s.lengthBlock = TLengthRequest{};
    RequestGetLength(&s.entered, k.prompt, 1, s.lengthBlock, result);
  } else {
    s.angleBlock = TAngleRequest{};
    RequestGetAngle(&s.entered, k.prompt, k.input == kAngleInput ? 1 : 0, s.angleBlock, result);
  }
  return result;
}

// Issues the request that belongs to the current step and returns the mode result which that
// request sets. A step outside the ranges, kStepLeave among them, leaves the mode.
std::int16_t Ask(TCurveElementsState& s) {
  TCurveElements& c = s.curve;
  std::int16_t result = kModeLeave;
  if (s.step == kStepKeys) {
    // The create key only sets a flag; the arc is made here, before the keys are set, so they
    // already show the cleared elements. With a radius of zero or less no arc is made and the
    // elements stay. The flag is dropped in both cases, so one key press is acted on once.
    if (c.create) {
      if (c.Value(kRadius) > 0) CreateArc(c);
      c.create = 0;
    }
    SetMenuNumber(kMenuNumber);
    SetElementKeys(c);
    ShowPromptMessage(kPrompt);
    // Emptied before each request, so Step cannot take the kind or key of an earlier answer for a
    // new one.
    s.pointBlock = TPointRequest{};
    RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
    return result;
  }
  if (s.step >= kStepShowPoint && s.step < kStepAsk) {
    RequestCurvePointMark(c.point[s.step - kStepShowPoint], s.markBlock, result);
    return result;
  }
  if (s.step >= kStepAsk && s.step < kStepAsk + kCurveElementCount)
    return AskElement(s, KeyOfElement(s.step - kStepAsk));
  return kModeLeave;
}

// A known value on the info line: its message and the value, angles as the entry asks them.
void ShowKnownValue(const TCurveElements& c, const TElementKey& k) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, k.knownMessage);
  const float v = c.Value(k.element);
  if (k.input == kLengthInput) {
    AppendLength(text, kShortStringMax, v);
  } else {
    AppendAngle(text, kShortStringMax, k.input == kAngleInput, v);
  }
  ShowInfoText(text.View());
}

// Only chooses the next step; the request itself is made by Ask when Step ends. An unknown element
// is asked for and a known point is marked on the drawing. A known value is written to the info
// line while the step stays at the keys.
void KeyAnswered(TCurveElementsState& s, std::int16_t key) {
  TCurveElements& c = s.curve;
  if (key == kBackMenuKey) {
    s.step = kStepLeave;
    return;
  }
  if (key == kCreateKey) {
    // Tested again here because the key can be pressed even when it has no label.
    if (c.complete) c.create = 1;
    return;
  }
  const TElementKey* k = KeyOf(key);
  if (k == nullptr) return;
  if (!c.known[k->element]) {
    s.step = kStepAsk + k->element;
  } else if (k->input == kPointInput) {
    s.step = kStepShowPoint + k->element;
  } else {
    ShowKnownValue(c, *k);
  }
}

// The two tangents are compared only once the other one is known. Equal tangents would give equal
// radials and so a central angle of 0, which the rules that divide by the angle, its sine or its
// tangent refuse. With an end tangent of 1.5 known, a start tangent of 1.5 is not taken.
bool Accepted(const TCurveElements& c, const TElementKey& k, float v) {
  switch (k.accept) {
    case kNotZero: return v != 0;
    case kOtherThanEndTangent: return !c.known[kEndTangent] || v != c.Value(kEndTangent);
    case kOtherThanStartTangent: return !c.known[kStartTangent] || v != c.Value(kStartTangent);
    default: return true;
  }
}

// An input left by a key other than Enter gives nothing: its field may still hold a value.
void ElementAnswered(TCurveElementsState& s, const TElementKey& k) {
  TCurveElements& c = s.curve;
  if (k.input != kPointInput) {
    // Must follow the same split as AskElement: only the block used for the request holds the key
    // that ended it.
    const std::int16_t endKey = k.input == kLengthInput ? s.lengthBlock.endKey : s.angleBlock.endKey;
    if (endKey != kEnterKey || !Accepted(c, k, s.entered)) return;
    c.Value(k.element) = s.entered;
    c.known[k.element] = 1;
  }
  // Points come straight here, since the point mode has already stored them. If the point was not
  // given, no element is new and the solver finds nothing to apply.
  SolveCurveElements(c);
}

// Takes in the answer to the last request, settles the next step and lets Ask act on it. Asking
// for an element or showing a point leads back to the keys.
std::int16_t Step(TCurveElementsState& s) {
  if (s.step == kStepKeys) {
    // A point given here has no element to go to.
    if (s.pointBlock.kind == kPointKeyEnded) KeyAnswered(s, s.pointBlock.functionKey);
  } else if (s.step >= kStepAsk && s.step < kStepAsk + kCurveElementCount) {
    ElementAnswered(s, KeyOfElement(s.step - kStepAsk));
    s.step = kStepKeys;
  } else if (s.step != kStepLeave) {
    s.step = kStepKeys;
  }
  // Contradictory or degenerate input cannot be undone one element at a time, so the message is
  // shown and the whole curve starts again from nothing.
  if (s.curve.error) {
    ShowInfoMessage(kNoSolutionMessage);
    ResetCurveElements(s.curve);
    s.step = kStepKeys;
  }
  return Ask(s);
}

std::int16_t Enter(TCurveElementsState& s) {
  ResetCurveElements(s.curve);
  s.step = kStepKeys;
  return Ask(s);
}

void Cancel(TCurveElementsState& s) { s.step = kStepLeave; }

// ---- Mode 380 ----------------------------------------------------------------------------------

struct TCurvePointState {
  std::int32_t step;
  std::uint8_t saved;  // the point-input byte as it was
  TPointRequest block;
};
static_assert(std::is_trivially_destructible_v<TCurvePointState>);

// Puts the saved byte back on the way out, whether the point was given or the mode cancelled. The
// step works as a guard, so a second call does nothing and cannot write an old byte over a newer
// setting.
void EndPointInput(TCurvePointState& s) {
  if (s.step == kStepLeave) return;
  DrawingSettings().SetByte(kCurvePointInputAt, s.saved);
  s.step = kStepLeave;
}

std::int16_t EnterPoint(TCurvePointState& s, TCurvePointRequest& b) {
  // Has to be read before the byte is set to 1; in the other order the 1 itself would be saved and
  // the setting would stay on after the mode.
  s.saved = DrawingSettings().Byte(kCurvePointInputAt);
  DrawingSettings().SetByte(kCurvePointInputAt, 1);
  s.step = 1;
  ClearMenuShowExitKey();
  SetMenuNumber(b.menu);
  ShowPromptMessage(b.prompt);
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.block, result);
  return result;
}

std::int16_t PointStep(TCurvePointState& s, TCurvePointRequest& b) {
  // Only a point really given is passed on. If the input ended by a key, the target and its known
  // flag stay as they were, and the element remains unknown. Either address may be null and is
  // then left out.
  if (s.step != kStepLeave && s.block.kind == kPointGiven) {
    if (b.target != nullptr) *b.target = MakeVec(s.block.point[0], s.block.point[1], s.block.point[2]);
    if (b.known != nullptr) *b.known = 1;
  }
  EndPointInput(s);
  return kModeLeave;
}

void CancelPoint(TCurvePointState& s, TCurvePointRequest&) { EndPointInput(s); }

// ---- Mode 381 ----------------------------------------------------------------------------------

struct TCurveMarkState {
  // Not kStepLeave while the marker is on the screen, which tells MarkStep whether there is one to
  // take away.
  std::int32_t step;
  std::int16_t key;
};
static_assert(std::is_trivially_destructible_v<TCurveMarkState>);

std::int16_t EnterMark(TCurveMarkState& s, TCurvePointMarkRequest& b) {
  s.step = 1;
  ShowInfoMessage(Msg(281));
  DrawReferenceMarker(b.point.x, b.point.y);
  std::int16_t result = kModeLeave;
  RequestGetKey(s.key, result);
  return result;
}

// The marker is drawn in exclusive-or: drawing it again takes it away.
std::int16_t MarkStep(TCurveMarkState& s, TCurvePointMarkRequest& b) {
  // The step is tested first because one more drawing after the marker is gone would bring it
  // back.
  if (s.step != kStepLeave) DrawReferenceMarker(b.point.x, b.point.y);
  s.step = kStepLeave;
  return kModeLeave;
}

// Cancelling has to remove the marker just as an ordinary key does, so the same step is used and
// its result is not needed.
void CancelMark(TCurveMarkState& s, TCurvePointMarkRequest& b) { MarkStep(s, b); }

}  // namespace curve_elements
}  // namespace

// Fills the caller's block for the point mode. The block and both addresses must stay valid until
// that mode has ended, because PointStep writes through them; AskElement meets this by keeping
// them all in its own frame.
void RequestCurvePoint(TVec3* target, std::uint8_t* known, std::int16_t prompt, std::int16_t menu,
                       TCurvePointRequest& block, std::int16_t& result) {
  TCurvePointRequest& b = AimModeRequest(block, kCurvePointMode, result);
  b.target = target;
  b.known = known;
  b.prompt = prompt;
  b.menu = menu;
}

// Stores the point in the block, and the mark mode reads it from there both to draw the marker and
// to remove it. The point must not change in between, or the second drawing would miss the first.
void RequestCurvePointMark(const TVec3& point, TCurvePointMarkRequest& block, std::int16_t& result) {
  AimModeRequest(block, kCurvePointMarkMode, result).point = point;
}

// Binds each mode number to its frame type, its request type and its three handlers. The main mode
// is started without a request block, hence the void.
void RegisterCurveElementModes() {
  using namespace curve_elements;
  RegisterMode(kCurveElementsMode, DefineMode<TCurveElementsState, void>(Enter, Step, Cancel));
  RegisterMode(kCurvePointMode, DefineMode<TCurvePointState, TCurvePointRequest>(EnterPoint, PointStep, CancelPoint));
  RegisterMode(kCurvePointMarkMode,
               DefineMode<TCurveMarkState, TCurvePointMarkRequest>(EnterMark, MarkStep, CancelMark));
}

}  // namespace kv
