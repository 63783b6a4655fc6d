#pragma once
// The layer choice: every command that needs a layer asks mode 521 (through RequestMode521), which
// asks mode 520. The user types a layer's name or a pattern, picks an entity of the layer on the
// drawing, or chooses from a paged menu of the layers that match the active pattern; the pattern's
// fixed part can be stepped through the values the names hold (keys 16 and 17 on the first and
// last page), chosen from a menu of those values, or given a shape first (key 19, then 18).
//
// Mode 520 pages over the layer selection list (layer_patterns.h) while it can have it, over the
// layers themselves otherwise (another mode 520 running below it holds the list).
#include <cstdint>
#include <string_view>

#include "database/layers/layer_patterns.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kLayerSelectMode = 520;
inline constexpr std::int16_t kLayerRequestMode = 521;

// The program's codes of the page keys (the engine's key conversion gives them).
inline constexpr std::int16_t kPageUpKey = 329;
inline constexpr std::int16_t kPageDownKey = 337;

// How the choice ended, in resultKind.
inline constexpr std::uint8_t kLayerChosen = 0;
inline constexpr std::uint8_t kLayerKeyEnded = 2;

// The layer menus' keys: 15 layers or values a page.
inline constexpr int kLayerMenuKeys = 15;
inline constexpr std::int16_t kNextPageMessage = Msg(3299);
inline constexpr std::int16_t kPreviousPageMessage = Msg(3300);
inline constexpr std::int16_t kUnknownLayerMessage = Msg(131);
// The codes a global command reports after it changed the layers: the selection list is filled
// anew.
inline constexpr std::int16_t kLayersChangedCodes[] = {9, 271, 9002};

// Mode 520's block.
struct TLayerSelectRequest {
  std::uint8_t resultKind = 0;  // out: kLayerChosen or kLayerKeyEnded
  std::int16_t key = 0;         // out: the key that ended the choice
  TShortString prompt;          // shown in the input line
  std::uint8_t bracket = 0;     // the prompt between messages 129 and 130
  void* data = nullptr;         // the caller's, passed on untouched
  TEntityAddress layer;         // out: the chosen layer
  std::uint8_t editableOnly = 0;
};
// Mode 520 with the prompt, data and bracket flag; the editable-only flag cleared.
void RequestMode520(std::string_view prompt, void* data, std::uint8_t bracket, TLayerSelectRequest& block,
                    std::int16_t& result);

// Mode 521's block.
struct TLayerRequest {
  std::int16_t prompt = 0;      // a message number; 0 keeps the input line's text
  void* data = nullptr;
  std::uint8_t editableOnly = 0;
  std::uint8_t resultKind = 0;  // out
  std::int16_t key = 0;         // out
  TEntityAddress layer;         // out
};
// Mode 521 with the prompt and data; the editable-only flag cleared.
void RequestMode521(std::int16_t prompt, void* data, TLayerRequest& block, std::int16_t& result);

// ---- The steps of the choice --------------------------------------------------------------------

// A layer of that name (editable when asked): true. Otherwise a text that is a pattern becomes the
// active pattern (the page starts at 0 again, the pattern is shown), and any other text gives
// message 131; false.
bool FindLayerOrPattern(std::string_view text, TEntityAddress& layer, bool editableOnly);
// The layer that menu key 1..15 of the code names on the current page of the active pattern;
// false and nil when there is none.
bool LayerOfMenuKey(std::int16_t key, TEntityAddress& layer, bool editableOnly);
// The entity nearest to the point on the visible layers (after `previous` when picking again at
// the same place): its layer's address and 8-character name, the entity in `picked`, highlighted.
bool PickLayerOfEntity(const TVec3& point, TEntityAddress previous, TEntityAddress& layer, TShortString& name,
                       TEntityRecord& picked);

// What a menu page offers besides its keys 1 to 15.
struct TLayerMenuPage {
  bool previousPage = false;
  bool nextPage = false;
  bool stepDown = false;  // key 16 steps the active pattern down
  bool stepUp = false;    // key 17 steps it up
  std::int16_t itemCount = 0;
  TLayerPattern items[kLayerMenuKeys] = {};  // the names or values on keys 1..
};
// The page of the matching layers from `first` on (lowered to what can be skipped): labels in the
// state colour of each layer, hints with owner and access level, and keys 16 and 17 for the pages
// or the pattern steps.
void ShowLayerMenuPage(std::int16_t& first, TLayerMenuPage& page, bool editableOnly, const TLayerPattern& pattern);
// The same over the selection list; the hints are kept whole.
void ShowListMenuPage(std::int16_t& first, TLayerMenuPage& page, bool editableOnly, const TLayerPattern& pattern);
// The values of the pattern's fixed part that the names hold, a page from `first` on.
void ShowKeyValueMenu(std::int16_t& first, TLayerMenuPage& page, bool editableOnly, const TLayerPattern& pattern);
void ShowListKeyValueMenu(std::int16_t& first, TLayerMenuPage& page, bool editableOnly,
                          const TLayerPattern& pattern);

// ---- The modes ----------------------------------------------------------------------------------

// Modes 520 and 521 as the engine calls them.
TModeEntry LayerSelectModeEntry();
TModeEntry LayerRequestModeEntry();

// Registers modes 520, 521 and the zone-layer mode 1134; false when a number is taken.
bool RegisterLayerModes();

}  // namespace kv
