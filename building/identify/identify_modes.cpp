/*
 * Lets the user click elements, see their data and take over their settings as the current ones.
 * An outer loop picks and highlights an element, then hands it by kind to one of three inner
 * modes, which share one state type. An inner mode copies its last point or key back to the loop,
 * so a click on another element ends the display and picks again at once. Both levels are step
 * machines: a show function puts up a menu or starts another mode, and a step function reads the
 * answer. The selection word and current point are saved on entry and restored on leaving.
 */
#include "building/identify/identify_modes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "building/identify/adoptions.h"
#include "building/info/entity_hatch.h"
#include "building/info/entity_heights.h"
#include "building/info/entity_links.h"
#include "building/info/db_link_launch.h"
#include "building/info/entity_measures.h"
#include "building/info/entity_properties.h"
#include "building/ports/links.h"
#include "building/identify/element_data_modes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/calculator.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/layers/layers.h"
#include "database/ports/annotation.h"
#include "database/records/attributes.h"
#include "database/ports/automation.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/highlight.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "walls/data_sheet/edit_data_editor.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace identify_modes {

constexpr std::int16_t kPickPrompt = Msg(580);
constexpr std::int16_t kIdentifyPrompt = Msg(581);
constexpr std::int16_t kHighlightColourKey = Msg(5950);
constexpr std::int16_t kHighlightLineTypeKey = Msg(5951);
constexpr std::int16_t kLineTypesPerPage = 16;
constexpr std::int16_t kHighlightStyleEnd = Msg(1646);
constexpr std::int16_t kHighlightColourPrompt = Msg(670);
constexpr std::int16_t kAdoptedAllMessage = Msg(1651);
constexpr std::uint8_t kIdentifyPointOptions = 5;

// A key's code is its place in the key menu plus 329: Shift+F8 is 347, and its label is set as key
// 18. The code constants and the numbers passed to SetKeyLabel have to be changed together.
constexpr std::int16_t kKeyShiftF3 = 342;
constexpr std::int16_t kKeyShiftF4 = 343;
constexpr std::int16_t kKeyShiftF8 = 347;
constexpr std::int16_t kKeyShiftF9 = 348;

// ---- The element in the block of 1120 and 1121 -------------------------------------------------

constexpr std::uint8_t kElementMark = 0x49;  // "I": the block holds an element

// ---- Mode 1119: the pick loop ------------------------------------------------------------------

enum TPickStep : std::int32_t {
  // A "To" step starts an inner mode and a "From" step waits for its return. Show moves from the
  // first to the second before it returns, because the next call comes in through Step.
  kPickLeave = 0,
  kPickAsk = 1,
  kPickToSheet = 10,
  kPickFromSheet = 11,
  kPickToText = 20,
  kPickFromText = 21,
  kPickToElement = 30,
  kPickFromElement = 31,
  kPickHighlightColour = 80,
  kPickHighlightColourChosen = 81,
  kPickHighlightLineType = 90,
  kPickHighlightLineTypeChosen = 91,
};

// The frame of 1119: plain data, dropped without a destructor.
struct TElementDataState {
  std::int32_t step;
  std::uint8_t pointGiven;   // the caller's point is still to be picked
  std::uint8_t highlighted;  // the element below is shown highlighted
  std::uint16_t savedSelectionWord;
  float savedPoint[3];
  float givenPoint[3];
  // Working copy for the colour choice. It reaches the device setting when Step sees the choice
  // completed.
  std::int16_t hiliteColour;
  std::int16_t lineTypeAnswer;
  // Set to 0 when Shift+F9 opens the list and kept while the user turns pages, so the list reopens
  // on the page asked for.
  std::int16_t lineTypePage;
  // The element last picked. RemoveHighlight needs its address to take the highlight off again.
  TEntityRecord element;
  TPointRequest request;  // also the sub-modes': they return their point or key in it
  TMode1120Request elementBlock;
  TMode1121Request textBlock;
  TMode1122Request sheetBlock;
  TColourRequest colourBlock;
  TListPickRequest lineTypeBlock;
};
// Nothing runs a destructor on the frame, so a member that owns memory would leak. This stops the
// build if one is added.
static_assert(std::is_trivially_destructible_v<TElementDataState>);

// What the element-showing modes change is put back when they are done with.
void SaveSettings(std::uint16_t& word, float (&point)[3]) {
  word = DrawingSettings().AutoSelection();
  std::copy(Sys().currentPoint, Sys().currentPoint + 3, point);
}
// The saved values are not changed by this, so RemoveHighlight and Leave can both restore them in
// one exit.
void RestoreSettings(std::uint16_t word, const float (&point)[3]) {
  DrawingSettings().SetAutoSelection(word);
  std::copy(point, point + 3, Sys().currentPoint);
}

// Does nothing when no highlight is up, so PickAt and Leave can call it without a test. The stored
// record is read into a local first: if the read fails, s.element keeps its old contents and the
// highlight is removed with those.
void RemoveHighlight(TElementDataState& s) {
  if (!s.highlighted) return;
  // The element may have been changed meanwhile (an update of its data that asked for a point
  // clears the highlight set as it ends): its stored record says whether it is still marked.
  TEntityRecord stored;
  if (ReadEntity(stored, s.element.addr)) s.element = stored;
  DrawEntityHighlight(false, s.element, true, true);
  s.highlighted = 0;
  RestoreSettings(s.savedSelectionWord, s.savedPoint);
}

bool IsSheetElement(const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::wall:
    case TEntityType::wallOpen:
    case TEntityType::walljunc: return true;
    // Polylines count as sheet elements for Typ 1, 2 and 3; one with Typ 0 or 4 is shown by mode
    // 1120 instead.
    case TEntityType::polyline: return r.Typ >= 1 && r.Typ <= 3;
    default: return false;
  }
}

// The element under the point highlighted, reported and handed on by its kind; nothing found
// leaves the loop asking.
void PickAt(TElementDataState& s, const float (&point)[3]) {
  // Must come before the pick, which writes the new element into s.element, the record needed to
  // clear the old highlight.
  RemoveHighlight(s);
  if (!PickElement(s.element, TVec3{point[0], point[1], point[2]})) {
    s.step = kPickAsk;
    return;
  }
  DrawEntityHighlight(true, s.element, true, false);
  s.highlighted = 1;
  if (AutomationPort().HasAutomationClients()) AutomationPort().FireEntityEvent(s.element, kElementClickedEvent);
  // Without the sheet mode, walls, openings, junctions and such polylines fall through to the
  // choice below and get mode 1120.
  if (IsSheetElement(s.element) && IsModeAvailable(kElementSheetMode)) {
    s.step = kPickToSheet;
  } else {
    s.step = s.element.type == TEntityType::chars ? kPickToText : kPickToElement;
  }
}

// A point picks; Shift+F10 leaves, reporting the cancelled click; Shift+F8 edits the highlight
// colour.
void Answer(TElementDataState& s) {
  const TPointRequest& r = s.request;
  // The request was filled either by the loop's own prompt or by an inner mode on leaving. Both
  // are read alike, so a point clicked while an element's data is on show picks the next element
  // without another prompt.
  if (r.kind == kPointGiven) {
    PickAt(s, r.point);
    return;
  }
  switch (r.key) {
    case kBackKey:
      if (AutomationPort().HasAutomationClients()) AutomationPort().FireEntityEvent(s.element, kElementClickedEvent, true);
      s.step = kPickLeave;
      break;
    case kKeyShiftF8: s.step = kPickHighlightColour; break;
    case kKeyShiftF9:
      s.lineTypePage = 0;
      s.step = kPickHighlightLineType;
      break;
    // A key with no meaning here, including one passed back by an inner mode, prompts for the next
    // point.
    default: s.step = kPickAsk; break;
  }
}

// Builds one info line with the current highlight line type and colour, shown before either is
// chosen. The line type is read from the device setting and the colour from the frame's copy,
// which Enter loads from the device.
void ShowHighlightStyle(const TElementDataState& s) {
  TShortString text, name;
  const int max = kShortStringMax;
  AssignMessageText(text, max, Msg(139));
  GetLineTypeName(name, Dev().hiliteLinetype);
  AppendText(text, max, TrimRightSpaces(name.View()));
  AppendMessageText(text, max, kHighlightStyleEnd);
  AppendText(text, max, " ");
  AppendMessageText(text, max, Msg(618));
  StyleInfoPort().GetColourNameText(s.hiliteColour, true, name);
  AppendText(text, max, name.View());
  AppendMessageText(text, max, kHighlightStyleEnd);
  ShowInfoText(text.View());
}

// Shared by the normal exit and Cancel. The settings are restored here as well as in
// RemoveHighlight, since that one returns early when nothing is highlighted.
std::int16_t Leave(TElementDataState& s) {
  RemoveHighlight(s);
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kHighlightSelectionSet);
  RestoreSettings(s.savedSelectionWord, s.savedPoint);
  ShowDefaultInfoMessage();
  return kModeLeave;
}

// Runs until a step has something to wait for, then returns the code that the request function put
// in result. The loop goes round again for the caller's point alone, because PickAt then chooses
// the next step without user input.
std::int16_t Show(TElementDataState& s) {
  std::int16_t result = 0;
  for (;;) {
    switch (s.step) {
      case kPickAsk:
        if (s.pointGiven) {
          // Cleared before the pick, so that a miss at the caller's point leads to the prompt and
          // not to the same pick without end.
          s.pointGiven = 0;
          PickAt(s, s.givenPoint);
          continue;
        }
        SetMenuNumber(kIdentifyMenuNumber);
        ClearKeyMenu();
        SetKeyLabel(18, kHighlightColourKey, true);
        SetKeyLabel(19, kHighlightLineTypeKey, true);
        ShowExitKey();
        ShowPromptMessage(kPickPrompt);
        // Starts from an empty request, so that no earlier point or key can be read as the new
        // answer.
        s.request = TPointRequest{};
        s.request.globalCommands = 1;
        RequestGetPointEx(kKeepDisplayMode, 0, s.request, result);
        return result;
      case kPickToSheet:
        s.step = kPickFromSheet;
        // Passes the element by address, not in a packed record as the other two inner modes take
        // it. The loop's request goes along to receive the point or key that ends the sheet mode.
        RequestMode1122(1, &s.element, &s.request, s.sheetBlock, result);
        return result;
      case kPickToText:
      case kPickToElement: {
        // From here on the step holds the "From" value, which is why the test below compares with
        // kPickFromText and not kPickToText.
        s.step = s.step == kPickToText ? kPickFromText : kPickFromElement;
        std::uint8_t record[kMode1120RecordSize] = {};
        PutIdentifiedElement(s.element, record);
        s.request = TPointRequest{};
        if (s.step == kPickFromText) {
          RequestMode1121(record, 0, &s.request, s.textBlock, result);
        } else {
          RequestMode1120(record, 0, &s.request, s.elementBlock, result);
        }
        return result;
      }
      case kPickHighlightColour:
        ShowHighlightStyle(s);
        s.step = kPickHighlightColourChosen;
        RequestGetColour(&s.hiliteColour, kHighlightColourPrompt, s.colourBlock, result);
        return result;
      case kPickHighlightLineType:
        ShowHighlightStyle(s);
        s.step = kPickHighlightLineTypeChosen;
        RequestListPick(&s.lineTypeAnswer, &s.lineTypePage, 0, kLineTypesPerPage, s.lineTypeBlock, result);
        return result;
      // Reached for kPickLeave and for a step without a case of its own.
      default: return Leave(s);
    }
  }
}

// Called when the mode or prompt started by Show has finished. It uses the answer to set the next
// step, then lets Show act on it.
std::int16_t Step(TElementDataState& s, TIdentifyRequest*) {
  switch (s.step) {
    case kPickAsk:
    case kPickFromSheet:
    case kPickFromText:
    case kPickFromElement: Answer(s); break;
    case kPickHighlightColourChosen:
      Dev().hiliteColor = s.hiliteColour;
      s.step = kPickAsk;
      break;
    case kPickHighlightLineTypeChosen:
      // Another page asks again; another key (Shift+F10) goes back to picking.
      if (s.lineTypeBlock.resultKind == 0) Dev().hiliteLinetype = s.lineTypeAnswer;
      // A resultKind of 1 runs the list again with lineTypePage as it stands. For 0 the answer has
      // just been stored, and that and other results return to picking.
      s.step = s.lineTypeBlock.resultKind == 1 ? kPickHighlightLineType : kPickAsk;
      break;
    default: s.step = kPickLeave; break;
  }
  return Show(s);
}

// A null request means the user is prompted for the first point; otherwise the given point is
// copied to the frame and picked first. The highlighted flag is not written here and pointGiven is
// set only with a request, so the frame has to arrive zeroed.
std::int16_t Enter(TElementDataState& s, TIdentifyRequest* io) {
  s.step = kPickAsk;
  SaveSettings(s.savedSelectionWord, s.savedPoint);
  s.hiliteColour = Dev().hiliteColor;
  if (io != nullptr) {
    s.pointGiven = 1;
    std::copy(io->point, io->point + 3, s.givenPoint);
  }
  return Show(s);
}

void Cancel(TElementDataState& s, TIdentifyRequest*) { Leave(s); }

// ---- Modes 1120 and 1121: one element's data and its adoptions ---------------------------------

enum TIdentifyStep : std::int32_t {
  // Steps with a key menu are listed in StepIdentify's menu test. The two Run steps mean that
  // another mode is at work; on its return there is no key to read, and the menu comes back.
  kIdentifyLeave = 0,
  kIdentifyMenu = 1,
  kIdentifyHatchMenu = 3,
  kIdentifyWallHeights = 7,
  kIdentifyOpeningHeights = 17,
  kIdentifyLinkKeys = 11,
  kIdentifySelectionSet = 20,
  kIdentifyFileLinkKeys = 30,
  kIdentifySelectByData = 40,
  kIdentifySelectRun = 41,
  kIdentifyChangeData = 50,
  kIdentifyChangeRun = 51,
};

constexpr std::int16_t kKeyShiftF5 = 344;
constexpr std::int16_t kKeyShiftF6 = 345;
// What the element data editor posts for its two tool buttons.
constexpr std::int16_t kEditorChangeProgramKey = 8;
// These two are raw key codes, not function key numbers. SheetKey treats them as Shift+F5 and
// Shift+F6.
constexpr std::int16_t kEditorSelectProgramKey = 9;

constexpr std::int16_t kKeyShiftF7 = 346;
constexpr std::int16_t kKeyShiftF1 = 340;
constexpr std::int16_t kKeyShiftF2 = 341;

constexpr std::int16_t kHatchAdoptedMessage = Msg(2091);
constexpr std::int16_t kKeyF10 = 324;

struct TIdentifyState {
  std::int32_t step;
  // With text and sheet both 0 the state serves mode 1120. The two flags choose the menu, the key
  // handler and the table of adoptions.
  std::uint8_t text;   // mode 1121
  std::uint8_t sheet;  // mode 1122: a wall, opening, junction or building polyline
  std::uint8_t readable;
  // Set when the element has a log font attribute. It is passed on when the text bar is applied
  // after a font, weight or slant is adopted.
  std::uint8_t windowsFont;
  std::uint8_t hatched;
  std::uint8_t linked;      // it carries database links
  std::uint8_t fileLinked;  // some of them start a program
  std::uint8_t objectUpdate;  // mode 1120 runs the object update module for the element
  std::uint16_t savedSelectionWord;
  float savedPoint[3];
  // The show flags and the count decide both which keys are labelled and which adoptions Offered
  // lets through.
  TEntityZValues values;
  // Describes the element only when hatched is set; AdoptOne passes a null pointer otherwise.
  THatchHeader hatch;
  TEntityRecord element;
  TPointRequest request;
  // Where LeaveIdentify copies the last point or key. Null when the caller wants no answer.
  TPointRequest* caller;
  TMode1133Request selectBlock;
  TMode1127Request updateBlock;
};
static_assert(std::is_trivially_destructible_v<TIdentifyState>);

// Bit n of ss stands for set n, so this tests sets 0 to 7. The temporary set used by the sheet
// mode lies above them and does not make an element count as belonging to a named set.
bool InNamedSelectionSet(const TEntityRecord& r) { return (r.ss & 0xFF) != 0; }

// Labels are brought to exactly eight characters: a longer text is cut, and a four-letter one gets
// four blanks after it.
void KeyText(int key, std::string_view text) {
  TShortString label(text.substr(0, std::min<std::size_t>(text.size(), 8)));
  while (label.len < 8) label.ch[label.len++] = ' ';
  SetKeyLabelText(key, label.View());
}

void ShowCommonKeys(const TIdentifyState& s) {
  const TEntityRecord& e = s.element;
  KeyText(1, EntityTypeKeyLabel(static_cast<int>(e.type)).View());
  TLayerRecord layer;
  TEntityAddress layerAddress = e.layer;
  // An opening is shown with the layer of its wall. If the wall cannot be read, the opening's own
  // layer address is used.
  if (e.type == TEntityType::wallOpen) {
    TEntityRecord wall;
    if (ReadEntity(wall, e.ownerWall)) layerAddress = wall.layer;
  }
  if (ReadLayer(layerAddress, layer)) KeyText(2, std::string_view(layer.name, kLayerNameSize));
  TShortString name;
  StyleInfoPort().GetColourNameText(e.color, true, name);
  KeyText(3, name.View());
}

// An element filled in a colour of its own says so on key 14, the colour's number in the hint.
void ShowFillColourKey(const TEntityRecord& e) {
  TAttributeRecord fill;
  // An element that knows its store has its attributes looked up there; the drawing's store serves
  // for one without.
  TRecordStore& store = e.store != nullptr ? *e.store : DrawingStore();
  if (!FindAttributeIn(store, e.attrHead, "FILLCOLR", fill)) return;
  SetKeyLabel(14, Msg(6595), true);
  TShortString hint;
  const int max = kShortStringMax;
  AssignMessageText(hint, max, Msg(6596));
  AppendSmallInt(hint, max, fill.Int);
  AppendMessageText(hint, max, Msg(4912));
  SetKeyHint(14, hint.View());
}

void ShowIdentifyKeys(const TIdentifyState& s) {
  const TEntityZValues& v = s.values;
  ClearKeyMenu();
  ShowCommonKeys(s);
  TShortString name;
  GetLineTypeName(name, s.element.linetype);
  KeyText(4, name.View());
  // The same flags are tested in Offered, so a key left blank here adopts nothing when pressed. A
  // change to one of the two places needs the same change in the other.
  if (v.showsFactor) SetKeyLabel(5, Msg(4783), true);
  if (v.showsWidth) SetKeyLabel(6, Msg(4784), true);
  if (v.showsOvershoot) SetKeyLabel(7, Msg(4785), true);
  // One height labels key 8 alone and two label keys 8 and 9. A count of 3 labels both as well,
  // but with different wording.
  if (v.count >= 1) SetKeyLabel(8, v.count == 3 ? Msg(3717) : Msg(4799), true);
  if (v.count >= 2) SetKeyLabel(9, v.count == 3 ? Msg(3718) : Msg(4800), true);
  if (s.hatched) SetKeyLabel(10, Msg(4786), true);
  if (s.linked) SetKeyLabel(11, Msg(4787), true);
  if (s.fileLinked) SetKeyLabel(12, Msg(4788), true);
  if (InNamedSelectionSet(s.element)) SetKeyLabel(13, Msg(3479), true);
  ShowFillColourKey(s.element);
  if (s.element.type == TEntityType::disTxt) SetKeyLabel(17, Msg(4296), true);
  SetKeyLabel(18, Msg(4798), true);
  ShowExitKey();
  // The module's own keys go over the mode's; the exit key has already painted the menu, so the
  // panel is painted again for them.
  if (s.objectUpdate && ObjectUpdatePort().HasUrl()) {
    ObjectUpdatePort().InitMenu();
    RefreshKeyMenu();
  }
}

void ShowIdentifyTextKeys(const TIdentifyState& s) {
  ClearKeyMenu();
  ShowCommonKeys(s);
  TLogFont font;
  if (TextMeasurePort().ReadLogFontAttribute(s.element, font)) {
    // The length is capped one short of the array, so a face name without an end mark is not read
    // past its end.
    KeyText(4, std::string_view(font.faceName, strnlen(font.faceName, sizeof font.faceName - 1)));
  } else {
    KeyText(4, s.element.font.View());
  }
  // Message numbers follow the keys: key 5 shows 4766, key 7 shows 4768 and key 9 shows 4770.
  for (int key = 5; key <= 9; ++key) SetKeyLabel(key, Msg(static_cast<std::int16_t>(4766 + key - 5)), true);
  if (s.hatched) SetKeyLabel(10, Msg(4771), true);
  if (s.linked) SetKeyLabel(11, Msg(4772), true);
  if (s.fileLinked) SetKeyLabel(12, Msg(3623), true);
  if (InNamedSelectionSet(s.element) && s.element.user0 != 100) SetKeyLabel(13, Msg(3479), true);
  SetKeyLabel(18, Msg(4773), true);
  ShowExitKey();
}

// Mode 1122's menu: the take-overs of 1120 up to key 7, then the element's own heights.
void ShowSheetKeys(const TIdentifyState& s) {
  const TEntityZValues& v = s.values;
  const TEntityType type = s.element.type;
  ClearKeyMenu();
  ShowCommonKeys(s);
  TShortString name;
  GetLineTypeName(name, s.element.linetype);
  KeyText(4, name.View());
  if (v.showsFactor) SetKeyLabel(5, Msg(4783), true);
  if (v.showsWidth) SetKeyLabel(6, Msg(4784), true);
  if (v.showsOvershoot) SetKeyLabel(7, Msg(4785), true);
  if (type == TEntityType::wall) SetKeyLabel(8, Msg(4116), true);
  if (type == TEntityType::wallOpen) SetKeyLabel(8, Msg(5896), true);
  if (s.hatched) SetKeyLabel(10, Msg(4786), true);
  if (s.linked) SetKeyLabel(11, Msg(4787), true);
  if (s.fileLinked) SetKeyLabel(12, Msg(4788), true);
  if (InNamedSelectionSet(s.element)) SetKeyLabel(13, Msg(3479), true);
  if (type != TEntityType::walljunc) {
    SetKeyLabel(15, Msg(3059), true);
    SetKeyLabel(16, Msg(3060), true);
  }
  SetKeyLabel(18, Msg(4773), true);
  ShowExitKey();
}

// The heights menus of 1122: a wall's base, height and width; an opening's sill, head and floor
// offset.
void ShowSheetHeightKeys(const TIdentifyState& s) {
  ClearKeyMenu();
  // Both heights steps share this function, so the step has to be set before the menu is drawn.
  if (s.step == kIdentifyWallHeights) {
    SetKeyLabel(1, Msg(5903), s.values.count > 0);
    SetKeyLabel(2, Msg(5904), s.values.count > 0);
    SetKeyLabel(3, Msg(5905), true);
    SetKeyLabel(18, Msg(5906), true);
  } else {
    // Keys 1, 2 and 3 show messages 5899, 5900 and 5901.
    for (int key = 1; key <= 3; ++key) SetKeyLabel(key, Msg(static_cast<std::int16_t>(5898 + key)), true);
    SetKeyLabel(18, Msg(5902), true);
  }
  ShowExitKey();
}

void ShowElementTexts(const TIdentifyState& s) {
  ShowEntityProperties(s.element, s.values, true);
  ShowEntityMeasures(s.element);
}

// The adoptions of the keys F2 to F9, by mode.
constexpr TAdoption kElementKeys[] = {TAdoption::layer,     TAdoption::colour,    TAdoption::lineType,
                                      TAdoption::factor,    TAdoption::width,     TAdoption::overshoot,
                                      TAdoption::baseHeight, TAdoption::topHeight};
// IdentifyKey indexes both tables with the key number less 2. F5 gives index 3, which is the text
// size here and the factor in kElementKeys. The order has to match the labels set by the menus.
constexpr TAdoption kTextKeys[] = {TAdoption::layer,     TAdoption::colour,    TAdoption::font,
                                   TAdoption::textSize,  TAdoption::textAngle, TAdoption::textWeight,
                                   TAdoption::textSlant, TAdoption::textAspect};

// The one gate for an element's optional values. With a count of 1 the base height passes and the
// top height is refused. Adoptions not named here pass unchecked.
bool Offered(const TIdentifyState& s, TAdoption a) {
  switch (a) {
    case TAdoption::factor: return s.values.showsFactor;
    case TAdoption::width: return s.values.showsWidth;
    case TAdoption::overshoot: return s.values.showsOvershoot;
    case TAdoption::baseHeight: return s.values.count >= 1;
    case TAdoption::topHeight: return s.values.count >= 2;
    default: return true;
  }
}

// These three need ApplyTextBarRecord afterwards, which the callers run themselves so that several
// adoptions can share one call.
bool ChangesTextBar(TAdoption a) {
  return a == TAdoption::font || a == TAdoption::textWeight || a == TAdoption::textSlant;
}

// The hatch menu's keys F1 to F7 (F6 none).
constexpr TAdoption kHatchKeys[] = {TAdoption::hatchKind,  TAdoption::hatchName,   TAdoption::hatchScale,
                                    TAdoption::hatchAngle, TAdoption::hatchOrigin, TAdoption::hatchFill};
// Runs parallel to kHatchKeys: the sixth entry pairs F7 with hatchFill. The two arrays must keep
// the same length and order.
constexpr int kHatchKeyNumbers[] = {1, 2, 3, 4, 5, 7};

// The single adoptions and the take-everything keys go through here, so an unoffered value is
// skipped in both. Callers can therefore run through a whole table without testing the element
// first.
void AdoptOne(TIdentifyState& s, TAdoption a, bool silent) {
  if (!Offered(s, a)) return;
  Adopt(a, TAdoptionSource{s.element, s.values, s.hatched ? &s.hatch : nullptr}, silent);
}

// A dimension's style or a wall dimension's.
TAdoption StyleAdoptionOf(const TEntityRecord& e) {
  return e.type == TEntityType::wallDim ? TAdoption::wallDimensionStyle : TAdoption::dimensionStyle;
}

// Silent, because both the hatch menu and the take-everything keys follow it with one message of
// their own.
void AdoptHatch(TIdentifyState& s) {
  for (TAdoption a : kHatchKeys) AdoptOne(s, a, true);
}

// Everything the mode offers at once, silently, then one message naming the element's type.
void AdoptAll(TIdentifyState& s) {
  bool textBar = false;
  if (s.text) {
    for (TAdoption a : kTextKeys) {
      AdoptOne(s, a, true);
      textBar = textBar || ChangesTextBar(a);
    }
  } else {
    for (TAdoption a : kElementKeys) AdoptOne(s, a, true);
  }
  if (s.hatched) AdoptHatch(s);
  if (!s.text && s.element.type == TEntityType::disTxt) AdoptOne(s, TAdoption::dimensionStyle, true);
  // The wall dimension's style says so even here: its settings are a command's own.
  if (!s.text && s.element.type == TEntityType::wallDim) AdoptOne(s, TAdoption::wallDimensionStyle, false);
  // Applied once after the loop, not after each of the three adoptions that affect the text bar.
  if (textBar) ApplyTextBarRecord(s.windowsFont != 0);
  TShortString text;
  const int max = kShortStringMax;
  AssignMessageText(text, max, kAdoptedAllMessage);
  AppendText(text, max, " ");
  AppendEntityTypeName(text, max, static_cast<int>(s.element.type), 0);
  AppendMessageText(text, max, kAdoptedClosing);
  ShowInfoText(text.View());
}

// The common exit for a normal end, a failed entry and a cancel. It relies on objectUpdate,
// caller, sheet and the saved settings, which EnterIdentify therefore sets before it can fail.
std::int16_t LeaveIdentify(TIdentifyState& s) {
  // Pairs with the Begin in EnterIdentify. The flag is cleared first, so End is not called twice
  // for one Begin.
  if (s.objectUpdate) {
    s.objectUpdate = 0;
    ObjectUpdatePort().End();
  }
  // This is how the pick loop gets its answer: a point makes it pick again, and the back key makes
  // it leave.
  if (s.caller != nullptr) *s.caller = s.request;
  if (s.sheet) ClearSelectionSet(kElementSheetSet);
  RestoreSettings(s.savedSelectionWord, s.savedPoint);
  ShowDefaultInfoMessage();
  return kModeLeave;
}

// Draws what the step calls for and returns the code of the mode to run next. Where an edit is
// declined, the step is set back to the menu and the function calls itself once to draw it.
std::int16_t ShowIdentify(TIdentifyState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kIdentifyWallHeights:
    case kIdentifyOpeningHeights:
      SetMenuNumber(kIdentifyMenuNumber);
      ShowSheetHeightKeys(s);
      ShowPromptMessage(kIdentifyPrompt);
      s.request = TPointRequest{};
      s.request.globalCommands = 1;
      RequestGetPointEx(kKeepDisplayMode, kIdentifyPointOptions, s.request, result);
      return result;
    case kIdentifyMenu:
      SetMenuNumber(kIdentifyMenuNumber);
      if (s.sheet) {
        ShowSheetKeys(s);
      } else if (s.text) {
        ShowIdentifyTextKeys(s);
      } else {
        ShowIdentifyKeys(s);
      }
      ShowPromptMessage(kIdentifyPrompt);
      // Refreshed on every return to the sheet menu, so the data editor follows the element after
      // an update.
      if (s.sheet) RunElementDataEditor(kElementSheetSet, kEditorRefresh);
      s.request = TPointRequest{};
      s.request.globalCommands = 1;
      RequestGetPointEx(kKeepDisplayMode, kIdentifyPointOptions, s.request, result);
      return result;
    case kIdentifyHatchMenu:
      SetMenuNumber(kIdentifyMenuNumber);
      ShowHatchKeys(true, s.hatch);
      ShowPromptMessage(kIdentifyPrompt);
      s.request = TPointRequest{};
      s.request.globalCommands = 1;
      RequestGetPointEx(kKeepDisplayMode, kIdentifyPointOptions, s.request, result);
      return result;
    case kIdentifyLinkKeys:
    case kIdentifyFileLinkKeys:
      SetMenuNumber(kIdentifyMenuNumber);
      if (s.step == kIdentifyLinkKeys) {
        ShowDbLinkKeys(s.element, true);
      } else {
        ShowDbFileLinkKeys(s.element);
      }
      ShowPromptMessage(kIdentifyPrompt);
      s.request = TPointRequest{};
      s.request.globalCommands = 1;
      RequestGetPointEx(kKeepDisplayMode, kIdentifyPointOptions, s.request, result);
      return result;
    case kIdentifySelectionSet:
      // The choice among the element's named sets: reported while it is not there.
      s.step = kIdentifyMenu;
      if (!IsModeAvailable(kChooseSelectionSetMode)) {
        ReportUnknownMode(kChooseSelectionSetMode);
        return ShowIdentify(s);
      }
      ModeParameterPointer() = &s.element;
      return kChooseSelectionSetMode;
    case kIdentifySelectByData:
      // The criteria edit runs modally here; the selection by data follows its OK.
      ShowPromptMessage(kIdentifyPrompt);
      // A false result means the criteria were not confirmed, so no selection is run and the menu
      // returns.
      if (!RunElementDataEditor(kElementSheetSet, kEditorCriteria)) {
        s.step = kIdentifyMenu;
        return ShowIdentify(s);
      }
      // Set before the other mode is requested: StepIdentify knows by this step that what comes
      // back is not a key press.
      s.step = kIdentifySelectRun;
      RequestMode1133(0, &s.element, kElementSheetSet, s.selectBlock, result);
      return result;
    case kIdentifyChangeData: {
      ShowPromptMessage(kIdentifyPrompt);
      if (!RunElementDataEditor(kElementSheetSet, kEditorChange)) {
        s.step = kIdentifyMenu;
        return ShowIdentify(s);
      }
      s.step = kIdentifyChangeRun;
      // A catalogue type whose name ends in "F" is a building part placed by a fixed point.
      const TDataSheet& sheet = ElementDataEditor().EntitySheet();
      const std::string type = GetDataSheetItemValue(sheet, 2);
      // The empty test has to stand before back(), which is undefined on an empty string. With the
      // item's flag set, a type "P12F" turns the information on, and "P12" does not.
      ShowEditDataUserInfo(GetDataSheetItemFlag(sheet, 2) != 0 && !type.empty() && type.back() == 'F');
      RequestMode1127(&ElementDataEditor().EntitySheet(), kElementSheetSet, s.updateBlock, result);
      return result;
    }
    default: return LeaveIdentify(s);
  }
}

// F1 to F3 index these tables with the key number less 1, so each needs three entries in the order
// of its menu labels.
constexpr TAdoption kWallHeightKeys[] = {TAdoption::baseHeight, TAdoption::topHeight, TAdoption::wallWidth};
constexpr TAdoption kOpeningHeightKeys[] = {TAdoption::openingSill, TAdoption::openingHead,
                                            TAdoption::openingFloorOffset};

void IdentifyKey(TIdentifyState& s, std::int16_t key);

// Mode 1122's first menu: F2 to F7 as 1120's, F8 to the element's heights, Shift+F8 everything.
void SheetKey(TIdentifyState& s, std::int16_t key) {
  const int n = FunctionKeyIndex(key);
  const TEntityType type = s.element.type;
  // The same table as mode 1120: F4 gives index 2, the line type. AdoptOne drops the key when the
  // element lacks the value.
  if (n >= 2 && n <= 7) {
    AdoptOne(s, kElementKeys[n - 2], false);
    return;
  }
  if (n == 8) {
    if (type == TEntityType::wall) s.step = kIdentifyWallHeights;
    if (type == TEntityType::wallOpen) s.step = kIdentifyOpeningHeights;
    // Returns for the other types too. Passed on to IdentifyKey, F8 on a junction or polyline
    // would adopt the base height.
    return;
  }
  if (key == kKeyShiftF5 || key == kEditorChangeProgramKey) {
    s.step = kIdentifyChangeData;
    return;
  }
  if (key == kKeyShiftF6 || key == kEditorSelectProgramKey) {
    s.step = kIdentifySelectByData;
    return;
  }
  // What is not special to the sheet goes to the common handler, for example F1 for the texts, F10
  // for the hatch and Shift+F1 for the links.
  if (key != kKeyShiftF8) {
    IdentifyKey(s, key);
    return;
  }
  // The first six entries stop before the two heights, which follow under their own count tests. A
  // wall then adds its width, and an opening its sill, head and floor offset.
  for (int i = 0; i < 6; ++i) AdoptOne(s, kElementKeys[i], true);
  if (s.values.count > 0) AdoptOne(s, TAdoption::baseHeight, true);
  if (s.values.count > 1) AdoptOne(s, TAdoption::topHeight, true);
  if (s.hatched) AdoptHatch(s);
  if (type == TEntityType::wall) AdoptOne(s, TAdoption::wallWidth, true);
  if (type == TEntityType::wallOpen)
    for (TAdoption a : kOpeningHeightKeys) AdoptOne(s, a, true);
  TShortString text;
  const int max = kShortStringMax;
  AssignMessageText(text, max, kAdoptedAllMessage);
  AppendText(text, max, " ");
  AppendEntityTypeName(text, max, static_cast<int>(type), 0);
  AppendMessageText(text, max, kAdoptedClosing);
  ShowInfoText(text.View());
}

// The back key returns to the sheet's first menu and not out of the mode. Other keys leave the
// step alone, so the heights menu stays up for further adoptions.
void SheetHeightKey(TIdentifyState& s, std::int16_t key) {
  const bool wall = s.step == kIdentifyWallHeights;
  const TAdoption* keys = wall ? kWallHeightKeys : kOpeningHeightKeys;
  if (key == kBackKey) {
    s.step = kIdentifyMenu;
    return;
  }
  if (key == kKeyShiftF8) {
    for (int i = 0; i < 3; ++i) AdoptOne(s, keys[i], true);
    ShowInfoMessage(wall ? Msg(2312) : Msg(2311));
    return;
  }
  const int n = FunctionKeyIndex(key);
  if (n >= 1 && n <= 3) AdoptOne(s, keys[n - 1], false);
}

void IdentifyKey(TIdentifyState& s, std::int16_t key) {
  const int n = FunctionKeyIndex(key);
  if (n == 1) {
    ShowElementTexts(s);
    return;
  }
  if (n >= 2 && n <= 9) {
    // F2 to F9 become index 0 to 7, the full length of both tables; the range test above keeps
    // other keys out.
    const TAdoption a = (s.text ? kTextKeys : kElementKeys)[n - 2];
    AdoptOne(s, a, false);
    if (s.text && ChangesTextBar(a)) ApplyTextBarRecord(s.windowsFont != 0);
    return;
  }
  switch (key) {
    case kKeyF10:
      // Shown once on the way in: the menu's own messages come after it.
      if (!s.hatched) break;
      s.step = kIdentifyHatchMenu;
      ShowHatchScaleAngle(s.hatch);
      break;
    case kKeyShiftF1:
      if (s.linked) s.step = kIdentifyLinkKeys;
      break;
    case kKeyShiftF2:
      if (s.fileLinked) s.step = kIdentifyFileLinkKeys;
      break;
    case kKeyShiftF3:
      if (InNamedSelectionSet(s.element)) s.step = kIdentifySelectionSet;
      break;
    // Key 14 is there to show the fill colour, and pressing it changes nothing.
    case kKeyShiftF4: break;
    case kKeyShiftF7:
      if (!s.text) AdoptOne(s, StyleAdoptionOf(s.element), false);
      break;
    case kKeyShiftF8: AdoptAll(s); break;
    default: break;
  }
}

void HatchKey(TIdentifyState& s, std::int16_t key) {
  if (key == kBackKey) {
    s.step = kIdentifyMenu;
    return;
  }
  if (key == kKeyShiftF8) {
    AdoptHatch(s);
    ShowInfoMessage(kHatchAdoptedMessage);
    return;
  }
  const int n = FunctionKeyIndex(key);
  for (std::size_t i = 0; i < std::size(kHatchKeyNumbers); ++i)
    if (kHatchKeyNumbers[i] == n) AdoptOne(s, kHatchKeys[i], false);
}

// A link's key makes it the drawing's link of its name, or starts its program.
void LinkKey(TIdentifyState& s, std::int16_t key) {
  if (key == kBackKey) {
    s.step = kIdentifyMenu;
    return;
  }
  const bool files = s.step == kIdentifyFileLinkKeys;
  const int n = FunctionKeyIndex(key);
  // The links are read afresh for each key press, with a limit that depends on the menu. Key n
  // takes entry n - 1, so the order must agree with the one used to label the keys.
  const std::vector<TEntityLinkEntry> links =
      EntityDbLinks(s.element, files, files ? kDbFileLinkKeysMax : kDbLinkKeysMax);
  // Drops keys beyond the links present: with two links, F3 does nothing.
  if (n < 1 || n > static_cast<int>(links.size())) return;
  const TEntityLinkEntry& entry = links[static_cast<std::size_t>(n - 1)];
  if (files) {
    // A file link is started, while an ordinary one is written to the drawing, with its hint shown
    // only if the write succeeds.
    OpenDbLink(entry.link);
  } else if (WriteDrawingDbLink(entry.name.View(), entry.link, false)) {
    ShowInfoText(DbLinkHint(entry.link).View());
  }
}

bool ReloadSheetElement(TIdentifyState& s);

std::int16_t StepIdentify(TIdentifyState& s) {
  // Taken before the step is changed below, so it tells whether the answer in s.request belongs to
  // a menu.
  const bool menu = s.step == kIdentifyMenu || s.step == kIdentifyHatchMenu || s.step == kIdentifyLinkKeys ||
                    s.step == kIdentifyFileLinkKeys || s.step == kIdentifyWallHeights ||
                    s.step == kIdentifyOpeningHeights;
  if (s.step == kIdentifyChangeRun) {
    // The update may have changed the element, or removed it.
    ShowEditDataUserInfo(false);
    if (!ReloadSheetElement(s)) {
      // The request still holds the key that started the update, for instance Shift+F5. The pick
      // loop has no use for that key and prompts for another point.
      s.step = kIdentifyLeave;
      return ShowIdentify(s);
    }
  }
  // After another mode has run, s.request still holds the old key. Reading it again would start
  // the same command once more.
  if (!menu) {
    s.step = kIdentifyMenu;
    return ShowIdentify(s);
  }
  // The object update module is offered each key first, the back key included. If it takes the
  // key, the menu is drawn again and the mode's own handling is skipped; points are not offered to
  // it.
  if (s.objectUpdate && s.request.kind != kPointGiven && ObjectUpdatePort().HasUrl() &&
      ObjectUpdatePort().Command(s.request.key))
    return ShowIdentify(s);
  // A point leaves from whichever menu is up, so that the pick loop can use it. The back key
  // leaves from the first menu only; the handlers of the other menus turn it into a step back.
  if (s.request.kind == kPointGiven || (s.step == kIdentifyMenu && s.request.key == kBackKey)) {
    s.step = kIdentifyLeave;
    return ShowIdentify(s);
  }
  switch (s.step) {
    case kIdentifyHatchMenu: HatchKey(s, s.request.key); break;
    case kIdentifyWallHeights:
    case kIdentifyOpeningHeights: SheetHeightKey(s, s.request.key); break;
    case kIdentifyMenu:
      if (s.sheet) {
        SheetKey(s, s.request.key);
      } else {
        IdentifyKey(s, s.request.key);
      }
      break;
    default: LinkKey(s, s.request.key); break;
  }
  return ShowIdentify(s);
}

// The element of 1122 read afresh from the record handed over (a polyline's hole as the hole).
bool ReadSheetElement(const TEntityRecord* given, TEntityRecord& element) {
  if (given == nullptr) return false;
  // A polyline with a nil layer address is a hole and has to be read as a sub-contour.
  if (given->type == TEntityType::polyline && IsNilAddress(given->layer))
    return ReadSubContour(element, given->addr, DrawingStore());
  return ReadEntity(element, given->addr);
}

// The overloads let EnterIdentify treat the three request blocks alike. A null block or an
// unreadable element gives false, which ends the mode before a menu is shown.
bool ReadBlockElement(TMode1120Request* io, TEntityRecord& element) {
  return io != nullptr && ReadIdentifiedElement(io->record, element);
}
bool ReadBlockElement(TMode1121Request* io, TEntityRecord& element) {
  return io != nullptr && ReadIdentifiedElement(io->record, element);
}
bool ReadBlockElement(TMode1122Request* io, TEntityRecord& element) {
  return io != nullptr && ReadSheetElement(static_cast<const TEntityRecord*>(io->pointer), element);
}
TPointRequest* CallerRequest(TMode1120Request* io) { return io != nullptr ? static_cast<TPointRequest*>(io->pointer) : nullptr; }
TPointRequest* CallerRequest(TMode1121Request* io) { return io != nullptr ? static_cast<TPointRequest*>(io->pointer) : nullptr; }
// In this block the first pointer holds the element, so the caller's request is in the second one.
TPointRequest* CallerRequest(TMode1122Request* io) { return io != nullptr ? static_cast<TPointRequest*>(io->pointer2) : nullptr; }

// The element's data, heights, hatch and links as the keys offer them; its information shown.
void LoadIdentified(TIdentifyState& s) {
  TLogFont font;
  s.windowsFont = TextMeasurePort().ReadLogFontAttribute(s.element, font) ? 1 : 0;
  s.values = GetEntityZValues(s.element);
  // Filled with defaults first, so the header is defined even when the element has no hatch.
  InitHatchHeader(s.hatch);
  s.hatched = ReadEntityHatchHeader(s.element, s.hatch) ? 1 : 0;
  s.linked = HasDbLink(s.element) ? 1 : 0;
  // Asks for one entry at most, since the question is merely whether there is a file link.
  s.fileLinked = s.linked && !EntityDbLinks(s.element, true, 1).empty() ? 1 : 0;
  SetCalcConstant(4, s.values.base);
  SetCalcConstant(5, s.values.top);
  if (s.sheet) {
    // The identified element is set 12's only member while the command runs.
    ClearSelectionSet(kElementSheetSet);
    // The record read before the set was emptied still says it is a member.
    s.element.ss = static_cast<std::uint16_t>(s.element.ss & ~(1u << kElementSheetSet));
    // Clearing the bit beforehand touches that one set: with set 12, an ss of 0x1003 becomes
    // 0x0003 and the named sets stay.
    AddToSelectionSet(kElementSheetSet, s.element);
  }
  ShowElementTexts(s);
}

bool ReloadSheetElement(TIdentifyState& s) {
  // A copy is needed because the read writes into s.element while it still takes the type, layer
  // and address from the given record.
  const TEntityRecord given = s.element;
  if (!ReadSheetElement(&given, s.element)) return false;
  LoadIdentified(s);
  return true;
}

// The three modes take the element (1120 and 1121 in their record, 1122 by its record's address)
// and the caller's point request.
template <class TBlock>
std::int16_t EnterIdentify(TIdentifyState& s, TBlock* io, bool text) {
  s.text = text ? 1 : 0;
  // Cleared before the element is read, since a failed entry goes through LeaveIdentify, which
  // would otherwise call End without a Begin.
  s.objectUpdate = 0;
  s.sheet = std::is_same_v<TBlock, TMode1122Request> ? 1 : 0;
  SaveSettings(s.savedSelectionWord, s.savedPoint);
  // Set before the read, so that the back key of a failed entry reaches the caller. The pick loop
  // answers that key by leaving as well.
  s.caller = CallerRequest(io);
  if (!ReadBlockElement(io, s.element)) {
    // Nothing to show: the caller gets a Shift+F10 back.
    s.request.kind = kPointKeyEnded;
    s.request.key = kBackKey;
    s.step = kIdentifyLeave;
    return ShowIdentify(s);
  }
  LoadIdentified(s);
  // The object update module runs for mode 1120 alone; text and sheet elements skip it.
  if (!s.text && !s.sheet) {
    s.objectUpdate = 1;
    ObjectUpdatePort().Begin(s.element);
  }
  s.step = kIdentifyMenu;
  return ShowIdentify(s);
}

}  // namespace identify_modes
}  // namespace

namespace {

// The polyline's hole nearer to the point than its outline, when there is one; the walk along its
// holes is bounded by the store's slots.
void TakeNearerHole(TEntityRecord& polyline, const TVec3& point) {
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::pick);
  // The outline's distance is the one to beat. Squared distances order the same way as plain ones,
  // so no roots are needed: with 9 for the outline and holes at 4 and 6, the hole at 4 wins.
  float nearest = EntityDistanceSq(context, polyline, point);
  TRecordStore& store = RecordStoreOf(polyline);
  TEntityRecord hole, nearer;
  bool found = false;
  TEntityAddress at = polyline.firstVoid;
  for (std::int32_t steps = TotalSlotCount(); steps > 0 && !IsNilAddress(at); --steps) {
    // An unreadable hole ends the walk, and the nearest one found so far still counts.
    if (!ReadSubContour(hole, at, store)) break;
    const float d = EntityDistanceSq(context, hole, point);
    // Strictly nearer, so on a tie the outline or the earlier hole is kept.
    if (d < nearest) {
      nearest = d;
      nearer = hole;
      found = true;
    }
    at = hole.next;
  }
  // Replaced after the walk, so that the distances and the store come from the outline's record
  // throughout.
  if (found) polyline = nearer;
}

}  // namespace

// Searches with a scope of all layers, then refines the hit: a polyline may give way to one of its
// holes, and a wall to an item in it. False means that nothing was found at the point.
bool PickElement(TEntityRecord& record, const TVec3& point) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  if (!PickNearestEntityIn(record, point, filter, false, NilAddress())) return false;
  if (record.type == TEntityType::polyline) TakeNearerHole(record, point);
  if (record.type == TEntityType::wall) {
    TEntityFilter items;
    InitEntityFilter(items);
    SetFilterWallItems(items, record);
    TEntityRecord item;
    // The wall itself stays the result when none of its items is found at the point.
    if (PickNearestEntityIn(item, point, items, false, NilAddress())) record = item;
  }
  return true;
}

// A polyline's hole has no layer: it is read as the hole it is.
void PutIdentifiedElement(const TEntityRecord& element, std::uint8_t (&record)[kMode1120RecordSize]) {
  // Layout of the record: the mark in byte 0, the address from byte 1 and the hole flag in byte 5.
  // ReadIdentifiedElement depends on these places. The remaining bytes are not written, so the
  // caller clears the array first, as Show does.
  record[0] = identify_modes::kElementMark;
  StoreAddress(record + 1, element.addr);
  record[5] = element.type == TEntityType::polyline && IsNilAddress(element.layer) ? 1 : 0;
}

bool ReadIdentifiedElement(const std::uint8_t (&record)[kMode1120RecordSize], TEntityRecord& element) {
  // Without the mark the bytes are not taken as an address, and the mode that asked ends as if
  // there were no element.
  if (record[0] != identify_modes::kElementMark) return false;
  // The flag replaces the layer test used elsewhere, because the packed record carries the address
  // but not the layer.
  if (record[5] != 0) return ReadSubContour(element, LoadAddress(record + 1), DrawingStore());
  return ReadEntity(element, LoadAddress(record + 1));
}

void RegisterIdentifyModes() {
  using namespace identify_modes;
  // Binds the loop's three functions to its mode. Cancel runs the same clean-up as a normal exit,
  // so the highlight and the saved settings are dealt with there too.
  RegisterMode(kElementDataMode, DefineMode<TElementDataState, TIdentifyRequest*>(Enter, Step, Cancel));
  RegisterMode(kIdentifyElementMode,
               DefineMode<TIdentifyState, TMode1120Request*>(
                   [](TIdentifyState& s, TMode1120Request* io) { return EnterIdentify(s, io, false); },
                   [](TIdentifyState& s, TMode1120Request*) { return StepIdentify(s); },
                   [](TIdentifyState& s, TMode1120Request*) { LeaveIdentify(s); }));
  RegisterMode(kIdentifyTextMode,
               DefineMode<TIdentifyState, TMode1121Request*>(
                   [](TIdentifyState& s, TMode1121Request* io) { return EnterIdentify(s, io, true); },
                   [](TIdentifyState& s, TMode1121Request*) { return StepIdentify(s); },
                   [](TIdentifyState& s, TMode1121Request*) { LeaveIdentify(s); }));
  // Passes false for text like mode 1120; EnterIdentify tells the two apart by the type of the
  // request block. The lambdas fix that type while the three modes share state and functions, so a
  // change to StepIdentify or LeaveIdentify affects them all.
  RegisterMode(kElementSheetMode,
               DefineMode<TIdentifyState, TMode1122Request*>(
                   [](TIdentifyState& s, TMode1122Request* io) { return EnterIdentify(s, io, false); },
                   [](TIdentifyState& s, TMode1122Request*) { return StepIdentify(s); },
                   [](TIdentifyState& s, TMode1122Request*) { LeaveIdentify(s); }));
}

}  // namespace kv
