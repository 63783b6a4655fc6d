/*
 * Carries a catalogue choice into the drawing through a small state machine. EnterSelection fills
 * the state from the active link and picks the first step; each call of StepSelection then does
 * one step, first the browser, then the storing, and AnswerByStep turns Step into the answer for
 * the mode engine. The state record is the only thing passed between the steps, so the choosing
 * step must have filled it before the storing step reads it.
 */
#include "catalogue/selection/catalogue_selection.h"

#include <algorithm>
#include <cctype>

#include "catalogue/linked_values/linked_values.h"
#include "catalogue/lists/catalogue_links.h"
#include "catalogue/selection/btl_cache.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/catalogue.h"
#include "database/records/attributes.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/ports/shell.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {
namespace catalogue_selection {

constexpr int kLinkPrefixMessage = 2155;
constexpr int kKindNameMessages[5] = {2396, 2737, 2738, 2748, 2749};
constexpr int kKindNameCompared = 8;

// Takes as many characters as the first byte says, so that byte must stay within the field;
// SetPrefixedText sees to that. It is read as unsigned because a plain char may be negative.
std::string PrefixedText(const char* field) {
  const auto length = static_cast<unsigned char>(field[0]);
  return std::string(field + 1, length);
}

// Text beyond the capacity is cut and the unused rest is zeroed, so nothing of a longer earlier
// text remains. "OK1" in a field of 16 gives the length 3, three characters and 13 zeros.
void SetPrefixedText(char* field, int capacity, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity));
  field[0] = static_cast<char>(n);
  std::copy_n(text.data(), n, field + 1);
  std::fill(field + 1 + n, field + 1 + capacity, '\0');
}

std::string TrimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: toupper is undefined for negative values, which characters above 127 would
    // give where char is signed.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The link name the attribute name carries after the prefix of message 2155.
std::string LinkNameOfAttribute(std::string_view attributeName) {
  const std::string prefix = MessageText(kLinkPrefixMessage);
  // With the prefix "DB@", "DB@ROH_WIND" becomes "ROH_WIND"; a name without the prefix comes back
  // whole.
  if (attributeName.size() >= prefix.size() && EqualIgnoringCase(attributeName.substr(0, prefix.size()), prefix)) {
    attributeName.remove_prefix(prefix.size());
  }
  return std::string(attributeName);
}

// Steps 1 and 2 stay in the mode so that StepSelection gets another call; 3 hands over to the
// element banks, and everything else leaves.
std::int16_t AnswerByStep(const TCatalogueSelectionState& s) {
  switch (s.Step) {
    case 1:
    case 2: return kModeStay;
    case 3: return kElementBankMode;
    default: return kModeLeave;
  }
}

std::int16_t EnterSelection(TCatalogueSelectionState& s) {
  s.SetLinkName(ActiveLinkName());
  if (HasDrawingLink(s.LinkNameText())) {
    s.SetElementId(TrimmedRight(ViewState().String(view_at::kCurrentLinkKey, kCurrentLinkTextMax).Str()));
    s.Kind = static_cast<std::uint8_t>(BrowserKindFromName(TrimmedRight(ViewState().CurrentLinkName().Str())));
    // The link exists but its kind has no browser here, so the choice is passed on instead of
    // ended.
    s.Step = s.Kind == kBrowserNoKind ? 3 : 1;
  } else {
    s.Step = 0;
  }
  return AnswerByStep(s);
}

std::int16_t StepSelection(TCatalogueSelectionState& s) {
  switch (s.Step) {
    case 1:
      // A cancelled or impossible choice goes straight to 0, so the storing step never sees a
      // state without a choice.
      s.Step = ChooseFromCatalogue(s) ? 2 : 0;
      break;
    case 2:
      // The wall thickness and the info display follow only a stored link; a failed store leaves
      // both alone.
      if (StoreCatalogueChoice(s)) {
        if (s.Kind == kBrowserWall) ApplyWallThickness(s);
        CataloguePort().ShowCurrentComponentInfo();
      }
      s.Step = 0;
      break;
    default:
      s.Step = 0;
      break;
  }
  return AnswerByStep(s);
}

}  // namespace catalogue_selection
}  // namespace

std::string TCatalogueSelectionState::LinkNameText() const { return catalogue_selection::PrefixedText(LinkName); }
void TCatalogueSelectionState::SetLinkName(std::string_view text) {
  catalogue_selection::SetPrefixedText(LinkName, kSelectionLinkNameMax, text);
}
std::string TCatalogueSelectionState::ElementIdText() const { return catalogue_selection::PrefixedText(ElementId); }
void TCatalogueSelectionState::SetElementId(std::string_view text) {
  catalogue_selection::SetPrefixedText(ElementId, kSelectionElementIdMax, text);
}

std::string ActiveLinkName() {
  return MessageText(catalogue_selection::kLinkPrefixMessage) +
         catalogue_selection::TrimmedRight(ViewState().CurrentLinkName().Str());
}

bool HasDrawingLink(std::string_view attributeName) {
  TAttributeRecord record;
  return !attributeName.empty() && FindAttribute(DrawingSettings().AttributeHead(), attributeName, record);
}

// Only the message text is cut to 8 characters, while the name is compared whole. "ROH_WIN"
// therefore does not match "ROH_WIND", and neither does a name longer than 8. The first matching
// kind wins, and its index in the message table is the browser kind.
int BrowserKindFromName(std::string_view name) {
  for (int kind = 0; kind < 5; ++kind) {
    const std::string kindName = MessageText(catalogue_selection::kKindNameMessages[kind]);
    const std::string_view compared = std::string_view(kindName).substr(
        0, std::min<std::size_t>(kindName.size(), catalogue_selection::kKindNameCompared));
    if (!name.empty() && catalogue_selection::EqualIgnoringCase(name, compared)) return kind;
  }
  return kBrowserNoKind;
}

std::unique_ptr<TCommonBtlBrowser> CreateCatalogueBrowser(int browserKind) {
  if (browserKind < kBrowserWall || browserKind > kBrowserDoorJamb) return nullptr;
  StatusPort().ShowHourglass();
  std::unique_ptr<TCommonBtlBrowser> browser;
  try {
    switch (browserKind) {
      case kBrowserWall: browser = std::make_unique<TWallBrowser>(); break;
      case kBrowserWindow: browser = std::make_unique<TWindowBrowser>(); break;
      case kBrowserDoor: browser = std::make_unique<TDoorBrowser>(); break;
      case kBrowserWindowJamb: browser = std::make_unique<TWinJambBrowser>(); break;
      default: browser = std::make_unique<TDoorJambBrowser>(); break;
    }
  } catch (...) {
    // The cursor is restored on this path too, or an exception from a browser's constructor would
    // leave the hourglass showing.
    StatusPort().RestoreCursor();
    throw;
  }
  StatusPort().RestoreCursor();
  return browser;
}

bool ChooseFromCatalogue(TCatalogueSelectionState& s) {
  if (!CheckCatalogueTables()) return false;
  std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(s.Kind);
  if (browser == nullptr) return false;
  browser->SelectItemByName(s.ElementIdText());
  if (ExecuteBrowser(*browser) != kBtlResultChosen) return false;
  // The item is cached while the browser still exists, since the browser goes at the end of this
  // function and the cache takes its own copy.
  BtlCache().Add(browser->FSelectedItem);
  s.SetElementId(browser->FSelectedId);
  // Only a wall browser fills the thickness fields. For other kinds they keep their old values,
  // which is why StepSelection checks the kind before applying them.
  if (const auto* wall = dynamic_cast<const TWallBrowser*>(browser.get())) {
    s.Thickness = wall->FWallThickness;
    s.FixedThickness = wall->FFixedThickness;
  }
  return true;
}

bool StoreCatalogueChoice(TCatalogueSelectionState& s) {
  const std::string linkName = catalogue_selection::LinkNameOfAttribute(s.LinkNameText());
  TDbLink link;
  // The existing link is read first so that only its key changes and the rest is written back as
  // it was.
  if (!ReadDrawingDbLink(linkName, false, link)) return false;
  const std::string id = s.ElementIdText();
  link.key = TShortString(std::string_view(id).substr(0, std::min<std::size_t>(id.size(), kDbKeyMax)));
  if (!WriteDrawingDbLink(linkName, link, false)) return false;
  // The view state is changed last: if reading or writing the link fails, the active element still
  // names the old item.
  ViewState().SetString(view_at::kCurrentLinkKey, kCurrentLinkTextMax, id);
  return true;
}

void ApplyWallThickness(const TCatalogueSelectionState& s) {
  if (s.FixedThickness == 0) return;
  // The thickness is in metres and is scaled to drawing units: 0.24 at 1259.84 units per metre
  // gives 302.36.
  DrawingSettings().SetDoubleLineSpacing(s.Thickness * GetDefaultLengthSetting());
}

int ChooseCatalogueItemByKindName(std::string_view kindName, std::string& elementId) {
  if (!CheckCatalogueTables()) return -1;
  std::unique_ptr<TCommonBtlBrowser> browser = CreateCatalogueBrowser(BrowserKindFromName(kindName));
  if (browser == nullptr) return -1;
  // elementId is both the item selected at the start and the result. It is not cut to 16
  // characters here, and neither the drawing nor the cache is touched.
  browser->SelectItemByName(elementId);
  const int result = ExecuteBrowser(*browser);
  if (result == kBtlResultChosen) elementId = browser->FSelectedId;
  return result;
}

void RegisterCatalogueSelectionMode() {
  // The last handler sets Step to 0, the value for which AnswerByStep leaves the mode.
  RegisterMode(kCatalogueSelectionMode,
               DefineMode<TCatalogueSelectionState, void>(catalogue_selection::EnterSelection,
                                                          catalogue_selection::StepSelection,
                                                          [](TCatalogueSelectionState& s) { s.Step = 0; }));
}

}  // namespace kv
