#pragma once
// The element banks: the commands that tie the drawing's building elements to records of the
// catalogue tables. Mode 591 is the menu of the current component kind, 592 opens the table that
// fits the kind's link, 593 chooses the current kind on the function keys, 594 gives selected
// elements the kind's link or takes it away, 595 and 596 collect elements in the element-bank set
// and 597 shows the picture an element names.
#include <cstdint>
#include <string_view>
#include <vector>

#include "database/store/entity_address.h"

namespace kv {

inline constexpr std::int16_t kElementBankMenuMode = 591;
inline constexpr std::int16_t kOpenKindCatalogueMode = 592;
inline constexpr std::int16_t kChooseKindMode = 593;
inline constexpr std::int16_t kAssignKindLinkMode = 594;
inline constexpr std::int16_t kSelectBankElementsMode = 595;
inline constexpr std::int16_t kPickBankElementMode = 596;
inline constexpr std::int16_t kShowElementPictureMode = 597;

// The source kinds of a link that the element banks tell apart.
inline constexpr std::uint8_t kLinkSourceKey = 0;       // a key typed by hand
inline constexpr std::uint8_t kLinkSourceDbf = 1;       // a dBase article table
inline constexpr std::uint8_t kLinkSourceQuantity = 4;  // a quantity article
inline constexpr std::uint8_t kLinkSourceProgram = 6;   // an article program

// The elements the bank set holds at most.
inline constexpr int kBankSetMax = 1000;

// The flags and the selection set of the element banks, kept for the run.
struct TElementBankState {
  bool assign = true;       // mode 594 assigns links (else it removes them)
  bool quantity = false;    // mode 1124 writes quantity links and hands its key on
  bool bankSwitch = false;  // the follow variant of mode 592 is allowed
  std::vector<TEntityAddress> set;
};
TElementBankState& ElementBanks();

// The kind of the default article table's name: 0 empty, 1 a ".DBF" name, 2 a ".DB" one (".DBM"
// too), 3 anything else.
int ClassifyArticleName(std::string_view name);
// The default article table's folder and name from the device configuration.
void ReadDefaultArticle(std::string& folder, std::string& name);

// The key becomes the current item key and the record key of the current kind's link, which is
// made (without table, source 0) when the drawing has none. False when the link cannot be written.
bool SetKindItemKey(std::string_view key);

// The link name of a "ROH_" kind that is no building-part kind ("ROH_B").
bool IsRohLink(std::string_view code);

// Registers modes 591 to 597.
void RegisterElementBankModes();

}  // namespace kv
