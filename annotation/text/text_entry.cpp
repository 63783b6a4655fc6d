/*
 * Lets the user type texts onto a drawing, either through a line editor or key by key with an
 * echo, and stores each line as a text entity. The main mode is a state machine: Enter saves two
 * drawing settings and shows the style bar, Ask issues the request that belongs to State, and Step
 * takes the answer, picks the next State and calls Ask again. Both ways of typing meet in
 * StoreTyped, which wraps CreateTextEntity in an undo step. Height, angle, aspect and alignment
 * live in the drawing settings, so a change made in one step is seen by the later ones. Two
 * smaller modes choose a font file and get a text position for another command.
 */
#include "annotation/text/text_entry.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "annotation/fonts/vector_fonts.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/styles/text_style_bar.h"
#include "annotation/styles/text_style_openers.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/annotation.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/text_records.h"
#include "database/symbols/style_info.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/ports/display.h"
#include "foundation/core/context.h"
#include "foundation/files/config_file.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/construction.h"
#include "geometry/lines.h"
#include "shell/ports/links.h"
#include "engine/feedback/rubber_band.h"

namespace kv {
namespace {
namespace text_entry {

constexpr std::int16_t kTextsLabel = Msg(3272);  // the undo step of every typed text
constexpr std::int16_t kHeightInfo = Msg(219);
constexpr std::int16_t kAngleInfo = Msg(846);
constexpr std::int16_t kWidthInfo = Msg(220);
constexpr std::int16_t kSlantInfo = Msg(848);
constexpr std::int16_t kAspectInfo = Msg(847);
constexpr std::int16_t kPointPrompt = Msg(368);
constexpr std::int16_t kTypePrompt = Msg(221);
constexpr std::int16_t kAnglePrompt = Msg(217);
constexpr std::int16_t kNothingToDelete = Msg(222);
constexpr std::int16_t kTooLong = Msg(223);
constexpr std::int16_t kLongWarning = Msg(67);
constexpr std::int16_t kDirectOn = Msg(1743);
constexpr std::int16_t kDirectOff = Msg(1744);
constexpr std::int16_t kFitOnLine = Msg(1684);
// Indexed by State - kStepFit1, so the order has to follow the three fit steps.
constexpr std::int16_t kFitPrompts[] = {Msg(790), Msg(791), Msg(792)};
// Indexed by function key minus 15, the same number that is stored as the alignment.
constexpr std::int16_t kAlignInfos[] = {Msg(780), Msg(781), Msg(782)};

constexpr int kMainMenu = 25;
constexpr int kAngleMenu = 89;
constexpr int kFileMenu = 279;
constexpr int kFitMenu = 337;
constexpr int kFontMenu = 609;

constexpr std::int16_t kBackspace = 8;
constexpr std::int16_t kEnter = 13;

// The values of TTextEntryState::State: Ask decides by them what to request, Step how to read the
// answer. The three fit steps must stay consecutive, because the prompt is found by subtracting
// kStepFit1: step 13 gives index 2.
enum TTextStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepAngle = 3,
  kStepImport = 8,
  kStepLeaders = 9,
  kStepFit1 = 11,
  kStepFit2 = 12,
  kStepFit3 = 13,
  kStepLineEditor = 15,
  kStepExport = 16,
  kStepTypingGlobal = 17,
  kStepFileMenu = 18,
  kStepTyping = 20,
  kStepAlignment = 21,
  kStepFileGlobal = 22,
  kStepFontTable = 1111,
};

struct TTextEntryState {
  std::int32_t State;
  std::int32_t ReturnState;
  std::uint8_t SavedTextsShown;
  // True from a completed fit until key 19 puts the saved values back; it also decides whether
  // that key gets a label.
  bool CanRestore;
  // The height, angle and aspect from before the latest fit. A second fit without a restore in
  // between overwrites them with the values the first one left.
  float SavedHeight, SavedAngle, SavedAspect;
  TVec3 FitP1, FitP2, FitP3;
  // The next stored line is to be fitted. StoreTyped clears it, so one fit shapes one line.
  bool FitPending;
  bool FirstLine;
  std::int16_t SavedPointSetting;
  std::int16_t FontNumber;
  // The pen: where the next character is echoed and the cursor drawn. It moves with the typing,
  // while LineStart stays where the stored text will begin.
  TVec3 Position;
  TVec3 LineStart;
  TShortString LineBuffer;
  TShortString Text;
  // Entry i is where the pen stood before character i was echoed. Backspace and the erasing of the
  // echo go by these, so they must be written before the pen moves on.
  float CharPositions[kTypedTextMax + 1][2];
  // Set by the first line of a block and kept for the following lines, which are aligned to it.
  TTextAnchor Anchor;
  bool FontTableEnabled;
  // Whether the cursor is on the drawing now; it keeps ShowCursor from drawing it twice for one
  // state.
  bool CursorShown;
  float angle;
  std::int16_t key;
  std::int16_t globalWord;
  TPointRequest Input;
  TAngleRequest angleBlock;
  TStringRequest stringBlock;
};
// Members that need a destructor, such as std::string, cannot be added to the state.
static_assert(std::is_trivially_destructible_v<TTextEntryState>);

// Gives the settings a type of their own to be looked up by in the context, and the defaults as
// their first value.
struct TTextSettingsHolder {
  TTextSettings settings = DefaultTextSettings();
};

// The distance of two points, in double.
double Gap(const TVec3& a, const TVec3& b) {
  // One operand of each subtraction is widened first, so the differences are not rounded to float;
  // the fit compares them with 1e-6.
  return std::hypot(double{a.x} - b.x, double{a.y} - b.y, double{a.z} - b.z);
}

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

TDrawingSettings& Settings() { return DrawingSettings(); }
float TextHeight() { return Settings().Real(settings_at::kTextHeight); }
float TextAngle() { return Settings().Real(settings_at::kTextAngle); }
float TextAspect() { return Settings().Real(settings_at::kTextAspect); }

bool DirectTyping() { return Settings().Flag(settings_at::kDirectTyping); }

// Does nothing when there is no event layer or the layer has no gate.
void SetGateTyping(bool on) {
  TEventLayer* layer = EventLayer();
  if (layer != nullptr && layer->gate != nullptr) layer->gate->SetTypingFlag(on);
}

TShortString TextFontName() { return Settings().String(settings_at::kTextFont, kSettingsFontNameMax); }

std::int16_t TextFontNumber() {
  TShortString name = TextFontName();
  return FindVectorFont(name);
}

// An empty text counts as blank too. Just the space character is skipped, so a line holding any
// other character is stored.
bool IsBlank(const TShortString& text) {
  for (char c : text.View())
    if (c != ' ') return false;
  return true;
}

// A text record in the drawing's parameters of kind 0, not stored: for the echo and for measuring.
TEntityRecord LooseText(const TShortString& text, const TVec3& at) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::chars);
  const TTextStyleSettings style = TextStyleSettings(Settings(), kTextKindGeneral);
  r.start = at;
  r.txt = text;
  r.txtsiz = style.height;
  r.width = style.width;
  r.slant = style.slant;
  r.aspect = style.aspect;
  r.font = style.font;
  // The number is looked up from the font name in the style, so the record's name and number
  // belong together.
  r.fontNum = VectorFontPort().FindVectorFont(r.font);
  r.ang = TextAngle();
  r.base = Settings().DefaultBase();
  r.hite = Settings().DefaultHeight();
  // Used as a flag here: 1 marks a text in a Windows font, and JustifyText chooses its way of
  // measuring by it.
  r.WinFontNum = CurrentTextSettings().WinFont ? 1 : 0;
  return r;
}

// Measures with the current settings' Windows font when one is in use; a null font leaves the
// vector font number to decide.
float WidthOf(const TShortString& text, std::int16_t font, float height, float aspect) {
  const TTextSettings& current = CurrentTextSettings();
  return TextMeasurePort().MeasureTextWidth(text, font, current.WinFont ? &current.LogFont : nullptr, aspect, height);
}

// ---- The info line ------------------------------------------------------------------------------

void AppendMessage(TShortString& text, std::int16_t message) {
  TShortString part;
  AssignMessageText(part, kShortStringMax, message);
  AppendText(text, kShortStringMax, part.View());
}

// ---- Echo of typed characters -------------------------------------------------------------------

void DrawCursor(const TTextEntryState& s) {
  // Reads the height, angle, slant and aspect from the settings at the moment of the call, so
  // these and Position must be the same when the cursor is drawn and when it is taken away.
  EchoDrawPort().DrawTextCursor(s.FontNumber, -1, s.Position.x, s.Position.y, TextHeight(), TextAngle(),
                                Settings().Real(settings_at::kTextSlant), TextAspect());
}

// Hiding makes the same draw call as showing and relies on the second drawing cancelling the
// first. The cursor therefore has to be hidden before Position changes, which is why Step does so
// ahead of TypedKey.
void ShowCursor(TTextEntryState& s, bool shown) {
  if (s.CursorShown == shown) return;
  DrawCursor(s);
  s.CursorShown = shown;
}

// Draws (or erases) a run of characters from `at` and returns where the pen stops.
TVec3 EchoChars(const TShortString& text, const TVec3& at, int mode) {
  // An empty text is not drawn, but the pen position is still worked out below.
  if (!text.Empty()) EditDisplayPort().DrawEntity(LooseText(text, at), mode);
  const TEntityRecord r = LooseText(text, at);
  const float w = WidthOf(text, r.fontNum, r.txtsiz, r.aspect);
  const double a = r.ang;
  // The pen advances by the text's width along its base line: a width of 10 at angle 0 adds 10 to
  // x, at a quarter turn it adds 10 to y.
  return MakeVec(static_cast<float>(at.x + w * std::cos(a)), static_cast<float>(at.y + w * std::sin(a)), at.z);
}

// ---- Texts --------------------------------------------------------------------------------------

void StoreOneText(TEntityRecord& r) {
  TEntityStyle style = CurrentEntityStyle();
  style.width = Settings().Short(settings_at::kTextWidth);
  if (!AddEntity(r, style, Settings().CurrentLayer())) {
    ReportEntityNotStored();
    return;
  }
  const TTextSettings& current = CurrentTextSettings();
  WriteTextStyleAttributes(r, current.WinFont, current.StyleName.View(), current.FontName.View(), current.LogFont);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  JournalEntityCreated(r);
}

}  // namespace text_entry
}  // namespace

// Hands out a reference into the context, so a change made through it is at once what the next
// text is built with.
TTextSettings& CurrentTextSettings() { return Ctx().State<text_entry::TTextSettingsHolder>().settings; }

void ConnectTextStyleBar(bool shown) {
  if (shown) {
    ReadTextSettings(0, CurrentTextSettings());
    return;
  }
  // Written only when changed: a write would add to the drawing's journal after every command.
  TTextSettings stored;
  ReadTextSettings(0, stored);
  std::uint8_t a1[kTextSettingsBlockASize], b1[kTextSettingsBlockBSize];
  std::uint8_t a2[kTextSettingsBlockASize], b2[kTextSettingsBlockBSize];
  // Both settings are compared in their encoded form, the form that is stored, so a difference the
  // encoding does not keep causes no write.
  EncodeTextSettings(stored, a1, b1);
  EncodeTextSettings(CurrentTextSettings(), a2, b2);
  if (std::memcmp(a1, a2, sizeof a1) != 0 || std::memcmp(b1, b2, sizeof b1) != 0)
    WriteTextSettings(0, CurrentTextSettings());
}

void ShowTextParameters() {
  using namespace text_entry;
  TDrawingSettings& d = Settings();
  TShortString text;
  // This call starts the line afresh; the ones after it append, so their order is the order on the
  // screen.
  AssignMessageText(text, kShortStringMax, kHeightInfo);
  AppendPaperLength(text, kShortStringMax, d.Real(settings_at::kTextHeight));
  AppendMessage(text, kAngleInfo);
  AppendAngle(text, kShortStringMax, false, d.Real(settings_at::kTextAngle));
  AppendMessage(text, kWidthInfo);
  AppendInteger(text, kShortStringMax, d.Short(settings_at::kTextWidth));
  AppendMessage(text, kSlantInfo);
  AppendAngle(text, kShortStringMax, true, d.Real(settings_at::kTextSlant));
  AppendMessage(text, kAspectInfo);
  AppendReal(text, kShortStringMax, d.Real(settings_at::kTextAspect));
  ShowInfoText(text.View());
}

TVec3 TextLineFeed(const TVec3& position) {
  using namespace text_entry;
  float factor = Settings().Real(settings_at::kTextLineFactor);
  // The negated test also catches NaN. A zero, negative or non-finite factor becomes 1, which
  // keeps the next line from landing on this one or nowhere.
  if (!(factor > 0) || !std::isfinite(factor)) factor = 1;
  const double step = double{TextHeight()} * factor;
  const double a = TextAngle();
  // The step runs at right angles to the base line, downwards for upright text. Height 2 and
  // factor 1.5 give a step of 3: at angle 0 y falls by 3, at a quarter turn x grows by 3.
  return MakeVec(static_cast<float>(position.x + std::sin(a) * step), static_cast<float>(position.y - std::cos(a) * step),
                 position.z);
}

// Works on the record in memory alone; the caller has to call UpdateEntity to keep the new start.
void JustifyText(TEntityRecord& text, const TVec3& position, bool firstLine, bool fitted, TTextAnchor& anchor) {
  using namespace text_entry;
  const float angle = text.ang;
  // The anchor is taken before the early return below, so a left-aligned or fitted first line sets
  // it as well.
  if (firstLine) {
    anchor.point = position;
    // The alignment line stands across the base line and leans with the slant: a text turned by 30
    // degrees with no slant gives a direction of 120 degrees.
    anchor.direction = angle == 0 ? static_cast<float>(std::numbers::pi / 2)
                                  : static_cast<float>(std::numbers::pi / 2 + angle - text.slant);
  }
  const std::int16_t alignment = Settings().Short(settings_at::kTextAlignment);
  // Alignment 1 is centred and 2 right; with other values the start stays where it is.
  if ((alignment != 1 && alignment != 2) || fitted) return;
  TVec3 at;
  // Without an intersection there is no point to align on, so the text keeps its start.
  if (!IntersectRays(anchor.point, anchor.direction, position, angle, at)) return;
  // Stays 0 when a Windows-font text has no readable font attribute; the start then falls on the
  // intersection itself.
  float w = 0;
  TLogFont font;
  if (!text.WinFontNum)
    w = TextWidthOf(text.txt, text.fontNum, text.txtsiz, text.aspect);
  else if (ReadLogFontAttribute(text, font))
    w = TextMeasurePort().MeasureTextWidth(text.txt, text.fontNum, &font, text.aspect, text.txtsiz);
  // The start moves back along the base line by half the width or by all of it. With the meeting
  // point at x 100, angle 0 and a width of 10, a centred text starts at 95 and a right-aligned one
  // at 90.
  const double share = alignment == 1 ? 0.5 : 1.0;
  text.start.x = static_cast<float>(at.x - w * std::cos(double{angle}) * share);
  text.start.y = static_cast<float>(at.y - w * std::sin(double{angle}) * share);
  text.start.z = position.z;
}

bool CreateTextEntity(const TNewText& t, TTextAnchor& anchor) {
  using namespace text_entry;
  // Built before the fit changes the settings, so it still has the height and aspect that the text
  // was shown with.
  TEntityRecord r = LooseText(t.text, t.position);
  // Called on the blank and refused paths too, since the first line of a block must leave its
  // anchor for the lines below even when nothing is stored.
  const auto justify = [&](TEntityRecord& text) {
    if (t.justify) JustifyText(text, t.position, t.firstLine, t.fitPending, anchor);
  };
  const bool blank = IsBlank(t.text);
  if (t.fitPending) {
    // The erase has to come before the settings change, while the record still has the old size.
    if (!blank) EditDisplayPort().DrawEntity(r, kDrawErase);
    // The distance of the third point from the line through the first two becomes the text height.
    const TVec3 foot = ProjectPointOnSegmentCopy(t.fit1, t.fit2, t.fit3);
    const float height = static_cast<float>(Gap(t.fit3, foot));
    Settings().SetReal(settings_at::kTextHeight, height);
    // Measured at the new height but with the old aspect, which the correction below starts from.
    const float w = WidthOf(r.txt, r.fontNum, height, TextAspect());
    const float span = static_cast<float>(Gap(t.fit2, t.fit1));
    // An empty line or a text that cannot be measured has no width: the aspect stays, or every
    // later text would get aspect 0.
    if (w > 0 && span > 0) Settings().SetReal(settings_at::kTextAspect, TextAspect() * w / span);
  }
  // Takes the style over again, because the fit may have changed the height and aspect since the
  // record was built.
  InitTextStyle(r, kTextKindGeneral);
  if (blank) {
    justify(r);
    return false;
  }
  TEntityStyle style = CurrentEntityStyle();
  style.width = Settings().Short(settings_at::kTextWidth);
  if (!AddEntity(r, style, Settings().CurrentLayer())) {
    justify(r);
    ReportEntityNotStored();
    return false;
  }
  const TTextSettings& current = CurrentTextSettings();
  // Must come before justify: for a Windows font, JustifyText reads the font back from the
  // attributes written here.
  WriteTextStyleAttributes(r, current.WinFont, current.StyleName.View(), current.FontName.View(), current.LogFont);
  justify(r);
  // AddEntity stored the text at its unaligned start, so the moved record is written again.
  // Drawing and journalling follow, so that both get the final position.
  UpdateEntity(r);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  JournalEntityCreated(r);
  return true;
}

// The texts are not aligned, whatever the drawing's setting, because that would pull the grid
// apart.
void PlaceFontTable(const TVec3& origin) {
  using namespace text_entry;
  const float h = TextHeight();
  BeginUndoStep();
  for (int row = 1; row <= 7; ++row)
    for (int column = 1; column <= 32; ++column) {
      // Row 1 begins at 32 and row 7 ends at 255. Code 65 falls in row 2, column 2: one height to
      // the right of the origin and 1.5 heights below it.
      const int code = 32 * row + column - 1;
      // The space would be an invisible text; its cell stays empty.
      if (code == 32) continue;
      const char c = static_cast<char>(code);
      TEntityRecord r = LooseText(TShortString(std::string_view(&c, 1)),
                                  MakeVec(origin.x + (column - 1) * h, origin.y - (row - 1) * 1.5f * h, origin.z));
      InitTextStyle(r, kTextKindGeneral);
      StoreOneText(r);
    }
  EndUndoStep(kTextsLabel);
}

namespace {
namespace text_entry {

// ---- Mode 250 -----------------------------------------------------------------------------------

std::int16_t AskPoint(TTextEntryState& s) {
  std::int16_t result = kModeLeave;
  s.Input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.Input, result);
  return result;
}

// Undoes what Enter did. Both ways out come here, the leave step in Ask and Cancel, so a setting
// that Enter newly overrides has to be put back here.
void Leave(TTextEntryState& s) {
  Settings().SetShort(settings_at::kPointInputSetting, s.SavedPointSetting);
  Settings().SetByte(settings_at::kTextsAsText, s.SavedTextsShown);
  SetGateTyping(false);
  HideTextStyleBar();
  RecognizerPort().TextEntry(false);
}

std::int16_t AskMenu(TTextEntryState& s) {
  // Set each time the menu is asked for, so that switching direct typing with key 9 reaches the
  // gate.
  SetGateTyping(DirectTyping());
  s.FontNumber = TextFontNumber();
  ClearKeyMenu();
  if (s.FontTableEnabled) SetKeyLabel(1, Msg(7166), true);
  SetKeyLabel(2, Msg(3336), true);
  SetToggleKeyLabel(9, Msg(3938), DirectTyping(), true);
  SetKeyLabel(11, Msg(4810), true);
  SetKeyLabel(12, Msg(3338), true);
  SetKeyLabel(14, Msg(3572), true);
  SetKeyLabel(18, Msg(3584), true);
  if (s.CanRestore) SetKeyLabel(19, Msg(3739), true);
  ShowExitKey();
  SetMenuNumber(kMainMenu);
  ShowPromptMessage(kPointPrompt);
  return AskPoint(s);
}

// Issues the request for the current step and returns the number of the mode to run next. It does
// not change State; the answer is read by Step when this mode gets control back.
std::int16_t Ask(TTextEntryState& s) {
  std::int16_t result = kModeLeave;
  switch (s.State) {
    case kStepMenu: return AskMenu(s);
    case kStepAngle:
      SetMenuNumber(kAngleMenu);
      // The angle in use is the starting value; the request works on s.angle, and Step copies that
      // into the settings.
      s.angle = TextAngle();
      RequestGetAngle(&s.angle, kAnglePrompt, 0, s.angleBlock, result);
      return result;
    case kStepFit1:
    case kStepFit2:
    case kStepFit3:
      ClearKeyMenu();
      ShowExitKey();
      SetMenuNumber(kFitMenu);
      ShowPromptMessage(kFitPrompts[s.State - kStepFit1]);
      // From the second point on, a rubber line shows the distance from the point given before.
      if (s.State == kStepFit2) SetRubberLineFrom(s.FitP1);
      if (s.State == kStepFit3) SetRubberLineFrom(s.FitP2);
      return AskPoint(s);
    case kStepLineEditor:
      ShowPromptMessage(kTypePrompt);
      // Emptied for each line, or the editor would open with the line just entered.
      s.LineBuffer = TShortString();
      RequestEditString(&s.LineBuffer, kEditedLineMax, s.stringBlock, result);
      return result;
    case kStepTyping:
      ShowCursor(s, true);
      RequestGetKey(s.key, result);
      return result;
    case kStepTypingGlobal:
    case kStepFileGlobal:
      RequestGlobalCommand(s.key, s.globalWord, result);
      return result;
    case kStepFileMenu:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3526), true);
      SetKeyLabel(2, Msg(3466), true);
      ShowExitKey();
      SetMenuNumber(kFileMenu);
      ShowPromptMessage(Msg(1739));
      return AskPoint(s);
    // These steps hand control to another mode by returning its number. Step then leads back to
    // the file menu or the main menu.
    case kStepImport: return 252;
    case kStepExport: return 258;
    case kStepLeaders: return 254;
    case kStepAlignment: return 255;
    case kStepFontTable:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(kPointPrompt);
      return AskPoint(s);
    // kStepLeave lands here: what Enter changed is put back before the mode ends.
    default:
      Leave(s);
      return kModeLeave;
  }
}

// The style bar takes no edits while a text is typed: the text is made in the parameters it
// started with, and a height left half typed in the bar is shown as the one in use.
void LockStyleBar(bool locked) {
  TTextStyleBar* bar = TextStyleBar();
  if (!bar) return;
  if (locked) bar->ValidateHeight();
  bar->SetLocked(locked);
}

// Begins a block of lines at a point. With fit set, the three fit points must already be stored
// and the text angle set, as FitThird does.
void StartText(TTextEntryState& s, const TVec3& point, bool fit) {
  LockStyleBar(true);
  s.FitPending = fit;
  s.Position = point;
  s.LineStart = point;
  s.FirstLine = true;
  s.Text = TShortString();
  s.FontNumber = TextFontNumber();
  s.CharPositions[0][0] = point.x;
  s.CharPositions[0][1] = point.y;
  CloseLayerGroup(Settings().CurrentLayer());
  ClearKeyMenu();
  ShowExitKey();
  SetMenuNumber(kMainMenu);
  ShowPromptMessage(kTypePrompt);
  // The way of typing is chosen once per block; both ways then work on the same Text, LineStart
  // and Anchor.
  s.State = DirectTyping() ? kStepTyping : kStepLineEditor;
  CloseLayerGroup(Settings().CurrentLayer());
}

// One undo step around the text typed so far, started at the line's start.
void StoreTyped(TTextEntryState& s) {
  TNewText t;
  t.text = s.Text;
  // The line's start, not the pen, which stands behind the last character typed.
  t.position = s.LineStart;
  t.firstLine = s.FirstLine;
  t.fitPending = s.FitPending;
  t.fit1 = s.FitP1;
  t.fit2 = s.FitP2;
  t.fit3 = s.FitP3;
  BeginUndoStep();
  CreateTextEntity(t, s.Anchor);
  EndUndoStep(kTextsLabel);
  // Both flags fall even when nothing was stored, so the line after a blank or refused first one
  // still aligns to the anchor and is not fitted.
  s.FirstLine = false;
  s.FitPending = false;
}

// Where a case leaves State alone, Step asks for the menu again, which also refreshes the key
// labels.
void MenuKey(TTextEntryState& s, const TPointRequest& b) {
  switch (b.functionKey) {
    case 1:
      if (s.FontTableEnabled) s.State = kStepFontTable;
      return;
    case 2: s.State = kStepAngle; return;
    case 9: {
      bool on = DirectTyping();
      ToggleWithMessage(on, kDirectOn, kDirectOff);
      Settings().SetFlag(settings_at::kDirectTyping, on);
      return;
    }
    case 11: s.State = kStepFileMenu; return;
    case 12: s.State = kStepLeaders; return;
    case 14: s.State = kStepAlignment; return;
    case 15:
    case 16:
    case 17:
      // Keys 15, 16 and 17 become 0, 1 and 2: left, centred and right, as JustifyText reads them.
      Settings().SetShort(settings_at::kTextAlignment, static_cast<std::int16_t>(b.functionKey - 15));
      ShowInfoMessage(kAlignInfos[b.functionKey - 15]);
      return;
    case 18: s.State = kStepFit1; return;
    case 19:
      if (!s.CanRestore) return;
      Settings().SetReal(settings_at::kTextHeight, s.SavedHeight);
      Settings().SetReal(settings_at::kTextAngle, s.SavedAngle);
      Settings().SetReal(settings_at::kTextAspect, s.SavedAspect);
      // The saved values can be used once; the next fit saves new ones.
      s.CanRestore = false;
      ShowTextParameters();
      return;
    case 20: s.State = kStepLeave; return;
    default: return;
  }
}

void FitThird(TTextEntryState& s, const TVec3& p) {
  const TVec3 foot = ProjectPointOnSegmentCopy(s.FitP1, s.FitP2, p);
  // A third point on the line would give a text height of 0. It is refused and the step stays, so
  // the user can point again.
  const bool onLine = Gap(p, foot) <= 1e-6 || Gap(p, s.FitP1) <= 1e-6 || Gap(p, s.FitP2) <= 1e-6;
  if (onLine) {
    ShowInfoMessage(kFitOnLine);
    return;
  }
  s.FitP3 = p;
  // Saved before anything changes: the angle is replaced just below, the height and aspect when
  // CreateTextEntity stores the fitted line.
  s.SavedHeight = TextHeight();
  s.SavedAngle = TextAngle();
  s.SavedAspect = TextAspect();
  // The base line runs from the first point to the second: from (0,0) to (10,10) the angle is an
  // eighth of a turn.
  Settings().SetReal(settings_at::kTextAngle,
                     static_cast<float>(std::atan2(double{s.FitP2.y} - s.FitP1.y, double{s.FitP2.x} - s.FitP1.x)));
  s.CanRestore = true;
  StartText(s, s.FitP1, true);
}

// The typed characters where their echo put them one by one. They are taken away before the line
// is stored: the stored text is placed as a whole and may fall a pixel beside them.
void TypedEcho(const TTextEntryState& s, int mode) {
  const std::string_view typed = s.Text.View();
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const TVec3 at = MakeVec(s.CharPositions[i][0], s.CharPositions[i][1], s.LineStart.z);
    EchoChars(TShortString(typed.substr(i, 1)), at, mode);
  }
}

// Handles one key of direct typing. State stays at typing unless the back key ends the text or a
// transparent key calls for a global command.
void TypedKey(TTextEntryState& s) {
  const std::int16_t key = s.key;
  if (key == kBackKey) {
    s.State = kStepMenu;
    LockStyleBar(false);
    // Erased before StoreTyped, because a fit changes the height and aspect there and the echo
    // could no longer be drawn over in the size it had.
    TypedEcho(s, kDrawErase);
    s.Position = s.LineStart;
    StoreTyped(s);
    ShowTextParameters();
    return;
  }
  if (key == kBackspace) {
    if (s.Text.Empty()) {
      ShowInfoMessage(kNothingToDelete);
      return;
    }
    const int last = s.Text.Length() - 1;
    // The pen returns to where the last character was echoed, so the erase hits the same spot and
    // the next character takes its place.
    s.Position = MakeVec(s.CharPositions[last][0], s.CharPositions[last][1], s.Position.z);
    EchoChars(TShortString(s.Text.View().substr(static_cast<std::size_t>(last))), s.Position, kDrawErase);
    s.Text.len = static_cast<std::uint8_t>(last);
    return;
  }
  if (key == kEnter) {
    TypedEcho(s, kDrawErase);
    // The line feed below has to start from the beginning of the line, not from where the typing
    // stopped.
    s.Position = s.LineStart;
    StoreTyped(s);
    // The feed follows a blank line as well: nothing is stored, but the gap between the lines
    // remains. After a fit it uses the fitted height.
    s.Position = TextLineFeed(s.Position);
    s.Text = TShortString();
    s.CharPositions[0][0] = s.Position.x;
    s.CharPositions[0][1] = s.Position.y;
    if (TextAngle() != 0) {
      s.LineStart = s.Position;
    } else {
      s.LineStart.y = s.Position.y;
      s.Position.x = s.LineStart.x;
    }
    return;
  }
  // Other codes are not text; they are tried as transparent keys at the end.
  if (key >= 32 && key <= 255) {
    if (s.Text.Length() >= kTypedTextMax) {
      ShowInfoMessage(kTooLong);
      return;
    }
    // Shown as the 134th character comes in; the character is still accepted.
    if (s.Text.Length() == 133) ShowInfoMessage(kLongWarning);
    const int n = s.Text.Length();
    // Noted before the echo moves the pen. The length check above keeps n at 254 or below, inside
    // the array.
    s.CharPositions[n][0] = s.Position.x;
    s.CharPositions[n][1] = s.Position.y;
    const char c = static_cast<char>(key);
    AppendText(s.Text, kTypedTextMax, std::string_view(&c, 1));
    s.Position = EchoChars(TShortString(std::string_view(&c, 1)), s.Position, kDrawDraw);
    return;
  }
  // The key itself stays in s.key, from where Ask passes it to the global command.
  if (IsTransparentKey(key)) s.State = kStepTypingGlobal;
}

void LineEntered(TTextEntryState& s) {
  if (s.stringBlock.resultKind != kInputDone) {
    // The back key drops the line being edited and returns to the menu, unlike direct typing,
    // which stores what was typed so far. After another unfinished end the editor opens again.
    if (s.stringBlock.endKey == kBackKey) {
      CloseLayerGroup(Settings().CurrentLayer());
      s.State = kStepMenu;
      LockStyleBar(false);
    }
    return;
  }
  s.Text = s.LineBuffer;
  s.Position = s.LineStart;
  StoreTyped(s);
  // State stays at the line editor, so lines follow one below another until the back key; an
  // entered empty line just moves down.
  s.Position = TextLineFeed(s.Position);
  s.CharPositions[0][0] = s.Position.x;
  s.CharPositions[0][1] = s.Position.y;
  s.LineStart = s.Position;
}

// Takes the answer to the last request, moves State on and asks again. An answer that fits no case
// leaves State as it is, so the same question is repeated.
std::int16_t Step(TTextEntryState& s) {
  const TPointRequest& b = s.Input;
  switch (s.State) {
    case kStepMenu:
      if (b.kind == kPointKeyEnded)
        MenuKey(s, b);
      else if (b.kind == kPointGiven)
        StartText(s, PointOf(b), false);
      break;
    case kStepAngle:
      Settings().SetReal(settings_at::kTextAngle, s.angle);
      ShowTextParameters();
      s.State = kStepMenu;
      break;
    case kStepFit1:
      if (b.kind == kPointGiven) {
        s.FitP1 = PointOf(b);
        s.State = kStepFit2;
      } else if (b.functionKey == 20) {
        s.State = kStepMenu;
      }
      break;
    case kStepFit2:
      if (b.kind == kPointGiven) {
        const TVec3 p = PointOf(b);
        // A second point on top of the first would give no direction and no span, so it is ignored
        // and asked for again.
        if (Gap(p, s.FitP1) > 1e-6) {
          s.FitP2 = p;
          s.State = kStepFit3;
        }
      } else if (b.functionKey == 20) {
        // Key 20 goes back one fit step at a time, and from the first one to the menu.
        s.State = kStepFit1;
      }
      break;
    case kStepFit3:
      if (b.kind == kPointGiven)
        FitThird(s, PointOf(b));
      else if (b.functionKey == 20)
        s.State = kStepFit2;
      break;
    case kStepLineEditor: LineEntered(s); break;
    case kStepTyping:
      ShowCursor(s, false);
      TypedKey(s);
      break;
    case kStepTypingGlobal: {
      // The command may have repainted the window: the typed text is drawn again.
      TypedEcho(s, kDrawDraw);
      s.State = kStepTyping;
      break;
    }
    case kStepFileMenu:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 1) s.State = kStepImport;
        else if (b.functionKey == 2) s.State = kStepExport;
        else if (b.functionKey == 20) s.State = kStepMenu;
        else {
          // A key the file menu does not know is run as a global command, after which the file
          // menu returns.
          s.key = b.key;
          s.State = kStepFileGlobal;
        }
      }
      break;
    case kStepFileGlobal:
    case kStepImport:
    case kStepExport: s.State = kStepFileMenu; break;
    case kStepAlignment:
    case kStepLeaders: s.State = kStepMenu; break;
    case kStepFontTable:
      if (b.kind == kPointGiven) PlaceFontTable(PointOf(b));
      s.State = kStepMenu;
      break;
    default: s.State = kStepLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TTextEntryState& s) {
  s.State = kStepMenu;
  RecognizerPort().TextEntry(true);
  TDrawingSettings& d = Settings();
  // The old values must be read before they are overwritten; Leave writes them back.
  s.SavedPointSetting = d.Short(settings_at::kPointInputSetting);
  d.SetShort(settings_at::kPointInputSetting, 0);
  s.SavedTextsShown = d.Byte(settings_at::kTextsAsText);
  d.SetByte(settings_at::kTextsAsText, 1);
  ShowTextStyleBar();
  bool table = false;
  // The font table is offered only if the setting was read without an error and is on.
  s.FontTableEnabled = ReadConfigBool("ADDFONTTABLE", table) == 0 && table;
  ShowTextParameters();
  return Ask(s);
}

// The cursor goes first, while the settings it was drawn with still hold; ShowCursor does nothing
// if it is not shown.
void Cancel(TTextEntryState& s) {
  ShowCursor(s, false);
  Leave(s);
}

// ---- Mode 251 -----------------------------------------------------------------------------------

struct TFontChoiceState {
  // The caller's string, which gives the first name and receives the chosen one; it may be null.
  TShortString* target;
  TShortString name;
  TShortString fullName;
  TOpenFileRequest file;
  bool asked;
};

std::int16_t FontChoiceEnter(TFontChoiceState& s, TShortString* target) {
  s.target = target;
  SetMenuNumber(kFontMenu);
  // The dialog works on a copy, so the caller's name stays as it was unless a file is chosen.
  if (target != nullptr) s.name = *target;
  std::int16_t result = kModeLeave;
  RequestOpenFile(&s.name, 5, Msg(1325), Msg(1326), 0, 0, &s.fullName, 0, s.file, result);
  s.asked = true;
  return result;
}

std::int16_t FontChoiceStep(TFontChoiceState& s, TShortString*) {
  // The name is cut to the length the drawing settings hold for a font name.
  if (s.asked && s.file.status == 0 && s.target != nullptr)
    *s.target = TShortString(s.name.View().substr(0, kSettingsFontNameMax));
  return kModeLeave;
}

// ---- Mode 253 -----------------------------------------------------------------------------------

struct TTextPositionState {
  // Carries data both ways: the style target comes in through kind, and the point or key goes out.
  // It may be null.
  TPointRequest* caller;
  std::int16_t styleTarget;  // the style dialog's target, from the caller's block
  TShortString savedLine;
  TShortString savedTitle;
  std::int32_t step;  // 1 the menu, 3 the angle
  float angle;
  TPointRequest input;
  TAngleRequest angleBlock;
};

// Asks for the angle in step 3 and otherwise for a point or key. The caption and input line saved
// on entry are set each time, so the calling command's own wording stays in view.
std::int16_t PositionAsk(TTextPositionState& s) {
  std::int16_t result = kModeLeave;
  if (s.step == 3) {
    SetMenuNumber(kAngleMenu);
    s.angle = TextAngle();
    RequestGetAngle(&s.angle, kAnglePrompt, 0, s.angleBlock, result);
    return result;
  }
  ClearKeyMenu();
  SetKeyLabel(2, Msg(3336), true);
  SetKeyLabel(15, Msg(6820), true);
  ShowExitKey();
  SetKeyMenuCaption(s.savedTitle.View());
  SetInputLineText(s.savedLine.View());
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

void PositionRestore(TTextPositionState& s) {
  SetKeyMenuCaption(s.savedTitle.View());
  SetInputLineText(s.savedLine.View());
}

std::int16_t PositionEnter(TTextPositionState& s, TPointRequest* caller) {
  s.caller = caller;
  // The caller's block comes in with the target of the style dialog in its first field.
  s.styleTarget = caller != nullptr ? caller->kind : kStyleTargetTexts;
  s.step = 1;
  GetInputLineText(s.savedLine);
  GetMenuTitle(s.savedTitle);
  ShowTextParameters();
  return PositionAsk(s);
}

// Keys 2 and 15 are dealt with here and the question is put again; a point or another key that is
// not ignored below is handed to the caller and ends the mode.
std::int16_t PositionStep(TTextPositionState& s, TPointRequest*) {
  if (s.step == 3) {
    Settings().SetReal(settings_at::kTextAngle, s.angle);
    ShowTextParameters();
    s.step = 1;
    return PositionAsk(s);
  }
  const TPointRequest& b = s.input;
  if (b.kind == kPointKeyEnded) {
    const std::int16_t k = b.functionKey;
    if (k == 2) {
      s.step = 3;
      return PositionAsk(s);
    }
    if (k == 15) {
      EditTextSettingsDialog(s.styleTarget);
      return PositionAsk(s);
    }
    // F1, F3 to F7 do nothing here.
    if (k == 1 || (k >= 3 && k <= 7)) return PositionAsk(s);
  }
  if (s.caller != nullptr) {
    s.caller->kind = b.kind;
    std::memcpy(s.caller->point, b.point, sizeof b.point);
    s.caller->key = b.key;
    s.caller->functionKey = b.functionKey;
  }
  PositionRestore(s);
  return kModeLeave;
}

// The caller's block is left as it came in, with the style target still in kind.
void PositionCancel(TTextPositionState& s, TPointRequest*) { PositionRestore(s); }

}  // namespace text_entry
}  // namespace

// Ties each mode number to its state type, its argument and its handlers. The font choice has no
// cancel handler, as it changes nothing that would have to be put back.
void RegisterTextModes() {
  using namespace text_entry;
  RegisterMode(kTextsMenuMode, DefineMode<TTextEntryState, void>(Enter, Step, Cancel));
  RegisterMode(kChooseVectorFontMode, DefineMode<TFontChoiceState, TShortString*>(FontChoiceEnter, FontChoiceStep));
  RegisterMode(kTextPositionMode,
               DefineMode<TTextPositionState, TPointRequest*>(PositionEnter, PositionStep, PositionCancel));
}

}  // namespace kv
