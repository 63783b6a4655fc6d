/*
 * Lets the user mark which properties of dimensions to change and applies the marked ones to each
 * selection, or moves and resets single dimension texts. It runs as a state machine: Ask issues
 * the request of the current state, and Step handles the answer, picks the next state and asks
 * again. The menus keep their values in the drawing's own dimension settings, while the marks in
 * TDimensionChanges tell ApplyDimensionChanges which of them to copy into a record. Enter
 * therefore saves those settings first and Leave puts them back, so changes have to be applied
 * before leaving.
 */
#include "annotation/dimensions/change_dimensions.h"

#include <cmath>
#include <vector>

#include "annotation/dimensions/dimension_texts.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/styles/apply_text_settings.h"
#include "annotation/styles/text_style_openers.h"
#include "annotation/text/text_settings.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/ports/display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace change_dimensions {

namespace at = settings_at;

constexpr std::int16_t kDimensionsLabel = Msg(3253);
constexpr std::int16_t kTextMoveLabel = Msg(3897);
constexpr int kSelectionMenu = 443;
constexpr int kValuesMenu = 296;

TDrawingSettings& Settings() { return DrawingSettings(); }

// ---- The settings the menus set -----------------------------------------------------------------

constexpr int kSavedBytes[] = {at::kDimTextInsideHorizontal, at::kDimTextOutsideHorizontal, at::kDimTextAbove,
                               at::kDimSuppressExt1, at::kDimSuppressExt2};
// A setting that a menu or the placing of a text writes must stand in one of these three lists,
// under the type it is stored with. One left out would keep the value chosen here after the mode
// has ended.
constexpr int kSavedReals[] = {at::kDimTextOffset,   at::kDimExtOffset,  at::kDimExtBeyond, at::kDimBaselineIncrement,
                               at::kDimOvershoot,    at::kDimTolPlus,    at::kDimTolMinus,  at::kDimArrowSize,
                               at::kDimArrowRatio,   at::kDimTextSize,   at::kDimTextSlant};
constexpr int kSavedShorts[] = {at::kDimTextColour, at::kDimTickKind, at::kDimTickWeight, at::kDimTickColour};

// The array sizes follow the lists above, so a setting added there is saved and restored without a
// change here.
struct TSavedSettings {
  std::uint8_t bytes[std::size(kSavedBytes)];
  float reals[std::size(kSavedReals)];
  std::int16_t shorts[std::size(kSavedShorts)];
  TTextSettings textSettings;  // of the changed dimension texts, which the style dialog writes
  std::uint8_t textSettingsWritten;
};

void Save(TSavedSettings& saved) {
  const TDrawingSettings& d = Settings();
  for (std::size_t i = 0; i < std::size(kSavedBytes); ++i) saved.bytes[i] = d.Byte(kSavedBytes[i]);
  for (std::size_t i = 0; i < std::size(kSavedReals); ++i) saved.reals[i] = d.Real(kSavedReals[i]);
  for (std::size_t i = 0; i < std::size(kSavedShorts); ++i) saved.shorts[i] = d.Short(kSavedShorts[i]);
  ReadTextSettings(2, saved.textSettings);
  // The text settings are read on every entry but written back only once the style dialog has been
  // accepted; EditTextStyle sets this flag then.
  saved.textSettingsWritten = 0;
}

void Restore(TSavedSettings& saved) {
  TDrawingSettings& d = Settings();
  for (std::size_t i = 0; i < std::size(kSavedBytes); ++i) d.SetByte(kSavedBytes[i], saved.bytes[i]);
  for (std::size_t i = 0; i < std::size(kSavedReals); ++i) d.SetReal(kSavedReals[i], saved.reals[i]);
  for (std::size_t i = 0; i < std::size(kSavedShorts); ++i) d.SetShort(kSavedShorts[i], saved.shorts[i]);
  if (saved.textSettingsWritten) WriteTextSettings(2, saved.textSettings);
  // Cleared so that a second Restore does not write the text settings again.
  saved.textSettingsWritten = 0;
}

// ---- States ---------------------------------------------------------------------------------------

enum TChangeStep : std::int32_t {
  kStepLeave = 0,
  kStepSelect = 1,
  kStepTextMenu = 2,
  kStepLineMenu = 8,
  kStepTerminatorMenu = 13,
  kStepPickText = 20,
  kStepPlaceText = 21,
  kStepAngleStep = 22,
  kStepValue = 30,  // a value of the menu in returnState
};

// Tells TakeValue which member holds the answer and which setter stores it: real through SetReal,
// word through SetShort. It has to match the type of the setting at valueAt.
enum TValueKind : std::int32_t { kValueReal, kValueWord };

// Everything that must outlast a request. The mode returns to its caller while the user answers,
// so the request blocks and the variables they point to live here and not on the stack.
struct TChangeState {
  std::int32_t state;
  // The menu that asked for a value; TakeValue goes back to it.
  std::int32_t returnState;
  TEntityRecord dimension;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  // The marks, group switches and text style values gathered so far. They stay after a selection
  // has been changed, so the next selection gets the same changes.
  TDimensionChanges changes;
  float savedTextSize, savedSlant;  // while a text is placed
  float textAngle, angleStep;
  // Two switches of the text moving part: reset makes a pick undo a manual placement, angleStepOn
  // turns the placed text by angleStep.
  std::uint8_t reset, angleStepOn;
  TSavedSettings saved;
  // The value asked: into which setting, of which kind.
  std::int32_t valueAt, valueKind;
  // Preloaded with the present setting before the request, so an answer that leaves it alone
  // writes the same value back.
  float real;
  std::int16_t word;
  TPointRequest input;
  TKeyOrPointRequest menu;
  TSelectionMessageRequest selection;
  TLengthRequest lengthBlock;
  TRealRequest realBlock;
  TIntegerRequest integerBlock;
  TColourRequest colourBlock;
  TAngleRequest angleBlock;
  TRubberBandPointRequest textBlock;
};

// Returned by the key handlers when they have issued no request of their own. Step then calls Ask
// for the current state; any other value is a request already under way and is passed on.
constexpr std::int16_t kNoRequest = -32768;

// Both ends of the range count, so callers depend on the marks of one group having consecutive
// numbers.
bool Marked(const std::uint8_t* marks, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (marks[i]) return true;
  return false;
}

// Gives back the new state, so callers ask for a value only when a mark goes on; taking a mark off
// needs no answer.
bool FlipMark(std::uint8_t& mark) {
  mark = mark ? 0 : 1;
  return mark != 0;
}

// ---- Value requests -------------------------------------------------------------------------------

std::int16_t AskLength(TChangeState& s, std::int16_t prompt, int offset, std::uint8_t absolute) {
  // The asking menu has to be remembered before the state is overwritten, or TakeValue would have
  // no menu to return to. The other three Ask functions for values keep the same order.
  s.returnState = s.state;
  s.state = kStepValue;
  s.valueAt = offset;
  s.valueKind = kValueReal;
  s.real = Settings().Real(offset);
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.real, prompt, absolute, s.lengthBlock, result);
  return result;
}

// Same course as AskLength, for a plain number instead of a length in the drawing.
std::int16_t AskReal(TChangeState& s, std::int16_t prompt, int offset) {
  s.returnState = s.state;
  s.state = kStepValue;
  s.valueAt = offset;
  s.valueKind = kValueReal;
  s.real = Settings().Real(offset);
  std::int16_t result = kModeLeave;
  RequestGetReal(&s.real, 5, prompt, 1, s.realBlock, result);
  return result;
}

std::int16_t AskInteger(TChangeState& s, std::int16_t prompt, int offset) {
  s.returnState = s.state;
  s.state = kStepValue;
  s.valueAt = offset;
  s.valueKind = kValueWord;
  // The setting is a 16-bit one, so the answer goes through word and the kind is kValueWord.
  s.word = Settings().Short(offset);
  std::int16_t result = kModeLeave;
  RequestGetInteger(&s.word, 1, prompt, 1, s.integerBlock, result);
  return result;
}

// A colour of no number of its own is offered as the current one.
std::int16_t AskColour(TChangeState& s, int offset) {
  TDrawingSettings& d = Settings();
  // Only 1 to 15 are offered as they stand. A setting of 0 or 16, for example, is replaced by the
  // current entity colour before the request; the replacement goes into the setting itself, which
  // Restore later puts back.
  if (d.Short(offset) < 1 || d.Short(offset) > 15) d.SetShort(offset, CurrentEntityStyle().color);
  s.returnState = s.state;
  s.state = kStepValue;
  s.valueAt = offset;
  s.valueKind = kValueWord;
  s.word = d.Short(offset);
  std::int16_t result = kModeLeave;
  RequestGetColour(&s.word, 0, s.colourBlock, result);
  return result;
}

// Stores the answer and returns to the menu, which Step then shows again with the new mark lit.
void TakeValue(TChangeState& s) {
  if (s.valueKind == kValueReal)
    Settings().SetReal(s.valueAt, s.real);
  else
    Settings().SetShort(s.valueAt, s.word);
  s.state = s.returnState;
}

// ---- The menus ------------------------------------------------------------------------------------

std::int16_t AskMenu(TChangeState& s) {
  // Common end of the three menus. They clear the key menu and set their own labels before coming
  // here, since the request must be the last thing issued.
  ShowExitKey();
  SetMenuNumber(kValuesMenu);
  ShowPromptMessage(Msg(700));
  std::int16_t result = kModeLeave;
  s.menu = TKeyOrPointRequest{};
  RequestKeyOrPoint(1, s.menu, result);
  return result;
}

// A key lights only when its property is marked and the setting has its value. With the mark off,
// both keys of a pair stay dark, which shows that the property will not be changed.
void LitRadio(int key, std::int16_t label, bool mark, bool lit) { SetToggleKeyLabel(key, label, mark && lit, true); }

std::int16_t AskTextMenu(TChangeState& s) {
  const TDrawingSettings& d = Settings();
  const std::uint8_t* m = s.changes.textMarks;
  // Clearing comes first because the labels differ from one showing to the next, and keys not set
  // again must vanish.
  ClearKeyMenu();
  LitRadio(6, Msg(3546), m[kMarkInsideHorizontal], d.Flag(at::kDimTextInsideHorizontal));
  LitRadio(7, Msg(3614), m[kMarkInsideHorizontal], !d.Flag(at::kDimTextInsideHorizontal));
  LitRadio(9, Msg(3547), m[kMarkOutsideHorizontal], d.Flag(at::kDimTextOutsideHorizontal));
  LitRadio(10, Msg(3615), m[kMarkOutsideHorizontal], !d.Flag(at::kDimTextOutsideHorizontal));
  LitRadio(12, Msg(3548), m[kMarkAbove], d.Flag(at::kDimTextAbove));
  LitRadio(13, Msg(3613), m[kMarkAbove], !d.Flag(at::kDimTextAbove));
  SetToggleKeyLabel(14, Msg(3555), m[kMarkTextOffset] != 0, true);
  SetToggleKeyLabel(15, Msg(6820), m[kMarkTextStyle] != 0, true);
  SetToggleKeyLabel(16, Msg(3344), m[kMarkTextColour] != 0, true);
  return AskMenu(s);
}

std::int16_t AskLineMenu(TChangeState& s) {
  const TDrawingSettings& d = Settings();
  const std::uint8_t* m = s.changes.lineMarks;
  ClearKeyMenu();
  LitRadio(1, Msg(3611), m[kMarkSuppress1], d.Flag(at::kDimSuppressExt1));
  LitRadio(2, Msg(3486), m[kMarkSuppress1], !d.Flag(at::kDimSuppressExt1));
  LitRadio(4, Msg(3612), m[kMarkSuppress2], d.Flag(at::kDimSuppressExt2));
  LitRadio(5, Msg(3492), m[kMarkSuppress2], !d.Flag(at::kDimSuppressExt2));
  SetToggleKeyLabel(7, Msg(3555), m[kMarkExtOffset] != 0, true);
  SetToggleKeyLabel(8, Msg(3556), m[kMarkExtBeyond] != 0, true);
  SetToggleKeyLabel(9, Msg(3557), m[kMarkIncrement] != 0, true);
  SetToggleKeyLabel(10, Msg(3678), m[kMarkOvershoot] != 0, true);
  SetToggleKeyLabel(14, Msg(3550), m[kMarkLimits] != 0, true);
  SetToggleKeyLabel(15, Msg(3549), m[kMarkTolerance] != 0, true);
  // Keys 16 and 17 exist only while limits or tolerance is marked, and their labels depend on
  // which. LineKey ignores them under the same condition.
  if (m[kMarkLimits]) {
    SetKeyLabel(16, Msg(3920), true);
    SetKeyLabel(17, Msg(3921), true);
  } else if (m[kMarkTolerance]) {
    SetKeyLabel(16, Msg(3558), true);
    SetKeyLabel(17, Msg(3559), true);
  }
  return AskMenu(s);
}

std::int16_t AskTerminatorMenu(TChangeState& s) {
  const std::int16_t tick = Settings().Short(at::kDimTickKind);
  const std::uint8_t* m = s.changes.lineMarks;
  ClearKeyMenu();
  LitRadio(1, Msg(3578), m[kMarkTickKind], tick == 0);
  LitRadio(2, Msg(3577), m[kMarkTickKind], tick == 1);
  LitRadio(3, Msg(3619), m[kMarkTickKind], tick == 2);
  SetToggleKeyLabel(5, Msg(4301), m[kMarkArrowSize] != 0, true);
  // Key 6 means something different for tick kinds 0 and 1 and gets no label for kind 2.
  // TerminatorKey makes the same distinction when the key is pressed.
  if (tick == 0) SetToggleKeyLabel(6, Msg(4302), m[kMarkArrowShape] != 0, true);
  else if (tick == 1) SetToggleKeyLabel(6, Msg(3337), m[kMarkArrowShape] != 0, true);
  SetToggleKeyLabel(8, Msg(3344), m[kMarkTickColour] != 0, true);
  return AskMenu(s);
}

// The text style dialog for changed dimension texts: its change boxes mark (never unmark) the text
// properties, its values become the ones given.
void EditTextStyle(TChangeState& s) {
  TChangeData data;
  if (!EditChangedDimensionTextDialog(data)) return;
  // Set as soon as the dialog is accepted, so that Restore puts the former text settings back.
  s.saved.textSettingsWritten = 1;
  std::uint8_t* m = s.changes.textMarks;
  if (data.ChangeHeight) m[kMarkHeight] = 1;
  if (data.ChangeWeight) m[kMarkBold] = 1;
  if (data.ChangeSlant) m[kMarkItalic] = 1;
  if (data.ChangeAspect) m[kMarkAspect] = 1;
  if (data.ChangeFontname) m[kMarkFont] = 1;
  // All four values are taken, also those whose change box is off. ApplyTextStyle looks at the
  // marks before using them, so the unmarked ones have no effect.
  s.changes.height = data.Height;
  s.changes.weight = data.Weight;
  s.changes.slant = data.Slant;
  s.changes.aspect = data.Aspect;
}

// Handles one key of the text menu. Keys 6 to 13 work in pairs that share one mark and one
// setting; keys 14 and 16 ask for a value when their mark goes on; key 20 returns to the
// selection. Keys without a case change nothing, and the menu is shown again.
std::int16_t TextKey(TChangeState& s, int n) {
  std::uint8_t* m = s.changes.textMarks;
  switch (n) {
    case 6: MarkRadio(1, m[kMarkInsideHorizontal], at::kDimTextInsideHorizontal, Msg(705)); break;
    case 7: MarkRadio(0, m[kMarkInsideHorizontal], at::kDimTextInsideHorizontal, Msg(706)); break;
    case 9: MarkRadio(1, m[kMarkOutsideHorizontal], at::kDimTextOutsideHorizontal, Msg(707)); break;
    case 10: MarkRadio(0, m[kMarkOutsideHorizontal], at::kDimTextOutsideHorizontal, Msg(708)); break;
    case 12: MarkRadio(1, m[kMarkAbove], at::kDimTextAbove, Msg(709)); break;
    case 13: MarkRadio(0, m[kMarkAbove], at::kDimTextAbove, Msg(710)); break;
    case 14:
      if (FlipMark(m[kMarkTextOffset])) return AskLength(s, Msg(1319), at::kDimTextOffset, 1);
      break;
    case 15:
      if (FlipMark(m[kMarkTextStyle])) EditTextStyle(s);
      break;
    case 16:
      if (FlipMark(m[kMarkTextColour])) return AskColour(s, at::kDimTextColour);
      break;
    case 20:
      // On the way out the group stays on only if something in it is marked, so opening a menu and
      // leaving it without a choice switches the group off again.
      s.changes.groups[0] = Marked(m, 0, 10) ? 1 : 0;
      s.state = kStepSelect;
      break;
    default: break;
  }
  return kNoRequest;
}

// Line menu keys, working like those of the text menu. Limits and tolerance exclude each other but
// share the plus and minus settings.
std::int16_t LineKey(TChangeState& s, int n) {
  std::uint8_t* m = s.changes.lineMarks;
  switch (n) {
    case 1: MarkRadio(1, m[kMarkSuppress1], at::kDimSuppressExt1, Msg(701)); break;
    case 2: MarkRadio(0, m[kMarkSuppress1], at::kDimSuppressExt1, Msg(702)); break;
    case 4: MarkRadio(1, m[kMarkSuppress2], at::kDimSuppressExt2, Msg(703)); break;
    case 5: MarkRadio(0, m[kMarkSuppress2], at::kDimSuppressExt2, Msg(704)); break;
    case 7:
      if (FlipMark(m[kMarkExtOffset])) return AskLength(s, Msg(719), at::kDimExtOffset, 1);
      break;
    case 8:
      if (FlipMark(m[kMarkExtBeyond])) return AskLength(s, Msg(720), at::kDimExtBeyond, 1);
      break;
    case 9:
      if (FlipMark(m[kMarkIncrement])) return AskLength(s, Msg(721), at::kDimBaselineIncrement, 1);
      break;
    case 10:
      if (FlipMark(m[kMarkOvershoot])) return AskLength(s, Msg(999), at::kDimOvershoot, 0);
      break;
    case 14: {
      // The mark is a byte, so a bool is toggled in its place and then copied back.
      bool on = m[kMarkLimits] != 0;
      ToggleWithMessage(on, Msg(1787), Msg(1788));
      m[kMarkLimits] = on ? 1 : 0;
      // Cleared whichever way limits was toggled, so both marks are never on together; key 15 does
      // the same in the other direction.
      m[kMarkTolerance] = 0;
      break;
    }
    case 15: {
      bool on = m[kMarkTolerance] != 0;
      ToggleWithMessage(on, Msg(1784), Msg(1785));
      m[kMarkTolerance] = on ? 1 : 0;
      m[kMarkLimits] = 0;
      break;
    }
    case 16:
      if (m[kMarkLimits] || m[kMarkTolerance])
        return AskLength(s, m[kMarkTolerance] ? Msg(1782) : Msg(1789), at::kDimTolPlus, 1);
      break;
    case 17:
      if (m[kMarkLimits] || m[kMarkTolerance])
        return AskLength(s, m[kMarkTolerance] ? Msg(1783) : Msg(1790), at::kDimTolMinus, 1);
      break;
    case 20:
      // Lines and terminators share the lineMarks array, so only the part belonging to this menu
      // is looked at; TerminatorKey tests the rest.
      s.changes.groups[1] = Marked(m, kMarkSuppress1, kMarkTolerance) ? 1 : 0;
      s.state = kStepSelect;
      break;
    default: break;
  }
  return kNoRequest;
}

std::int16_t TerminatorKey(TChangeState& s, int n) {
  std::uint8_t* m = s.changes.lineMarks;
  // Read once before the switch, so keys 5 and 6 go by the tick kind that the menu was drawn with.
  const std::int16_t tick = Settings().Short(at::kDimTickKind);
  switch (n) {
    case 1: MarkRadio16(0, m[kMarkTickKind], at::kDimTickKind, Msg(785)); break;
    case 2: MarkRadio16(1, m[kMarkTickKind], at::kDimTickKind, Msg(784)); break;
    case 3: MarkRadio16(2, m[kMarkTickKind], at::kDimTickKind, Msg(860)); break;
    case 5:
      if (FlipMark(m[kMarkArrowSize]))
        return AskReal(s, tick == 0 ? Msg(715) : tick == 1 ? Msg(716) : Msg(859), at::kDimArrowSize);
      break;
    case 6:
      // The kind is tested before FlipMark, so the shared mark is flipped at most once per key
      // press. Kind 0 asks for the arrow ratio, kind 1 for the tick weight, and kind 2 leaves the
      // mark alone.
      if (tick == 0 && FlipMark(m[kMarkArrowShape])) return AskReal(s, Msg(656), at::kDimArrowRatio);
      if (tick == 1 && FlipMark(m[kMarkArrowShape])) return AskInteger(s, Msg(1243), at::kDimTickWeight);
      break;
    case 8:
      if (FlipMark(m[kMarkTickColour])) return AskColour(s, at::kDimTickColour);
      break;
    case 20:
      s.changes.groups[2] = Marked(m, kMarkTickKind, kMarkTickColour) ? 1 : 0;
      s.state = kStepSelect;
      break;
    default: break;
  }
  return kNoRequest;
}

// ---- Moving a text --------------------------------------------------------------------------------

float DirectionOf(const TVec3& from, const TVec3& to) {
  // Angle in radians from -pi to pi, counted from the x axis.
  return static_cast<float>(std::atan2(double{to.y} - from.y, double{to.x} - from.x));
}

bool UnequalTolerances(const TEntityRecord& r) {
  // Plus 0.2 and minus 0.1 count as unequal; 0.1 and 0.1 do not, nor do two different values of
  // which neither is above zero.
  return r.dmtol && r.dmtolp != r.dmtolm && (r.dmtolp > 0 || r.dmtolm > 0);
}

// Limits and unequal tolerances double the size and aspect used to measure and outline the text.
float TextScale(const TEntityRecord& r) { return r.dmlim || UnequalTolerances(r) ? 2.0f : 1.0f; }

// Undoes what AskPlaceText wrote into the settings. It has to run before AskPlaceText is called
// again, which would otherwise save the look of the dragged text as the one to restore.
void RestoreTextLook(const TChangeState& s) {
  Settings().SetReal(at::kDimTextSize, s.savedTextSize);
  Settings().SetReal(at::kDimTextSlant, s.savedSlant);
}

std::int16_t AskPickText(TChangeState& s) {
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(6358), s.reset != 0, true);
  ShowExitKey();
  ShowPromptMessage(Msg(1607));
  std::int16_t result = kModeLeave;
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

// The text's outline at the cursor, as wide as the dimension's value text.
std::int16_t AskPlaceText(TChangeState& s) {
  const TEntityRecord& r = s.dimension;
  const TDrawingSettings& d = Settings();
  // Direction from the second measured point back to the first. The length below needs only the
  // size of a cosine, so the sense of this direction does not matter.
  const float back = DirectionOf(r.dmpt2, r.dmpt1);
  // The direction along which the dimension measures; types other than 1, 2 and 3 keep 0, the x
  // axis.
  float v = 0;
  switch (r.dmtype) {
    case 1: v = HalfPi; break;
    case 2: v = back; break;
    case 3: v = r.dmang; break;
    default: break;
  }
  // The distance between the points projected onto the measuring direction. With frstpt and dmpt1
  // at (0,0) and dmpt2 at (3,4) the distance is 5; direction 0 gives 0.6 * 5 = 3, HalfPi gives 4,
  // and type 2 gives the full 5.
  const double length = std::fabs(std::cos(double{v} - back)) *
                        std::hypot(double{r.frstpt.x} - r.dmpt2.x, double{r.frstpt.y} - r.dmpt2.y);
  const float k = TextScale(r);
  TShortString text;
  FormatCurrentLengthForText(text, static_cast<float>(length));
  TShortString font = r.dmfont;
  const std::int16_t number = FindVectorFont(font);
  float w = TextWidthOf(text, number, r.dmtxtsz * k, r.dmaspt * k);
  // A tolerance text stands beside the value, so the outline is widened for it when at least one
  // of its values is above zero.
  if (r.dmtol && (r.dmtolp > 0 || r.dmtolm > 0)) {
    const float blank = TextWidthOf(TShortString(" "), number, r.dmtxtsz * k, r.dmaspt * k);
    WidenForLengthToleranceText(w, font, nullptr, blank, r.dmtolm, r.dmtolp, r.dmaspt * k, r.dmtxtsz * k);
  }
  s.textAngle = NormaliseDimensionTextAngle(v);
  // The step is added to the angle of the measuring direction, not to the one stored in the
  // dimension, so asking again does not add it twice. Without the step the text keeps its present
  // angle.
  s.textAngle = s.angleStepOn ? s.textAngle + s.angleStep : r.dmtang;
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(4281), s.angleStepOn != 0, true);
  ShowExitKey();
  // The outline is requested with the size and slant of this text in the settings; the former
  // values are kept for RestoreTextLook.
  s.savedTextSize = d.Real(at::kDimTextSize);
  s.savedSlant = d.Real(at::kDimTextSlant);
  Settings().SetReal(at::kDimTextSize, r.dmtxtsz * k);
  Settings().SetReal(at::kDimTextSlant, r.dmslnt);
  ShowPromptMessage(Msg(757));
  std::int16_t result = kModeLeave;
  s.textBlock = TRubberBandPointRequest{};
  RequestRubberBandPoint(w, s.textAngle, s.textBlock, result);
  return result;
}

// Handles a pick or a key. A pick that finds no dimension leaves the state as it is, so the same
// question is asked again.
void PickTextStep(TChangeState& s) {
  const TPointRequest& b = s.input;
  if (b.kind == kPointKeyEnded) {
    if (b.functionKey == 1) s.reset = s.reset ? 0 : 1;
    else if (b.functionKey == 20) s.state = kStepSelect;
    return;
  }
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.scope = kFilterScopeVisibleLayers;
  FilterAllowType(filter, static_cast<int>(TEntityType::disTxt));
  TEntityRecord& r = s.dimension;
  if (!PickNearestEntity(r, MakeVec(b.point[0], b.point[1], b.point[2]), filter, false) ||
      r.type != TEntityType::disTxt)
    return;
  if (s.reset) {
    BeginUndoStep();
    // Journalled before the field changes, so that undo gets the record as it was.
    JournalEntityChanged(r);
    EditDisplayPort().DrawEntity(r, kDrawErase);
    r.dmman = false;
    UpdateEntity(r);
    EditDisplayPort().DrawEntity(r, kDrawDraw);
    EndUndoStep(kTextMoveLabel);
    // The state stays at picking, so several texts can be reset one after the other, each as its
    // own undo step.
    return;
  }
  // The picked dimension gives way to a plain frame while its text is moved. Nothing is journalled
  // yet, so backing out with key 20 leaves no undo step.
  EditDisplayPort().DrawEntity(r, kDrawErase);
  MarkDimensionFrame(r, true);
  s.state = kStepPlaceText;
}

void PlaceTextStep(TChangeState& s) {
  // Comes before every other decision, because each way out of this function either asks again,
  // which saves the look anew, or leaves the placing.
  RestoreTextLook(s);
  const TRubberBandPointRequest& b = s.textBlock;
  TEntityRecord& r = s.dimension;
  if (b.resultKind == 2) {
    const int n = IsFunctionKey(b.key) ? FunctionKeyIndex(b.key) : 0;
    if (n == 1) {
      // Switching the step on asks for its angle first; switching it off goes straight back to
      // placing, now with the text's own angle.
      s.angleStepOn = s.angleStepOn ? 0 : 1;
      if (s.angleStepOn) s.state = kStepAngleStep;
    } else if (n == 20) {
      // Backing out takes the frame away and draws the dimension as it was, since the record has
      // not been changed.
      MarkDimensionFrame(r, false);
      EditDisplayPort().DrawEntity(r, kDrawDraw);
      s.state = kStepPickText;
    }
    return;
  }
  // An answer that is neither a key nor a point changes nothing, and the place is asked for again.
  if (b.resultKind != 0) return;
  BeginUndoStep();
  JournalEntityChanged(r);
  // The frame goes while the record still has the geometry it was drawn from; after the changes
  // below, other lines might be taken away than were drawn.
  MarkDimensionFrame(r, false);
  r.dmtxtpt = MakeVec(b.point[0], b.point[1], b.point[2]);
  if (UnequalTolerances(r)) {
    // With unequal tolerances the stored point lies half a text height from the given one, at
    // right angles to dmtang. For dmtxtsz 3 and dmtang 0 it moves up by 1.5.
    const double up = double{r.dmtang} + HalfPi;
    r.dmtxtpt.x = static_cast<float>(r.dmtxtpt.x + r.dmtxtsz * 0.5 * std::cos(up));
    r.dmtxtpt.y = static_cast<float>(r.dmtxtpt.y + r.dmtxtsz * 0.5 * std::sin(up));
  }
  r.dmtad = true;
  // Marks the text as placed by hand; the reset in PickTextStep clears this again.
  r.dmman = true;
  r.dmldr = false;
  r.dmlpts = 0;
  // Only a switched-on step changes the stored angle.
  if (s.angleStepOn) r.dmtang = s.textAngle;
  UpdateEntity(r);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  EndUndoStep(kTextMoveLabel);
  s.state = kStepPickText;
}

// ---- The mode -------------------------------------------------------------------------------------

std::int16_t AskSelect(TChangeState& s) {
  const std::uint8_t* g = s.changes.groups;
  ClearKeyMenu();
  SetToggleKeyLabel(8, Msg(3616), g[0] != 0, true);
  SetToggleKeyLabel(9, Msg(3617), g[1] != 0, true);
  SetToggleKeyLabel(10, Msg(3618), g[2] != 0, true);
  SetKeyLabel(12, Msg(3897), true);
  ShowExitKey();
  SetMenuNumber(kSelectionMenu);
  // Set up anew for each selection, as ApplyToSelection afterwards walks the chosen entities
  // through this same filter.
  InitEntityFilterAllLayers(s.filter);
  std::int16_t result = kModeLeave;
  RequestSelection(Msg(1025), &s.filter, &s.polygon, s.selection, result);
  return result;
}

// The one way out, for the exit key as well as for Cancel. The look of a text being placed is
// undone first, and Restore then has the last word with the values from entry.
std::int16_t Leave(TChangeState& s) {
  if (s.state == kStepPlaceText) RestoreTextLook(s);
  Restore(s.saved);
  s.state = kStepLeave;
  return kModeLeave;
}

std::int16_t Ask(TChangeState& s) {
  switch (s.state) {
    case kStepSelect: return AskSelect(s);
    case kStepTextMenu: return AskTextMenu(s);
    case kStepLineMenu: return AskLineMenu(s);
    case kStepTerminatorMenu: return AskTerminatorMenu(s);
    case kStepPickText: return AskPickText(s);
    case kStepPlaceText: return AskPlaceText(s);
    case kStepAngleStep: {
      ShowInfoMessage(Msg(853));
      std::int16_t result = kModeLeave;
      RequestGetAngle(&s.angleStep, Msg(364), 1, s.angleBlock, result);
      return result;
    }
    // Reached with kStepLeave. A state that waits for a value must not come here, which is why the
    // key handlers' requests bypass Ask.
    default: return Leave(s);
  }
}

void ApplyToSelection(TChangeState& s) {
  // The selection request left its filter walking what was chosen.
  std::vector<TEntityAddress> dimensions;
  // The addresses are collected first, so the walk through the selection is over before the first
  // dimension is rewritten.
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(s.filter); ReadEntity(r, a); a = NextFilteredEntity(r, s.filter))
    if (r.type == TEntityType::disTxt) dimensions.push_back(r.addr);
  int count = 0;
  for (const TEntityAddress address : dimensions) {
    // A record that can no longer be read is skipped and not counted.
    if (!ReadEntity(r, address)) continue;
    // Each dimension gets an undo step of its own.
    BeginUndoStep();
    ApplyDimensionChanges(r, s.changes);
    EndUndoStep(kDimensionsLabel);
    ++count;
  }
  ShowSelectedCountMessage(count);
}

void SelectStep(TChangeState& s) {
  if (s.selection.resultKind == kSelectionMade) {
    // The state stays at selecting, so the user can go on with a further selection.
    ApplyToSelection(s);
    return;
  }
  const std::int16_t key = s.selection.resultKey;
  const int n = IsFunctionKey(key) ? FunctionKeyIndex(key) : 0;
  std::uint8_t* g = s.changes.groups;
  switch (n) {
    case 8:
    case 9:
    case 10: {
      // Keys 8, 9 and 10 are groups 0, 1 and 2: key 9 switches groups[1] and opens kMenus[1], the
      // line menu. The order of kMenus must follow that of the groups.
      std::uint8_t& group = g[n - 8];
      static constexpr std::int32_t kMenus[] = {kStepTextMenu, kStepLineMenu, kStepTerminatorMenu};
      if (group) {
        // Only the group goes off. Its marks stay and show again when the menu is next opened, but
        // ApplyDimensionChanges passes over them meanwhile.
        group = 0;
      } else {
        group = 1;
        s.state = kMenus[n - 8];
      }
      break;
    }
    case 12: s.state = kStepPickText; break;
    case 20: s.state = kStepLeave; break;
    default: break;
  }
}

std::int16_t Step(TChangeState& s) {
  std::int16_t request = kNoRequest;
  switch (s.state) {
    case kStepSelect: SelectStep(s); break;
    case kStepTextMenu:
    case kStepLineMenu:
    case kStepTerminatorMenu: {
      // A key that is not a function key becomes 0, which no menu handles, so the menu is simply
      // asked again.
      const int n = IsFunctionKey(s.menu.key) ? FunctionKeyIndex(s.menu.key) : 0;
      if (s.state == kStepTextMenu) request = TextKey(s, n);
      else if (s.state == kStepLineMenu) request = LineKey(s, n);
      else request = TerminatorKey(s, n);
      break;
    }
    case kStepValue: TakeValue(s); break;
    case kStepPickText: PickTextStep(s); break;
    case kStepPlaceText: PlaceTextStep(s); break;
    // The request has written the angle into angleStep, so only the return to placing is left.
    case kStepAngleStep: s.state = kStepPlaceText; break;
    default: s.state = kStepLeave; break;
  }
  // A value request is already under way here and the state is kStepValue, which Ask would treat
  // as the end of the mode.
  if (request != kNoRequest) return request;
  return Ask(s);
}

std::int16_t Enter(TChangeState& s) {
  // Has to come before the first menu, as the menus overwrite these settings.
  Save(s.saved);
  s.changes = TDimensionChanges{};
  // A quarter turn is the first offer when the angle step is switched on.
  s.angleStep = HalfPi;
  s.reset = 0;
  s.angleStepOn = 0;
  s.state = kStepSelect;
  return Ask(s);
}

void Cancel(TChangeState& s) {
  ClearKeyMenu();
  Leave(s);
}

// Text style of one dimension: the marked font, bold and italic from the text settings of changed
// dimension texts, height and aspect from the dialog's values.
void ApplyTextStyle(TEntityRecord& r, const TDimensionChanges& c) {
  // Does nothing unless one of the five style marks is set, so a dimension whose text style is not
  // to change keeps its attributes as they are.
  const std::uint8_t* m = c.textMarks;
  if (!(m[kMarkHeight] || m[kMarkBold] || m[kMarkItalic] || m[kMarkAspect] || m[kMarkFont])) return;
  TTextSettings settings;
  ReadTextSettings(2, settings);
  TLogFont font{};
  TShortString styleName, faceName;
  bool named = false;
  if (r.WinFont == 1) {
    // A style name that was read counts even if the attributes as a whole were not found.
    named = ReadTextStyleAttributes(r, styleName, faceName, font) || styleName.Length() > 0;
  } else {
    faceName = r.dmfont;
    named = ReadTextStyleNameAttribute(r, styleName);
  }
  // A dimension without a style name takes the one of the text settings, so that the attributes
  // below are written with a name.
  if (!named || styleName.Length() == 0) styleName = settings.StyleName;
  if (m[kMarkFont] || m[kMarkBold] || m[kMarkItalic])
    ApplyTextSettingsToEntity(r, settings, c.weight, c.slant, m[kMarkFont] != 0, m[kMarkBold] != 0,
                              m[kMarkItalic] != 0, font);
  if (m[kMarkFont]) faceName = settings.FontName;
  // Height and aspect come from the dialog values kept in the changes, independent of the font
  // settings applied above.
  if (m[kMarkHeight]) r.dmtxtsz = c.height;
  if (m[kMarkAspect]) r.dmaspt = c.aspect;
  // Written for any of the five marks, even height alone, with WinFont read after the settings
  // have been applied to the record.
  WriteTextStyleAttributes(r, r.WinFont == 1, styleName.View(), faceName.View(), font);
}

}  // namespace change_dimensions
}  // namespace

// Radio key that can also be taken back. With the mark on and the setting at 1, the key for 1
// removes the mark and leaves the setting, while the key for 0 keeps the mark, stores 0 and shows
// its message. With the mark off, either key sets it.
void MarkRadio(std::uint8_t value, std::uint8_t& mark, int settingAt, std::int16_t message) {
  TDrawingSettings& d = DrawingSettings();
  if (mark && d.Byte(settingAt) == value) {
    mark = 0;
    return;
  }
  mark = 1;
  d.SetByte(settingAt, value);
  ShowInfoMessage(message);
}

// The same rule as MarkRadio for settings stored as 16-bit numbers, such as the tick kind with its
// three values.
void MarkRadio16(std::int16_t value, std::uint8_t& mark, int settingAt, std::int16_t message) {
  TDrawingSettings& d = DrawingSettings();
  if (mark && d.Short(settingAt) == value) {
    mark = 0;
    return;
  }
  mark = 1;
  d.SetShort(settingAt, value);
  ShowInfoMessage(message);
}

// Copies the marked settings into one record, then stores and redraws it. A mark counts only while
// its group is on. The caller opens and closes the undo step around the call, and the settings
// must still hold the values chosen in the menus.
void ApplyDimensionChanges(TEntityRecord& r, const TDimensionChanges& c) {
  using namespace change_dimensions;
  namespace at = settings_at;
  const TDrawingSettings& d = DrawingSettings();
  // The order matters: journal and erase need the old record, so both come before the first field
  // changes, and drawing follows the update.
  JournalEntityChanged(r);
  EditDisplayPort().DrawEntity(r, kDrawErase);
  if (c.groups[0]) {
    const std::uint8_t* m = c.textMarks;
    if (m[kMarkInsideHorizontal]) r.dmtih = d.Flag(at::kDimTextInsideHorizontal);
    if (m[kMarkOutsideHorizontal]) r.dmtoh = d.Flag(at::kDimTextOutsideHorizontal);
    if (m[kMarkAbove]) r.dmtad = d.Flag(at::kDimTextAbove);
    if (m[kMarkTextOffset]) r.txtoff = d.Real(at::kDimTextOffset);
    ApplyTextStyle(r, c);
    if (m[kMarkTextColour]) r.txtclr = d.Short(at::kDimTextColour);
  }
  const std::uint8_t* m = c.lineMarks;
  if (c.groups[1]) {
    if (m[kMarkSuppress1]) r.dmse1 = d.Flag(at::kDimSuppressExt1);
    if (m[kMarkSuppress2]) r.dmse2 = d.Flag(at::kDimSuppressExt2);
    if (m[kMarkExtOffset]) r.dmexo1 = r.dmexo2 = d.Real(at::kDimExtOffset);
    if (m[kMarkExtBeyond]) r.dmexe = d.Real(at::kDimExtBeyond);
    if (m[kMarkIncrement]) {
      // The line stands dminc increments from what it measures; so does the gap its extension
      // line keeps past the lines of the dimensions before it.
      const float increment = d.Real(at::kDimBaselineIncrement);
      // A dimension without a count is treated as the first of its chain, one increment away.
      if (r.dminc <= 0) r.dminc = 1;
      // Uses the old dmdli, so it must run before that is replaced. With dminc 3, an old increment
      // of 5 and a new one of 8, the gap grows by 2 * 3 = 6; a first dimension, with dminc 1,
      // keeps its gap.
      r.dmexo2 += static_cast<float>((r.dminc - 1) * (double{increment} - r.dmdli));
      r.dmdli = increment;
      const double dx = double{r.dmpt2.x} - r.dmpt1.x, dy = double{r.dmpt2.y} - r.dmpt1.y;
      const double length2 = dx * dx + dy * dy;
      // Two measured points at the same place give no line to measure from, so dmpt3 then stays
      // where it is.
      if (length2 > 0) {
        // t places the foot of dmpt3 on the line through dmpt1 and dmpt2. For (0,0), (10,0) and
        // dmpt3 at (4,15), t is 0.4 and the foot is (4,0).
        const double t = ((double{r.dmpt3.x} - r.dmpt1.x) * dx + (double{r.dmpt3.y} - r.dmpt1.y) * dy) / length2;
        const double fx = r.dmpt1.x + t * dx, fy = r.dmpt1.y + t * dy;
        // Keeps dmpt3 on its side of the measured line. In the same example, dminc 3 and increment
        // 8 give a distance of 24, so it moves from (4,15) to (4,24).
        const double away = std::atan2(double{r.dmpt3.y} - fy, double{r.dmpt3.x} - fx);
        const double distance = double{r.dminc} * increment;
        r.dmpt3.x = static_cast<float>(fx + distance * std::cos(away));
        r.dmpt3.y = static_cast<float>(fy + distance * std::sin(away));
      }
    }
    if (m[kMarkOvershoot]) r.dmovr = d.Real(at::kDimOvershoot);
    // Both flags are written together, so marking one of them also turns the other off in the
    // dimension. With neither marked, flags and values stay.
    if (m[kMarkLimits] || m[kMarkTolerance]) {
      r.dmlim = m[kMarkLimits] != 0;
      r.dmtol = m[kMarkTolerance] != 0;
      r.dmtolp = d.Real(at::kDimTolPlus);
      r.dmtolm = d.Real(at::kDimTolMinus);
    }
  }
  if (c.groups[2]) {
    if (m[kMarkTickKind]) r.dmtic = d.Short(at::kDimTickKind);
    if (m[kMarkArrowSize]) r.dmarrsz = d.Real(at::kDimArrowSize);
    if (m[kMarkArrowShape]) {
      // The tick kind in the settings decides, not the one in the record, because the value was
      // asked for under that kind. Kind 2 has no value to copy.
      if (d.Short(at::kDimTickKind) == 0) r.arratio = d.Real(at::kDimArrowRatio);
      else if (d.Short(at::kDimTickKind) == 1) r.ticwgt = d.Short(at::kDimTickWeight);
    }
    if (m[kMarkTickColour]) r.ticclr = d.Short(at::kDimTickColour);
  }
  UpdateEntity(r);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
}

// Draws a foot line and two extension lines as an echo, or takes them away when draw is false.
// Both calls need a record with the same geometry, or the lines will not match.
void MarkDimensionFrame(const TEntityRecord& dimension, bool draw) {
  // The geometry is worked out on a copy, so the caller's record stays unchanged.
  TEntityRecord r = dimension;
  TLinearDimensionGeometry g;
  GetLinearDimensionGeometry(r, g);
  const std::int16_t mode = draw ? 1 : 0;
  TEchoDrawPort& port = EchoDrawPort();
  port.BeginDraw();
  const auto line = [&](const TVec3& a, const TVec3& b) { port.DrawWorldLine(r.color, mode, a.x, a.y, b.x, b.y); };
  line(g.foot1, g.foot2);
  line(g.extensionEnds[0], g.extensionEnds[1]);
  line(g.extensionEnds[2], g.extensionEnds[3]);
  port.EndDraw();
}

void RegisterChangeDimensionsMode() {
  using namespace change_dimensions;
  // The mode takes no request block, so Enter and Step get the state alone; Cancel is registered
  // as well, so that a broken-off mode also restores the settings.
  RegisterMode(kChangeDimensionsMode, DefineMode<TChangeState, void>(Enter, Step, Cancel));
}

}  // namespace kv
