#pragma once
// How a component chosen from the catalogue reaches the drawing: mode 602 opens the browser of the
// drawing's active component kind, and the chosen item becomes the key of the drawing's link of
// that kind and the view state's active element, so that the next wall, window, door or jamb
// placed uses it. A chosen wall with a fixed thickness also sets the current wall thickness.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/browser/btl_browser.h"

namespace kv {

inline constexpr std::int16_t kCatalogueSelectionMode = 602;
// The element banks, which handle a link that is not a catalogue kind.
inline constexpr std::int16_t kElementBankMode = 592;

inline constexpr int kSelectionLinkNameMax = 12;
inline constexpr int kSelectionElementIdMax = 16;

// The state record of mode 602, fields in their order. Texts are length-prefixed.
struct TCatalogueSelectionState {
  std::uint8_t Kind = 0;
  char LinkName[1 + kSelectionLinkNameMax] = {};
  std::int16_t Step = 0;  // 0 finished, 1 choose, 2 store, 3 to the element banks
  char ElementId[1 + kSelectionElementIdMax] = {};
  float Thickness = 0;  // metres
  std::uint8_t FixedThickness = 0;

  std::string LinkNameText() const;
  void SetLinkName(std::string_view text);
  std::string ElementIdText() const;
  void SetElementId(std::string_view text);
};

// Message 2155 followed by the view state's active kind name.
std::string ActiveLinkName();
// The drawing's attribute chain holds an attribute of that name.
bool HasDrawingLink(std::string_view attributeName);
// 0..4 for the first 8 characters of a catalogue kind name (without case); 5 for anything else.
int BrowserKindFromName(std::string_view name);
// The browser of the kind; none for 5 and other values.
std::unique_ptr<TCommonBtlBrowser> CreateCatalogueBrowser(int browserKind);

bool ChooseFromCatalogue(TCatalogueSelectionState& s);
bool StoreCatalogueChoice(TCatalogueSelectionState& s);
void ApplyWallThickness(const TCatalogueSelectionState& s);
// The element data editor's choice of an item of a named kind: 1 chosen (the id changed), 2
// cancelled, -1 without catalogue tables or without a browser of the kind.
int ChooseCatalogueItemByKindName(std::string_view kindName, std::string& elementId);

// Registers mode 602.
void RegisterCatalogueSelectionMode();

}  // namespace kv
