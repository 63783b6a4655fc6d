/*
 * Drives modes 591 to 597, which link drawing entities to catalogue articles through the current
 * component kind, keep a highlighted set of picked elements and show an element's picture. A mode
 * is an Enter and a Step function over one state struct: a request is started, control goes back
 * to the mode system, and the next Step call reads the answer from the struct and asks again or
 * leaves with kModeLeave. The modes share two stores: ElementBanks() holds the flags and the
 * element set, ViewState() the link shown for the current kind. Drawing links are looked up by the
 * current kind's code, so a kind has to be selected before its link can be read or written.
 * RegisterElementBankModes has to run before any of these modes can be entered.
 */
#include "catalogue/banks/element_banks.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "catalogue/dm/data_module.h"
#include "catalogue/linked_values/linked_values.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/access/picking.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/seams.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/pictures/picture_files.h"
#include "render/images/image_slots.h"

namespace kv {
namespace {
namespace element_banks {

constexpr int kDatabaseSlot = 18;
// SetKindItemKey cuts its key with a literal 16, so the two limits have to change together.
constexpr int kItemKeyMax = 16;
// Keys 1 to 15 carry kinds because 16 and 17 page through the list and 20 leaves.
constexpr int kKindKeys = 15;
constexpr const char* kPictureAttribute = "POF_LION";
constexpr const char* kNoPictureText = "Element neobsahuje žádnou referenci na obraz.";

// The cast to unsigned char matters: std::toupper is undefined for negative values, which plain
// char gives for accented letters where it is signed.
std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only spaces are removed, tabs stay. A text of nothing but spaces becomes empty.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

// ParseSingle reports success as 0, which is turned into true here.
bool ReadNumber(std::string_view text, float& value) {
  return ParseSingle(Trimmed(text), value) == 0;
}

std::string CurrentCode() { return GetCurrentComponentKind(); }

std::string CurrentShortName() {
  return Trimmed(ViewState().String(view_at::kCurrentLinkAlias, kLinkNameMax).View());
}

// False covers both "no current kind" and "kind without a link", so callers can't tell the two
// apart.
bool ReadKindLink(TDbLink& link) {
  const std::string code = CurrentCode();
  return !code.empty() && ReadDrawingDbLink(code, false, link);
}

std::string LinkText() { return Trimmed(ViewState().String(view_at::kCurrentLinkTable, kCurrentLinkTextMax).View()); }

// A picked point yields key 0, so a step function can look at the key without testing the request
// kind first.
std::int16_t KeyOf(const TPointRequest& block) { return block.kind == kPointKeyEnded ? block.key : 0; }

// ---- Mode 591 -------------------------------------------------------------------------------------

enum : std::int16_t { kMenuAsk = 1, kMenuHandEntry = 2, kMenuAfterKinds = 3, kMenuAfterCall = 4 };

// The request blocks and the edited key live here and not on the stack, because their answers are
// read in a later StepBankMenu call. The state field tells that call which of the blocks has been
// answered.
struct TBankMenuState {
  std::int16_t state;
  std::int16_t lastParameter;
  TShortString key;
  TPointRequest point;
  TStringRequest text;
  std::int16_t globalCommand;
  TMode1079Request table;
  TMode1124Request quantity;
  TMode1128Request program;
  TMode594Request assign;
};

// Builds one line from message pieces: 4804 and the short name, then either 4806, the link text
// and 4807, or 4805 alone when no link text is shown.
void ShowBankMenuInfo() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(4804));
  AppendText(text, kShortStringMax, CurrentShortName());
  const std::string link = LinkText();
  if (!link.empty()) {
    AppendMessageText(text, kShortStringMax, Msg(4806));
    AppendText(text, kShortStringMax, link);
    AppendMessageText(text, kShortStringMax, Msg(4807));
  } else {
    AppendMessageText(text, kShortStringMax, Msg(4805));
  }
  ShowInfoText(text.View());
}

// Offers the key now shown as the starting text. The text request is reset first, so that an
// earlier kInputDone can't be taken for the new answer. StepBankMenu stores the key once the input
// is done.
std::int16_t AskHandEntry(TBankMenuState& s) {
  std::int16_t result = kModeLeave;
  ShowPromptMessage(Msg(2140));
  s.key = TShortString(Trimmed(ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).View()));
  s.text = TStringRequest{};
  RequestEditString(&s.key, kItemKeyMax, s.text, result);
  s.state = kMenuHandEntry;
  return result;
}

// The point request serves only to collect a function key: StepBankMenu answers a picked point by
// asking again. The key numbers labelled here have to match the cases in BankMenuKey.
std::int16_t AskBankMenu(TBankMenuState& s) {
  s.state = kMenuAsk;
  ClearKeyMenu();
  SetMenuNumber(828);
  SetKeyLabel(3, Msg(3995), true);
  SetKeyLabel(5, Msg(4323), true);
  SetKeyLabel(6, Msg(3490), true);
  SetKeyLabel(8, Msg(4326), true);
  SetKeyLabel(12, Msg(4089), true);
  SetKeyLabel(13, Msg(4088), true);
  SetToggleKeyLabel(15, Msg(4090), ViewState().LinkNewEntities(), true);
  ShowExitKey();
  ShowPromptMessage(Msg(2139));
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// A mode number other than 1079 and 1124 ends up in 1128. The parameter is remembered because
// StepBankMenu may reuse it for mode 1124 after a kind has been chosen.
std::int16_t CallArticleMode(TBankMenuState& s, std::int16_t mode, std::int16_t parameter) {
  std::int16_t result = kModeLeave;
  s.state = kMenuAfterCall;
  s.lastParameter = parameter;
  if (mode == 1079) RequestMode1079(parameter, s.table, result);
  else if (mode == 1124) RequestMode1124(parameter, s.quantity, result);
  else RequestMode1128(parameter, s.program, result);
  return result;
}

// Only switching on names the current kind in the message. The component info is redrawn in both
// cases.
void ToggleLinkNewElements() {
  const bool on = !ViewState().LinkNewEntities();
  ViewState().SetLinkNewEntities(on);
  if (!on) {
    ShowInfoMessage(Msg(2216));
  } else {
    TShortString text;
    AssignMessageText(text, kShortStringMax, Msg(3026));
    AppendText(text, kShortStringMax, CurrentShortName());
    AppendMessageText(text, kShortStringMax, Msg(3029));
    ShowInfoText(text.View());
  }
  CataloguePort().ShowCurrentComponentInfo();
}

// Keys that open another mode set the state before the request goes out, so that StepBankMenu
// knows what it is resuming from. The keys without a case of their own are passed on as global
// commands.
std::int16_t BankMenuKey(TBankMenuState& s, std::int16_t key) {
  std::int16_t result = kModeLeave;
  switch (FunctionKeyIndex(key)) {
    case 3: return CallArticleMode(s, 1079, 0);
    case 5: return CallArticleMode(s, 1124, 0);
    // Opens the configured default article. A blank name leads to typing the key by hand, a .DBF
    // name to mode 1079 with parameter 2, and other names just bring the menu back.
    case 6: {
      std::string folder, name;
      ReadDefaultArticle(folder, name);
      switch (ClassifyArticleName(name)) {
        case 0: return AskHandEntry(s);
        case 1: return CallArticleMode(s, 1079, 2);
        default: return AskBankMenu(s);
      }
    }
    case 8: return CallArticleMode(s, 1128, 0);
    case 12:
      s.state = kMenuAfterKinds;
      SetNextMode593(result);
      return result;
    case 13:
      s.state = kMenuAfterCall;
      RequestMode594(1, s.assign, result);
      return result;
    case 15:
      ToggleLinkNewElements();
      return AskBankMenu(s);
    case 20: s.state = 0; return kModeLeave;
    default:
      s.state = kMenuAfterCall;
      RequestGlobalCommand(key, s.globalCommand, result);
      return result;
  }
}

std::int16_t EnterBankMenu(TBankMenuState& s) {
  // The quantity flag outlives entry only while bankSwitch is set. Otherwise it is cleared, so
  // that a leftover flag doesn't send StepBankMenu to mode 1124 after the kind choice.
  if (!ElementBanks().bankSwitch) ElementBanks().quantity = false;
  ShowBankMenuInfo();
  return AskBankMenu(s);
}

std::int16_t StepBankMenu(TBankMenuState& s) {
  switch (s.state) {
    case kMenuAsk:
      if (s.point.kind != kPointKeyEnded) return AskBankMenu(s);
      return BankMenuKey(s, s.point.key);
    case kMenuHandEntry:
      if (s.text.resultKind == kInputDone) SetKindItemKey(s.key.View());
      return AskBankMenu(s);
    // With the quantity flag set, choosing a kind leads straight on to mode 1124 with the last
    // parameter used. After key 6 opened a .DBF article, for example, that parameter is 2.
    case kMenuAfterKinds:
      if (ElementBanks().quantity) return CallArticleMode(s, 1124, s.lastParameter);
      return AskBankMenu(s);
    case kMenuAfterCall: return AskBankMenu(s);
    default: return kModeLeave;
  }
}

// ---- Mode 592 -------------------------------------------------------------------------------------

enum : std::int16_t { kOpenDone = 0, kOpenHandEntry = 1, kOpenAfterFollow = 2, kOpenAfterCall = 3 };

// The follow field is 1 when both quantity and bankSwitch were set on entry. It allows one more
// catalogue to be opened after the quantity mode, and StepOpenKind clears it before doing so.
struct TOpenKindState {
  std::int16_t state;
  std::uint8_t follow;
  TShortString key;
  TStringRequest text;
  TMode1079Request table;
  TMode1124Request quantity;
  TMode1128Request program;
};

// Maps a link source to the mode that shows it. A source outside the three cases leaves at once
// with the state set to kOpenDone.
std::int16_t CallBySource(TOpenKindState& s, int source, std::int16_t parameter) {
  std::int16_t result = kModeLeave;
  switch (source) {
    case kLinkSourceDbf: RequestMode1079(parameter, s.table, result); break;
    case kLinkSourceQuantity: RequestMode1124(parameter, s.quantity, result); break;
    case kLinkSourceProgram: RequestMode1128(parameter, s.program, result); break;
    default: s.state = kOpenDone; return kModeLeave;
  }
  // The state is chosen after the request has been made and depends on follow, so callers have to
  // settle follow before calling.
  s.state = s.follow != 0 && source == kLinkSourceQuantity ? kOpenAfterFollow : kOpenAfterCall;
  return result;
}

// A "ROH_" link counts as a quantity link in the follow variant while a link text is shown.
int SourceOf(const TOpenKindState& s, int source) {
  if (s.follow != 0 && IsRohLink(CurrentCode()) && !LinkText().empty()) return kLinkSourceQuantity;
  return source;
}

// Picks the catalogue from the kind's stored link. A link with its own source opens that source
// with parameter 1. A key-only link falls back on the default article, opened with parameter 3, or
// on typing the key when no article name is configured.
std::int16_t EnterOpenKind(TOpenKindState& s) {
  TElementBankState& banks = ElementBanks();
  s.follow = banks.quantity && banks.bankSwitch ? 1 : 0;
  if (s.follow == 0) banks.quantity = false;
  TDbLink link;
  std::int16_t result = kModeLeave;
  // Without a link the user is sent to the bank menu, mode 591. The state is set so that a later
  // step of this mode simply leaves.
  if (!ReadKindLink(link)) {
    s.state = kOpenAfterCall;
    SetNextMode591(result);
    return result;
  }
  if (link.type != kLinkSourceKey) return CallBySource(s, SourceOf(s, link.type), 1);
  std::string folder, name;
  ReadDefaultArticle(folder, name);
  const int kind = ClassifyArticleName(name);
  if (kind == 0) {
    ShowPromptMessage(Msg(2140));
    s.key = TShortString(Trimmed(ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).View()));
    s.text = TStringRequest{};
    RequestEditString(&s.key, kItemKeyMax, s.text, result);
    s.state = kOpenHandEntry;
    return result;
  }
  // The class from ClassifyArticleName is used directly as a link source, so its values 1 to 3
  // have to agree with the kLinkSource constants.
  return CallBySource(s, SourceOf(s, kind), 3);
}

std::int16_t StepOpenKind(TOpenKindState& s) {
  switch (s.state) {
    case kOpenHandEntry:
      if (s.text.resultKind == kInputDone) SetKindItemKey(s.key.View());
      return kModeLeave;
    // Clearing follow first makes the next CallBySource set kOpenAfterCall, so the chain ends
    // after one extra catalogue. The link is read afresh and its own type is used, without the
    // ROH_ rule from SourceOf.
    case kOpenAfterFollow: {
      TDbLink link;
      s.follow = 0;
      if (!ReadKindLink(link)) return kModeLeave;
      return CallBySource(s, link.type, 1);
    }
    default: return kModeLeave;
  }
}

// ---- Mode 593 -------------------------------------------------------------------------------------

struct TChooseKindState {
  // Index of the kind on key 1. It moves in steps of 15 from 0: with 32 kinds the pages start at
  // 0, 15 and 30, and key 2 on the last page means index 31.
  std::int16_t first;
  TPointRequest point;
};

std::string KindLine() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(2217));
  AppendText(text, kShortStringMax, CurrentShortName());
  AppendMessageText(text, kShortStringMax, Msg(2257));
  AppendText(text, kShortStringMax, LinkText());
  AppendMessageText(text, kShortStringMax, Msg(2258));
  return text.Str();
}

// The list is loaded again for each round, here and in StepChooseKind, so both have to index it as
// first plus key number minus 1.
std::int16_t AskChooseKind(TChooseKindState& s) {
  const std::vector<TComponentKind> kinds = LoadComponentKinds();
  const int count = static_cast<int>(kinds.size());
  ClearKeyMenu();
  SetMenuNumber(842);
  const std::string current = CurrentCode();
  for (int i = 0; i < kKindKeys && s.first + i < count; ++i) {
    const TComponentKind& kind = kinds[static_cast<std::size_t>(s.first + i)];
    SetToggleKeyLabelText(i + 1, kind.shortName, Trimmed(kind.code) == current);
  }
  if (s.first > 0) SetKeyLabel(16, Msg(3300), true);
  // Paging forward is offered only if kinds remain beyond this page: with exactly 15 kinds, 0 + 15
  // < 15 fails and key 17 gets no label.
  if (s.first + kKindKeys < count) SetKeyLabel(17, Msg(3299), true);
  ShowExitKey();
  ShowPromptMessage(Msg(2607));
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The wall kind's thickness from its table: field 2398 of the linked record times message 2397.
void ApplyKindWallThickness(const TDbLink& link) {
  // Applies to one kind only, the one whose code equals message 2396. For other kinds the double
  // line spacing stays as it was.
  if (CurrentCode() != MessageText(2396)) return;
  float factor = 0;
  if (!ReadNumber(MessageText(2397), factor)) return;
  std::string table;
  int kind = kLinkSourceDbf;
  // A key-only link names no table, so the default article supplies it. The name is cut at ".DBF",
  // turning "walls.dbf" into "walls". The position found in the upper-case copy fits the original
  // because Upper keeps the length.
  if (link.type == kLinkSourceKey) {
    std::string folder, name;
    ReadDefaultArticle(folder, name);
    kind = ClassifyArticleName(name);
    table = folder + name;
    const std::size_t dbf = Upper(table).find(".DBF");
    if (dbf != std::string::npos) table.resize(dbf);
  } else {
    table = PathPort().PathSlot(kDatabaseSlot) + link.table.Str();
  }
  // For links that aren't key-only, kind still holds its starting value, so the test on link.type
  // is what turns away sources above kLinkSourceDbf.
  if (kind != kLinkSourceDbf || link.type > kLinkSourceDbf) return;
  std::string value;
  // Nonzero means the read failed. As with an unreadable number, the function then returns before
  // the spacing is touched.
  if (ReadDbfFieldValue(table, "", 0, Trimmed(link.key.View()), MessageText(2398), value) != 0) return;
  float thickness = 0;
  if (!ReadNumber(Trimmed(value), thickness)) return;
  // A field value of 30 with a factor of 10 gives a spacing of 300.
  DrawingSettings().SetDoubleLineSpacing(thickness * factor);
}

std::int16_t EnterChooseKind(TChooseKindState& s) {
  s.first = 0;
  ShowInfoText(KindLine());
  return AskChooseKind(s);
}

// The mode stays open after a choice and leaves only on key 20. The index is checked against the
// freshly loaded list, so a key without a kind behind it does nothing but ask again.
std::int16_t StepChooseKind(TChooseKindState& s) {
  const std::int16_t n = FunctionKeyIndex(KeyOf(s.point));
  const std::vector<TComponentKind> kinds = LoadComponentKinds();
  const int count = static_cast<int>(kinds.size());
  if (n >= 1 && n <= kKindKeys && s.first + n - 1 < count) {
    const TComponentKind& kind = kinds[static_cast<std::size_t>(s.first + n - 1)];
    // Selection has to come first, since ReadKindLink, ApplyKindWallThickness and KindLine all
    // work from the current kind.
    if (SelectComponentKind(kind.code)) {
      TDbLink link;
      if (ReadKindLink(link)) ApplyKindWallThickness(link);
      ShowInfoText(kind.description + " " + KindLine());
    }
  } else if (n == 16) {
    s.first = static_cast<std::int16_t>(std::max(0, s.first - kKindKeys));
  } else if (n == 17) {
    if (s.first + kKindKeys < count) s.first = static_cast<std::int16_t>(s.first + kKindKeys);
  } else if (n == 20) {
    return kModeLeave;
  }
  return AskChooseKind(s);
}

// ---- Mode 594 -------------------------------------------------------------------------------------

enum : std::int16_t { kAssignSelect = 1, kAssignAsk = 2, kAssignAfterKinds = 3 };

// RequestSelection gets pointers to filter and polygon, so both have to stay in place until the
// selection has been answered and, for the filter, until the chosen entities have been walked.
struct TAssignState {
  std::int16_t state;
  // Taken from the caller's request, or 0 without one. It decides whether key 8 may lead to the
  // kind choice in mode 593.
  std::uint8_t f8Allowed;
  std::uint8_t found;
  TDbLink link;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
  TYesNoRequest yesNo;
};

// The link is read again in every round because key 8 can change the current kind in between. The
// filter is also reset, so no earlier selection carries over.
std::int16_t AskAssign(TAssignState& s) {
  s.state = kAssignSelect;
  s.found = ReadKindLink(s.link) ? 1 : 0;
  ClearKeyMenu();
  SetMenuNumber(841);
  if (s.f8Allowed != 0) SetKeyLabel(8, Msg(4089), true);
  SetToggleKeyLabel(11, Msg(4091), ElementBanks().assign, true);
  SetToggleKeyLabel(12, Msg(4092), !ElementBanks().assign, true);
  ShowExitKey();
  InitEntityFilterAllLayers(s.filter);
  std::int16_t result = kModeLeave;
  RequestSelection(Msg(2213), &s.filter, &s.polygon, s.selection, result);
  return result;
}

void ShowCount(int count, std::int16_t message) {
  TShortString text(std::to_string(count));
  AppendMessageText(text, kShortStringMax, message);
  ShowInfoText(text.View());
}

// Copies the kind's link, as read by AskAssign, to every selected entity that can take one.
// Addresses are collected before the first write, so the filtered walk never runs over records
// that are being changed.
void AssignSelected(TAssignState& s) {
  if (s.found == 0) {
    ShowInfoMessage(Msg(2338));
    return;
  }
  const std::string code = CurrentCode();
  std::vector<TEntityAddress> chosen;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(s.filter); ReadEntity(r, at); at = NextFilteredEntity(r, s.filter))
    chosen.push_back(r.addr);
  int count = 0;
  for (const TEntityAddress address : chosen) {
    TEntityRecord e;
    // Attribute word 1 marks an entity that only carries another's values: it gets no link.
    if (!ReadEntity(e, address) || e.attr == 1) continue;
    // The entity is erased in its old form before the write and drawn again whether or not the
    // write succeeded, so a failure doesn't leave it missing from the screen.
    EditDisplayPort().DrawEntity(e, kDrawErase);
    if (WriteEntityDbLink(e, s.link, code)) ++count;
    EditDisplayPort().DrawEntity(e, kDrawDraw);
  }
  ShowCount(count, Msg(2289));
}

// Removes only the link stored under the current kind's code. Entities without one are passed over
// and not counted, and links under other codes aren't addressed.
void RemoveSelected(TAssignState& s) {
  const std::string code = CurrentCode();
  std::vector<TEntityAddress> chosen;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(s.filter); ReadEntity(r, at); at = NextFilteredEntity(r, s.filter))
    chosen.push_back(r.addr);
  int count = 0;
  for (const TEntityAddress address : chosen) {
    TEntityRecord e;
    if (!ReadEntity(e, address)) continue;
    TDbLink had;
    if (!ReadEntityDbLink(e, had, code)) continue;
    EditDisplayPort().DrawEntity(e, kDrawErase);
    // An entity counts only when the link was deleted and the changed record was written back.
    if (DeleteEntityDbLink(e, code) && UpdateEntity(e)) ++count;
    EditDisplayPort().DrawEntity(e, kDrawDraw);
  }
  ShowCount(count, Msg(2339));
}

std::int16_t EnterAssign(TAssignState& s, TMode594Request* io) {
  s.f8Allowed = io != nullptr ? io->flag : 0;
  return AskAssign(s);
}

// Assigning happens as soon as a selection is made. Removing first asks for confirmation, and only
// the answer 1 carries it out, using the filter kept from the selection.
std::int16_t StepAssign(TAssignState& s, TMode594Request*) {
  std::int16_t result = kModeLeave;
  switch (s.state) {
    case kAssignSelect:
      if (s.selection.resultKind == kSelectionMade) {
        if (ElementBanks().assign) {
          AssignSelected(s);
          return AskAssign(s);
        }
        TShortString text;
        AssignMessageText(text, kShortStringMax, Msg(2347));
        AppendText(text, kShortStringMax, CurrentShortName());
        AppendMessageText(text, kShortStringMax, Msg(2348));
        ShowInfoText(text.View());
        s.state = kAssignAsk;
        RequestYesNo(0, s.yesNo, result);
        return result;
      }
      switch (FunctionKeyIndex(s.selection.resultKey)) {
        case 8:
          // Without permission the key is ignored and the selection is asked for again.
          if (s.f8Allowed == 0) break;
          s.state = kAssignAfterKinds;
          SetNextMode593(result);
          return result;
        case 11:
          ElementBanks().assign = true;
          ShowInfoMessage(Msg(2605));
          break;
        case 12:
          ElementBanks().assign = false;
          ShowInfoMessage(Msg(2606));
          break;
        case 20: s.state = 0; return kModeLeave;
        default: break;
      }
      return AskAssign(s);
    case kAssignAsk:
      if (s.yesNo.answer == 1) RemoveSelected(s);
      return AskAssign(s);
    case kAssignAfterKinds: return AskAssign(s);
    default: return kModeLeave;
  }
}

// ---- Modes 595 and 596: the element-bank set ------------------------------------------------------

void Highlight(TEntityAddress address, bool on) {
  TEntityRecord r;
  if (ReadEntity(r, address)) LayerDisplayPort().DrawEntityHighlight(r, on);
}

// Highlights go off before the clear, because the set is the record of which entities are lit.
void EmptyBankSet() {
  std::vector<TEntityAddress>& set = ElementBanks().set;
  for (const TEntityAddress a : set) Highlight(a, false);
  set.clear();
}

// False when the set is full (message 2655).
bool AddToBankSet(TEntityAddress address) {
  std::vector<TEntityAddress>& set = ElementBanks().set;
  // Tested before the size limit, so an entity already in a full set still counts as added and no
  // message appears.
  if (std::any_of(set.begin(), set.end(), [address](TEntityAddress a) { return SameAddress(a, address); }))
    return true;
  if (static_cast<int>(set.size()) >= kBankSetMax) {
    ShowInfoMessage(Msg(2655));
    return false;
  }
  set.push_back(address);
  Highlight(address, true);
  return true;
}

// An address not in the set is ignored, and its highlight is left alone.
void RemoveFromBankSet(TEntityAddress address) {
  std::vector<TEntityAddress>& set = ElementBanks().set;
  const auto found =
      std::find_if(set.begin(), set.end(), [address](TEntityAddress a) { return SameAddress(a, address); });
  if (found == set.end()) return;
  set.erase(found);
  Highlight(address, false);
}

struct TBankSelectState {
  std::uint8_t removing;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
};

// An empty set forces adding, since there is nothing to take out. Key 19, which empties the set,
// is enabled only when the set has members.
std::int16_t AskBankSelect(TBankSelectState& s) {
  const bool filled = !ElementBanks().set.empty();
  if (!filled) s.removing = 0;
  ClearKeyMenu();
  SetMenuNumber(1005);
  SetToggleKeyLabel(11, Msg(3865), s.removing == 0, true);
  SetToggleKeyLabel(12, Msg(3866), s.removing != 0, true);
  SetKeyLabel(19, Msg(4775), filled);
  ShowExitKey();
  InitEntityFilterAllLayers(s.filter);
  std::int16_t result = kModeLeave;
  RequestSelection(Msg(2656), &s.filter, &s.polygon, s.selection, result);
  return result;
}

std::int16_t EnterBankSelect(TBankSelectState& s) {
  ElementBanks().set.clear();
  s.removing = 0;
  return AskBankSelect(s);
}

std::int16_t StepBankSelect(TBankSelectState& s) {
  if (s.selection.resultKind == kSelectionMade) {
    std::vector<TEntityAddress> chosen;
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(s.filter); ReadEntity(r, at); at = NextFilteredEntity(r, s.filter))
      chosen.push_back(r.addr);
    for (const TEntityAddress a : chosen) {
      if (s.removing != 0) {
        RemoveFromBankSet(a);
      } else if (!AddToBankSet(a)) {
        // Stopping at the first refusal shows the "full" message once and not for every remaining
        // entity. Those added before it stay in the set.
        break;
      }
    }
    return AskBankSelect(s);
  }
  switch (FunctionKeyIndex(s.selection.resultKey)) {
    case 11: s.removing = 0; break;
    case 12:
      // Removing can't be switched on while the set is empty.
      if (!ElementBanks().set.empty()) s.removing = 1;
      break;
    case 19:
      EmptyBankSet();
      s.removing = 0;
      break;
    case 20: return kModeLeave;
    default: break;
  }
  return AskBankSelect(s);
}

// Shared by modes 596 and 597, which differ in what they do with the picked entity.
struct TPickState {
  TPointRequest point;
};

std::int16_t AskPick(TPickState& s) {
  ClearKeyMenu();
  SetMenuNumber(1006);
  ShowExitKey();
  ShowPromptMessage(Msg(2657));
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The nearest entity on any layer; false for a miss.
bool PickAt(const TPointRequest& point, TEntityRecord& picked) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.scope = kFilterScopeAllLayers;
  TEntityAddress none;
  SetNilAddress(none);
  return PickNearestEntityIn(picked, MakeVec(point.point[0], point.point[1], point.point[2]), filter, false, none);
}

std::int16_t EnterPick(TPickState& s) {
  EmptyBankSet();
  return AskPick(s);
}

// Each pick replaces the previous one, so the set holds at most one entity here. A miss leaves it
// empty.
std::int16_t StepPick(TPickState& s) {
  if (s.point.kind == kPointKeyEnded) {
    if (FunctionKeyIndex(s.point.key) == 20) return kModeLeave;
    return AskPick(s);
  }
  TEntityRecord picked;
  const bool hit = PickAt(s.point, picked);
  EmptyBankSet();
  if (hit) AddToBankSet(picked.addr);
  return AskPick(s);
}

// ---- Mode 597 -------------------------------------------------------------------------------------

constexpr int kPictureSlot = 1;

// Slot numbers start at 1 while the array starts at 0, hence the subtraction.
void SwitchPictureOff() {
  ImageSlots().slots[kPictureSlot - 1].used = false;
  SetImageDisplay(false);
}

// Looks up the picture attribute of the element and builds the file path from the configured
// folder, the attribute's name and its extension. The picture is read here for its pixel size,
// which sets the corners of the image slot.
void ShowPictureOf(const TEntityRecord& element) {
  TAttributeRecord attribute;
  if (!FindAttributeIn(*element.store, element.attrHead, kPictureAttribute, attribute)) {
    SwitchPictureOff();
    // The literal is UTF-8 and contains accented letters, so it is converted to the OEM code page
    // for the info line.
    ShowInfoText(platform::Utf8ToOem(kNoPictureText));
    return;
  }
  const std::string file =
      ReadConfigPath("PATHLIONPIC") + attribute.db_name.Str() + "." + attribute.db_extension.Str();
  ShowInfoText(file);
  platform::TPicture picture;
  std::string error;
  if (!platform::ReadPictureFile(file, picture, error)) return;
  const float width = static_cast<float>(picture.image.width);
  const float height = static_cast<float>(picture.image.height);
  TVec3 min{}, max{};
  EntityExtents(element, min, max);
  const TDeviceSettings& device = Dev();
  const float pixel = device.pofPixelWorldSize;
  // The aspect divides the height below, so 0 is replaced by 1.
  const float aspect = device.aspect != 0 ? device.aspect : 1;
  TImageSlotTable& slots = ImageSlots();
  SetImageSlotFile(slots, kPictureSlot, file, false, false, false);
  // The lower corner sits at the element's minimum and the size follows from the pixels. A 200 by
  // 100 picture with a pixel size of 0.5 and aspect 1, placed at (10, 20), reaches to (110, 70).
  SetImageSlotCorners(slots, kPictureSlot, MakeVec(min.x, min.y, 0),
                      MakeVec(min.x + width * pixel, min.y + height * pixel / aspect, 0));
  // Comes after the corners are set, since the screen rectangle has to follow the slot's new
  // position.
  UpdateImageSlotScreenRect(slots, kPictureSlot);
  SetImageDisplay(true);
}

// Unlike EnterPick, this keeps the set as it is, so elements highlighted earlier stay lit until
// the first pick or key 20.
std::int16_t EnterPicture(TPickState& s) { return AskPick(s); }

std::int16_t StepPicture(TPickState& s) {
  if (s.point.kind == kPointKeyEnded) {
    if (FunctionKeyIndex(s.point.key) == 20) {
      SwitchPictureOff();
      EmptyBankSet();
      return kModeLeave;
    }
    return AskPick(s);
  }
  TEntityRecord picked;
  EmptyBankSet();
  if (PickAt(s.point, picked)) {
    AddToBankSet(picked.addr);
    ShowPictureOf(picked);
  }
  return AskPick(s);
}

}  // namespace element_banks
}  // namespace

TElementBankState& ElementBanks() { return Ctx().State<TElementBankState>(); }

// Returns 0 for a blank name, 1 for .DBF, 2 for .DB and 3 for the rest. ".DBF" has to be tested
// first because it contains ".DB". Case doesn't matter and the match may be anywhere: "doors.dbf"
// gives 1, "doors.db" 2 and "doors" 3.
int ClassifyArticleName(std::string_view name) {
  if (element_banks::Trimmed(name).empty()) return 0;
  const std::string upper = element_banks::Upper(name);
  if (upper.find(".DBF") != std::string::npos) return 1;
  if (upper.find(".DB") != std::string::npos) return 2;
  return 3;
}

// A nonempty folder comes back ending in a separator, so callers can simply append the name. An
// empty folder stays empty, so that the name isn't turned into a path from the root.
void ReadDefaultArticle(std::string& folder, std::string& name) {
  folder = ReadConfigPath("PATHDEFAULTARTICLE");
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  name = element_banks::Trimmed(ReadConfigValueDirect("DEFAULTARTICLENAME"));
}

// Makes a typed key the current kind's link. The view is updated first and its table text cleared,
// since a key-only link has no table. Without a current kind the view still changes, but nothing
// is written to the drawing and the result is false.
bool SetKindItemKey(std::string_view key) {
  // The cut comes before the trim, so leading spaces count towards the 16 characters.
  const std::string text = element_banks::Trimmed(key.substr(0, std::min<std::size_t>(key.size(), 16)));
  TViewState& view = ViewState();
  view.SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, text);
  view.SetString(view_at::kCurrentLinkTable, kCurrentLinkTextMax, "");
  CataloguePort().ShowCurrentComponentInfo();
  const std::string code = element_banks::CurrentCode();
  if (code.empty()) return false;
  TDbLink link;
  link.type = kLinkSourceKey;
  link.key = TShortString(text);
  return WriteDrawingDbLink(code, link, false);
}

// Accepts "roh_a1" but not "ROH_B1". Both patterns are searched for anywhere in the code, so a
// "ROH_B" later in the text also rules it out.
bool IsRohLink(std::string_view code) {
  const std::string upper = element_banks::Upper(code);
  return upper.find("ROH_") != std::string::npos && upper.find("ROH_B") == std::string::npos;
}

// The modes with numbered states also pass a function that sets the state to 0. Their step
// functions have no case for 0, so a step in that state falls to the default and leaves.
void RegisterElementBankModes() {
  using namespace element_banks;
  RegisterMode(kElementBankMenuMode, DefineMode<TBankMenuState, void>(EnterBankMenu, StepBankMenu,
                                                                      [](TBankMenuState& s) { s.state = 0; }));
  RegisterMode(kOpenKindCatalogueMode, DefineMode<TOpenKindState, void>(EnterOpenKind, StepOpenKind,
                                                                        [](TOpenKindState& s) { s.state = 0; }));
  RegisterMode(kChooseKindMode, DefineMode<TChooseKindState, void>(EnterChooseKind, StepChooseKind));
  RegisterMode(kAssignKindLinkMode, DefineMode<TAssignState, TMode594Request*>(EnterAssign, StepAssign,
                                                                              [](TAssignState& s, auto) { s.state = 0; }));
  RegisterMode(kSelectBankElementsMode, DefineMode<TBankSelectState, void>(EnterBankSelect, StepBankSelect));
  RegisterMode(kPickBankElementMode, DefineMode<TPickState, void>(EnterPick, StepPick));
  RegisterMode(kShowElementPictureMode, DefineMode<TPickState, void>(EnterPicture, StepPicture));
}

}  // namespace kv
