/*
 * Lets the user choose a layer by function key, typed name, name pattern or a picked entity, as a
 * mode that moves between a layer menu, a menu of pattern values and a menu of pattern shapes. Ask
 * shows the current step and requests input; StepLayerSelect passes the answer to that step's
 * handler, which asks again, changes step or ends the mode. Mode 521 wraps mode 520 and copies its
 * result. The pattern and the page start live in the drawing settings, while the frame holds the
 * rest. StartSelect must run before the first Ask, and EndSelect undoes its temporary changes.
 */
#include "database/layers/layer_select_modes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/zone_layer_mode.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr int kHintPauseWhileChoosing = 100;  // milliseconds
constexpr std::int16_t kNameInputMax = 80;
constexpr std::int16_t kPatternInputMax = kLayerPatternLength;
// Shapes fix 1 to 7 leading positions; fixing all 8 would leave no "?" in the pattern.
constexpr int kShapeKeys = 7;

// ---- Menu pages ---------------------------------------------------------------------------------

// "<2451><name><2453><owner>" or "<2451><name><2455>", then "<2454><level>/0".
TShortString LayerKeyHint(std::string_view name, const TShortString* owner, int accessLevel) {
  TShortString hint;
  AssignMessageText(hint, kShortStringMax, Msg(2451));
  AppendText(hint, kShortStringMax, name);
  if (owner) {
    AppendMessageText(hint, kShortStringMax, Msg(2453));
    // A copy is padded, so the caller's owner text keeps its length.
    TShortString padded = *owner;
    PadStringTo(padded, kShortStringMax, kLayerNameSize, ' ');
    AppendText(hint, kShortStringMax, padded.View());
  } else {
    AppendMessageText(hint, kShortStringMax, Msg(2455));
  }
  AppendMessageText(hint, kShortStringMax, Msg(2454));
  AppendInteger(hint, kShortStringMax, accessLevel);
  AppendText(hint, kShortStringMax, "/0");
  return hint;
}

// Keys 16 and 17 of a layer page: the other pages, or on the first and last page the steps of
// the pattern (tried on a copy).
template <class Step>
void ShowPageKeys(std::int16_t first, bool more, TLayerMenuPage& page, const TLayerPattern& pattern, Step step) {
  page.nextPage = more;
  page.previousPage = first != 0;
  if (more) {
    SetKeyLabel(17, kNextPageMessage, true);
  } else {
    TLayerPattern key = pattern;
    page.stepUp = step(key, true);
    if (page.stepUp) SetKeyLabel(17, Msg(4168), true);
  }
  if (first != 0) {
    SetKeyLabel(16, kPreviousPageMessage, true);
  } else {
    TLayerPattern key = pattern;
    page.stepDown = step(key, false);
    if (page.stepDown) SetKeyLabel(16, Msg(4169), true);
  }
}

void StartPage(TLayerMenuPage& page) {
  // Clears the page flags along with the items, so the handlers cannot act on flags of the menu
  // shown before.
  page = TLayerMenuPage{};
  ClearKeyMenu();
}

void PutItem(TLayerMenuPage& page, const char* name) {
  // The name must have 8 readable characters and the page a free place; the callers test itemCount
  // before they come here.
  std::memcpy(page.items[page.itemCount].data(), name, kLayerPatternLength);
  ++page.itemCount;
}

// The values of the key's fixed part from the smallest on, `first` of them skipped, on the keys.
template <class Step>
void ShowValues(std::int16_t& first, TLayerMenuPage& page, const TLayerPattern& pattern, Step step) {
  StartPage(page);
  TLayerPattern key = pattern;
  for (char& c : key) {
    if (c != '?') c = ' ';
  }
  std::int16_t skipped = 0;
  bool have = step(key);
  while (have && skipped < first) {
    ++skipped;
    have = step(key);
  }
  // The caller gets back the number really skipped: a start of 30 with only 12 values becomes 12.
  first = skipped;
  while (have && page.itemCount < kLayerMenuKeys) {
    SetKeyLabelText(page.itemCount + 1, PatternView(key));
    PutItem(page, key.data());
    have = step(key);
  }
  // The loop reads one value ahead, so a value still in hand means there is another page.
  page.nextPage = have;
  page.previousPage = first != 0;
  if (page.nextPage) SetKeyLabel(17, kNextPageMessage, true);
  if (page.previousPage) SetKeyLabel(16, kPreviousPageMessage, true);
}

// ---- Mode 520 -----------------------------------------------------------------------------------

enum TSelectStep : std::int16_t { kLayerMenu = 1, kGlobalCommand = 2, kKeyValues = 3, kKeyShapes = 4 };

// The frame of mode 520: plain data, dropped without a destructor.
struct TLayerSelectState {
  std::int16_t step;
  std::uint8_t listForm;     // this frame made the selection list
  std::uint8_t highlighted;  // the picked entity is highlighted
  std::uint8_t inCommand;    // a global command runs
  // The hint pause found on entry, put back by EndSelect.
  std::int32_t hintPause;
  // The key whose values the value menu lists; its non-"?" characters matter there only as marks
  // of fixed positions.
  TLayerPattern currentKey;
  // The layer of the picked entity, then the entity itself, which is needed later to remove its
  // highlight and to pick again from the same place.
  TEntityAddress picked, pickedEntity;
  // Without trailing blanks; empty as long as nothing has been picked.
  TShortString pickedName;
  // The edit request receives a pointer to this text, so it has to live in the frame and not in
  // Ask.
  TShortString input;
  TStringOrPointRequest inputBlock;
  // Receives the word of the global command, which StepLayerSelect compares with the codes that
  // change layers.
  std::int16_t commandWord;
  TLayerMenuPage page;
};
// A member that needs a destructor, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<TLayerSelectState>);

void ShowMenuPage(TLayerSelectState& s, bool editableOnly) {
  // The page function may lower the start to what the layers allow. Writing it back makes the
  // paging keys count from the page really shown.
  std::int16_t first = DrawingSettings().LayerPageFirst();
  const TLayerPattern pattern = GetLayerPattern();
  if (s.listForm) {
    ShowListMenuPage(first, s.page, editableOnly, pattern);
  } else {
    ShowLayerMenuPage(first, s.page, editableOnly, pattern);
  }
  DrawingSettings().SetLayerPageFirst(first);
}

void ShowValueMenu(TLayerSelectState& s, bool editableOnly) {
  std::int16_t first = DrawingSettings().LayerPageFirst();
  if (s.listForm) {
    ShowListKeyValueMenu(first, s.page, editableOnly, s.currentKey);
  } else {
    ShowKeyValueMenu(first, s.page, editableOnly, s.currentKey);
  }
  DrawingSettings().SetLayerPageFirst(first);
}

TLayerPattern Shape(int n) {
  TLayerPattern shape = kAnyLayerPattern;
  for (int i = 0; i < n && i < kLayerPatternLength; ++i) shape[i] = '#';
  return shape;
}

void RemoveHighlight(TLayerSelectState& s) {
  // The flag makes a second call do nothing, so the handlers and EndSelect can both call this.
  if (!s.highlighted) return;
  s.highlighted = 0;
  TEntityRecord record;
  // The entity is read again because only its address is kept; if it can no longer be read,
  // nothing is drawn.
  if (ReadEntity(record, s.pickedEntity)) LayerDisplayPort().DrawEntityHighlight(record, false);
}

void FillList(bool editableOnly) {
  // The old list has to go first, since CreateLayerSelectionList refuses while one exists.
  ClearLayerSelectionList();
  CreateLayerSelectionList();
  FillLayerSelectionList(kAnyLayerPattern, editableOnly);
}

void EndSelect(TLayerSelectState& s) {
  LayerShellPort().SetHintPause(s.hintPause);
  RemoveHighlight(s);
  // Only the frame that made the list frees it. A frame working beside someone else's list leaves
  // that one alone.
  if (s.listForm) ClearLayerSelectionList();
  s.listForm = 0;
}

std::int16_t Chosen(TLayerSelectState& s, TLayerSelectRequest& request, TEntityAddress layer) {
  request.resultKind = kLayerChosen;
  request.layer = layer;
  EndSelect(s);
  return kModeLeave;
}

std::int16_t KeyEnded(TLayerSelectState& s, TLayerSelectRequest& request, std::int16_t key) {
  request.resultKind = kLayerKeyEnded;
  request.key = key;
  EndSelect(s);
  return kModeLeave;
}

// Shows what the step offers and asks for its input; the global-command step runs the key.
std::int16_t Ask(TLayerSelectState& s, TLayerSelectRequest& request, std::int16_t key = 0) {
  std::int16_t result = kModeLeave;
  const bool editableOnly = request.editableOnly != 0;
  switch (s.step) {
    case kGlobalCommand:
      // Tells StepLayerSelect that the next return comes from the command and not from an input,
      // so the old input block is not evaluated.
      s.inCommand = 1;
      RequestGlobalCommand(key, s.commandWord, result);
      return result;
    case kLayerMenu: {
      ShowMenuPage(s, editableOnly);
      SetToggleKeyLabel(19, Msg(4165), GetLayerPattern() != kAnyLayerPattern, true);
      ShowExitKey();
      TShortString prompt;
      // The two messages enclose the prompt only when the caller asked for it; mode 521 does so
      // for a prompt given by number.
      if (request.bracket) AssignMessageText(prompt, kShortStringMax, Msg(129));
      AppendText(prompt, kShortStringMax, request.prompt.View());
      if (request.bracket) AppendMessageText(prompt, kShortStringMax, Msg(130));
      ShowInputLine(prompt.View());
      // Offers the picked layer's name as the input, so confirming it unchanged chooses that
      // layer.
      s.input = s.pickedName;
      // A fresh block, so that a point or result kind of the previous round is not taken for a new
      // answer.
      s.inputBlock = TStringOrPointRequest{};
      RequestEditStringOrPoint(&s.input, kNameInputMax, s.inputBlock, result);
      return result;
    }
    case kKeyValues: {
      ShowValueMenu(s, editableOnly);
      SetKeyLabel(18, Msg(4166), true);
      SetKeyLabel(19, Msg(4167), true);
      ShowExitKey();
      ShowPromptMessage(Msg(2412));
      // The text offered is the active pattern, while the keys above list values of currentKey;
      // the two differ after a shape was chosen.
      s.input = TShortString(PatternView(GetLayerPattern()));
      s.inputBlock = TStringOrPointRequest{};
      RequestEditStringOrPoint(&s.input, kPatternInputMax, s.inputBlock, result);
      return result;
    }
    default: {
      StartPage(s.page);
      for (int n = 1; n <= kShapeKeys; ++n) SetKeyLabelText(n, PatternView(Shape(n)));
      ShowExitKey();
      ShowPromptMessage(Msg(2413));
      TLayerPattern shown = s.currentKey;
      for (char& c : shown) {
        if (c != '?') c = '#';
      }
      s.input = TShortString(PatternView(shown));
      s.inputBlock = TStringOrPointRequest{};
      RequestEditStringOrPoint(&s.input, kPatternInputMax, s.inputBlock, result);
      return result;
    }
  }
}

std::int16_t Goto(TLayerSelectState& s, TLayerSelectRequest& request, TSelectStep step, std::int16_t key = 0) {
  s.step = step;
  return Ask(s, request, key);
}

// Paging back may subtract more than the current start, so a negative result becomes the first
// page.
void SetPageFirst(std::int16_t first) { DrawingSettings().SetLayerPageFirst(std::max<std::int16_t>(first, 0)); }

// The active pattern one value of its fixed part down or up.
bool StepActivePattern(const TLayerSelectState& s, bool editableOnly, bool up) {
  // Works on a copy, and the active pattern changes only when a step was found.
  TLayerPattern key = GetLayerPattern();
  const bool stepped = s.listForm ? StepListPatternKey(key, editableOnly, up) : StepPatternKey(key, editableOnly, up);
  if (stepped) ActivateLayerPattern(key);
  return stepped;
}

std::int16_t OnLayerMenu(TLayerSelectState& s, TLayerSelectRequest& request) {
  const bool editableOnly = request.editableOnly != 0;
  const TStringOrPointRequest& in = s.inputBlock;
  if (in.pointGiven) {
    // The old highlight goes before the pick, because a successful pick draws its own at once.
    RemoveHighlight(s);
    TEntityAddress layer;
    TShortString name;
    TEntityRecord picked;
    const TVec3 point{in.point[0], in.point[1], in.point[2]};
    // The entity of the last pick is passed as the previous one, and pickedEntity is replaced only
    // after success.
    if (PickLayerOfEntity(point, s.pickedEntity, layer, name, picked)) {
      s.picked = layer;
      s.pickedEntity = picked.addr;
      // Trimmed here so that it can equal the trimmed input when the user confirms.
      s.pickedName = TShortString(TrimRightSpaces(name.View()));
      s.highlighted = 1;
    }
    return Ask(s, request);
  }
  if (in.resultKind == kInputDone) {
    // A picked layer answers as a typed name would: not when the caller asked for an editable one
    // and it is locked.
    if (!s.pickedName.Empty() && TrimRightSpaces(s.input.View()) == s.pickedName.View() &&
        (!editableOnly || IsLayerEditableFor(s.picked))) {
      return Chosen(s, request, s.picked);
    }
    TEntityAddress layer;
    // False covers a text taken as a pattern as well as an unknown name; asking again shows the
    // menu under whatever pattern is now active.
    if (FindLayerOrPattern(s.input.View(), layer, editableOnly)) return Chosen(s, request, layer);
    return Ask(s, request);
  }
  const std::int16_t key = in.endKey;
  const std::int16_t n = FunctionKeyIndex(key);
  const std::int16_t first = DrawingSettings().LayerPageFirst();
  if (n >= 1 && n <= kLayerMenuKeys) {
    TEntityAddress layer;
    if (LayerOfMenuKey(key, layer, editableOnly)) return Chosen(s, request, layer);
    // A layer key without a layer behind it is passed on as a global command.
    return Goto(s, request, kGlobalCommand, key);
  }
  if (n == 16 || key == kPageUpKey) {
    if (s.page.previousPage) {
      SetPageFirst(static_cast<std::int16_t>(first - kLayerMenuKeys));
    } else if (s.page.stepDown) {
      // The page start needs no reset here: stepDown is offered only on a page that starts at 0.
      StepActivePattern(s, editableOnly, false);
    }
    return Ask(s, request);
  }
  if (n == 17 || key == kPageDownKey) {
    if (s.page.nextPage) {
      SetPageFirst(static_cast<std::int16_t>(first + kLayerMenuKeys));
    } else if (s.page.stepUp && StepActivePattern(s, editableOnly, true)) {
      // stepUp is offered on the last page, whose start may be well above 0, so the new pattern's
      // layers are shown from the first.
      SetPageFirst(0);
    }
    return Ask(s, request);
  }
  if (n == 19) {
    s.currentKey = GetLayerPattern();
    // Both menus use the same start index, but it counts layers in one and values in the other.
    SetPageFirst(0);
    return Goto(s, request, kKeyValues);
  }
  if (n == 20) return KeyEnded(s, request, key);
  return Goto(s, request, kGlobalCommand, key);
}

std::int16_t OnKeyValues(TLayerSelectState& s, TLayerSelectRequest& request) {
  const TStringOrPointRequest& in = s.inputBlock;
  if (in.pointGiven) return Ask(s, request);
  if (in.resultKind == kInputDone) {
    // Only a text with a wildcard is accepted. "*" is accepted too and switches the pattern off.
    if (!SetLayerPattern(s.input.View())) return Ask(s, request);
    ShowLayerPattern();
    return Goto(s, request, kLayerMenu);
  }
  const std::int16_t key = in.endKey;
  const std::int16_t n = FunctionKeyIndex(key);
  const std::int16_t first = DrawingSettings().LayerPageFirst();
  // When there is no such page the key falls through to the end and runs as a global command.
  if ((n == 16 || key == kPageUpKey) && s.page.previousPage) {
    SetPageFirst(static_cast<std::int16_t>(first - kLayerMenuKeys));
    return Ask(s, request);
  }
  if ((n == 17 || key == kPageDownKey) && s.page.nextPage) {
    SetPageFirst(static_cast<std::int16_t>(first + kLayerMenuKeys));
    return Ask(s, request);
  }
  if (n == 18) return Goto(s, request, kKeyShapes);
  if (n == 19 || n == 20 || (n >= 1 && n <= s.page.itemCount)) {
    if (n == 19) DrawingSettings().SetLayerPatternOn(false);
    // Keys 19 and 20 lie above the item keys, so this index stays within the items filled for the
    // page.
    if (n <= kLayerMenuKeys) ActivateLayerPattern(s.page.items[n - 1]);
    SetPageFirst(0);
    // Key 20 goes back with the pattern unchanged, so there is nothing to report.
    if (n != 20) ShowLayerPattern();
    return Goto(s, request, kLayerMenu);
  }
  return Goto(s, request, kGlobalCommand, key);
}

std::int16_t OnKeyShapes(TLayerSelectState& s, TLayerSelectRequest& request) {
  const TStringOrPointRequest& in = s.inputBlock;
  if (in.pointGiven) return Ask(s, request);
  if (in.resultKind == kInputDone) {
    // The text is taken as typed, without the "*" rule. The blanks that fill it up are fixed
    // positions as well: "#?" fixes position 1 and positions 3 to 8.
    TLayerPattern typed;
    typed.fill(' ');
    const std::string_view text = s.input.View().substr(0, kLayerPatternLength);
    std::copy(text.begin(), text.end(), typed.begin());
    // With "?" everywhere there is no fixed position whose values could be listed.
    if (typed == kAnyLayerPattern) return Ask(s, request);
    s.currentKey = typed;
    SetPageFirst(0);
    return Goto(s, request, kKeyValues);
  }
  const std::int16_t key = in.endKey;
  const std::int16_t n = FunctionKeyIndex(key);
  if (n >= 1 && n <= kShapeKeys) {
    s.currentKey = Shape(n);
    SetPageFirst(0);
    return Goto(s, request, kKeyValues);
  }
  // Must come before the next test, which would otherwise end the mode for key 20 as well.
  if (n == 20) return Goto(s, request, kLayerMenu);
  if (n >= 8) return KeyEnded(s, request, key);
  return Goto(s, request, kGlobalCommand, key);
}

void StartSelect(TLayerSelectState& s, const TLayerSelectRequest& request) {
  const bool editableOnly = request.editableOnly != 0;
  // The old pause is saved before the shorter wait of this mode replaces it.
  s.hintPause = LayerShellPort().HintPause();
  LayerShellPort().SetHintPause(kHintPauseWhileChoosing);
  TDrawingSettings& settings = DrawingSettings();
  char stored[kLayerPatternLength];
  settings.LayerPattern(stored);
  if (std::memchr(stored, '?', kLayerPatternLength) == nullptr) {
    std::memcpy(stored, kAnyLayerPattern.data(), kLayerPatternLength);
    settings.SetLayerPattern(stored);
  }
  // Keeps the menu from opening empty under a pattern that fits no layer. Locked layers count here
  // even when only editable ones are wanted.
  if (settings.LayerPatternOn() && CountMatchingLayers(GetLayerPattern(), false) == 0) {
    settings.SetLayerPatternOn(false);
  }
  // Taken after the two corrections above, so it reflects the pattern the menu starts with.
  s.currentKey = GetLayerPattern();
  s.picked = s.pickedEntity = NilAddress();
  s.pickedName = TShortString();
  // When a list already exists, this frame leaves it alone and reads the drawing's layers
  // directly.
  s.listForm = CreateLayerSelectionList() ? 1 : 0;
  // Filled without the pattern, which is applied as pages are shown, so changing the pattern needs
  // no refill. The editable test is made here and stays as it was at filling time.
  if (s.listForm) FillLayerSelectionList(kAnyLayerPattern, editableOnly);
  s.step = kLayerMenu;
}

// ---- Mode 521 -----------------------------------------------------------------------------------

struct TLayerRequestState {
  // Mode 520 writes its answer into this block, so it must live as long as the frame of mode 521.
  TLayerSelectRequest select;
};
static_assert(std::is_trivially_destructible_v<TLayerRequestState>);

}  // namespace

void RequestMode520(std::string_view prompt, void* data, std::uint8_t bracket, TLayerSelectRequest& block,
                    std::int16_t& result) {
  TLayerSelectRequest& b = AimModeRequest(block, kLayerSelectMode, result);
  b.prompt = TShortString(prompt);
  b.data = data;
  b.bracket = bracket;
  // A caller that wants only editable layers sets this after the call, as EnterLayerRequest does.
  b.editableOnly = 0;
}

// A prompt of 0 keeps the text already on the input line.
void RequestMode521(std::int16_t prompt, void* data, TLayerRequest& block, std::int16_t& result) {
  TLayerRequest& b = AimModeRequest(block, kLayerRequestMode, result);
  b.prompt = prompt;
  b.data = data;
  b.editableOnly = 0;
}

// ---- The steps of the choice --------------------------------------------------------------------

bool FindLayerOrPattern(std::string_view text, TEntityAddress& layer, bool editableOnly) {
  TEntityAddress found;
  // A locked layer, when an editable one is wanted, is treated like an unknown name: the text is
  // tried as a pattern and then reported. The output is written only on success.
  if (FindLayerByName(text, found) && (!editableOnly || IsLayerEditableFor(found))) {
    layer = found;
    return true;
  }
  if (SetLayerPattern(text)) {
    DrawingSettings().SetLayerPageFirst(0);
    ShowLayerPattern();
    return false;
  }
  ShowInfoMessage(kUnknownLayerMessage);
  return false;
}

bool LayerOfMenuKey(std::int16_t key, TEntityAddress& layer, bool editableOnly) {
  layer = NilAddress();
  const std::int16_t n = FunctionKeyIndex(key);
  if (n < 1 || n > kLayerMenuKeys) return false;
  // Key 3 with a page start of 15 asks for the 18th matching layer.
  const int wanted = n + std::max<int>(DrawingSettings().LayerPageFirst(), 0);
  const TLayerPattern pattern = GetLayerPattern();
  // Counts again with the pattern and the editable test used for the page; a different filter
  // would give the key another layer than its label shows.
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord record;
  for (int i = 1; NextMatchingLayer(at, record, pattern, editableOnly); ++i) {
    if (i == wanted) {
      layer = record.addr;
      return true;
    }
  }
  return false;
}

bool PickLayerOfEntity(const TVec3& point, TEntityAddress previous, TEntityAddress& layer, TShortString& name,
                       TEntityRecord& picked) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeVisibleLayers);
  if (!PickNearestEntityIn(picked, point, filter, true, previous)) return false;
  TLayerRecord record;
  // The layer is read before the highlight is drawn, so a failure here leaves nothing highlighted.
  if (!ReadLayer(picked.layer, record)) return false;
  LayerDisplayPort().DrawEntityHighlight(picked, true);
  layer = record.addr;
  name = TShortString(std::string_view(record.name, kLayerNameSize));
  return true;
}

void ShowLayerMenuPage(std::int16_t& first, TLayerMenuPage& page, bool editableOnly, const TLayerPattern& pattern) {
  StartPage(page);
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  std::int16_t skipped = 0;
  bool have = NextMatchingLayer(at, layer, pattern, editableOnly);
  while (have && skipped < first) {
    ++skipped;
    have = NextMatchingLayer(at, layer, pattern, editableOnly);
  }
  // As in ShowValues, the start comes back lowered when fewer layers match than were to be
  // skipped.
  first = skipped;
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  while (have && page.itemCount < kLayerMenuKeys) {
    const int n = page.itemCount + 1;
    const std::string_view name(layer.name, kLayerNameSize);
    // Ranks the states as MakeSelectionEntry does, so a layer looks the same whichever source the
    // menu uses.
    const int state = SameAddress(layer.addr, current) ? kEntryCurrentLayer
                      : layer.Visible                   ? kEntryVisible
                                                        : kEntryHidden;
    SetKeyLabelState(n, name, state);
    TShortString owner;
    const bool owned = GetLayerOwnerName(layer, owner);
    SetKeyHint(n, LayerKeyHint(name, owned ? &owner : nullptr, GetLayerAccessLevel(layer)).View());
    PutItem(page, layer.name);
    have = NextMatchingLayer(at, layer, pattern, editableOnly);
  }
  ShowPageKeys(first, have, page, pattern,
               [&](TLayerPattern& key, bool up) { return StepPatternKey(key, editableOnly, up); });
}

void ShowListMenuPage(std::int16_t& first, TLayerMenuPage& page, bool editableOnly, const TLayerPattern& pattern) {
  StartPage(page);
  int index = 1;
  TSelectionListEntry entry;
  std::int16_t skipped = 0;
  bool have = NextMatchingListEntry(index, entry, pattern, editableOnly);
  while (have && skipped < first) {
    ++skipped;
    have = NextMatchingListEntry(index, entry, pattern, editableOnly);
  }
  first = skipped;
  while (have && page.itemCount < kLayerMenuKeys) {
    const int n = page.itemCount + 1;
    SetKeyLabelState(n, entry.name.View(), entry.state);
    // The long name goes only into the hint; the key label keeps the 8-character name.
    const std::string_view shown = entry.longName.Empty() ? entry.name.View() : entry.longName.View();
    StoreKeyHint(n, LayerKeyHint(shown, entry.owner.Empty() ? nullptr : &entry.owner, entry.accessLevel).View());
    // The entry holds a counted string that may be shorter than 8, while PutItem reads 8
    // characters, so a padded copy is passed.
    TLayerPattern name;
    name.fill(' ');
    std::copy_n(entry.name.ch, std::min<int>(entry.name.len, kLayerPatternLength), name.begin());
    PutItem(page, name.data());
    have = NextMatchingListEntry(index, entry, pattern, editableOnly);
  }
  ShowPageKeys(first, have, page, pattern,
               [&](TLayerPattern& key, bool up) { return StepListPatternKey(key, editableOnly, up); });
}

void ShowKeyValueMenu(std::int16_t& first, TLayerMenuPage& page, bool editableOnly, const TLayerPattern& pattern) {
  // Only upward steps are needed, since ShowValues starts below the smallest value.
  ShowValues(first, page, pattern, [&](TLayerPattern& key) { return StepPatternKey(key, editableOnly, true); });
}

void ShowListKeyValueMenu(std::int16_t& first, TLayerMenuPage& page, bool editableOnly,
                          const TLayerPattern& pattern) {
  ShowValues(first, page, pattern, [&](TLayerPattern& key) { return StepListPatternKey(key, editableOnly, true); });
}

// ---- The modes ----------------------------------------------------------------------------------

namespace {

std::int16_t EnterLayerSelect(TLayerSelectState& s, TLayerSelectRequest& request) {
  StartSelect(s, request);
  return Ask(s, request);
}

// Cancelling cleans up as an ordinary end does but writes no result into the request.
void CancelLayerSelect(TLayerSelectState& s, TLayerSelectRequest&) { EndSelect(s); }

std::int16_t StepLayerSelect(TLayerSelectState& s, TLayerSelectRequest& request) {
  if (s.inCommand) {
    s.inCommand = 0;
    // The list is a snapshot, so a command that changes layers makes it stale. Without a list of
    // its own the frame reads the drawing's layers each time and needs no refill.
    if (s.listForm && std::find(std::begin(kLayersChangedCodes), std::end(kLayersChangedCodes), s.commandWord) !=
                          std::end(kLayersChangedCodes)) {
      FillList(request.editableOnly != 0);
    }
    // A command started from the value or shape menu returns to the layer menu as well.
    return Goto(s, request, kLayerMenu);
  }
  switch (s.step) {
    case kKeyValues: return OnKeyValues(s, request);
    case kKeyShapes: return OnKeyShapes(s, request);
    default: return OnLayerMenu(s, request);
  }
}

std::int16_t EnterLayerRequest(TLayerRequestState& s, TLayerRequest& request) {
  TShortString prompt;
  if (request.prompt != 0) {
    AssignMessageText(prompt, kShortStringMax, request.prompt);
  } else {
    GetInputLineText(prompt);
  }
  std::int16_t result = kModeLeave;
  RequestMode520(prompt.View(), request.data, request.prompt != 0 ? 1 : 0, s.select, result);
  // Has to follow RequestMode520, which sets the field to 0.
  s.select.editableOnly = request.editableOnly;
  return result;
}

std::int16_t StepLayerRequest(TLayerRequestState& s, TLayerRequest& request) {
  // The layer counts only when resultKind is kLayerChosen; after a key end, mode 520 has not set
  // it.
  request.layer = s.select.layer;
  request.resultKind = s.select.resultKind;
  request.key = s.select.key;
  return kModeLeave;
}

}  // namespace

TModeEntry LayerSelectModeEntry() {
  return DefineMode<TLayerSelectState, TLayerSelectRequest>(EnterLayerSelect, StepLayerSelect, CancelLayerSelect);
}

TModeEntry LayerRequestModeEntry() {
  return DefineMode<TLayerRequestState, TLayerRequest>(EnterLayerRequest, StepLayerRequest);
}

bool RegisterLayerModes() {
  bool ok = RegisterMode(kLayerSelectMode, LayerSelectModeEntry());
  // The call stands left of &&, so the later modes are registered even after an earlier failure,
  // while ok still remembers it.
  ok = RegisterMode(kLayerRequestMode, LayerRequestModeEntry()) && ok;
  ok = RegisterMode(kZoneLayerMode, ZoneLayerModeEntry()) && ok;
  return ok;
}

}  // namespace kv
