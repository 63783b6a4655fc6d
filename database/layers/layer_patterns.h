#pragma once
// Layer-name patterns, the active pattern of the drawing, the stepping of a pattern's fixed part
// through the values the layer names hold, and the layer selection list.
//
// A pattern is 8 characters: "?" matches any character, and a "*" turns its own and every later
// position into "?"; other characters match themselves, ASCII letters without case. A typed text
// is a pattern only when it holds "?" or "*"; it is cut to 8 characters and padded with blanks, so
// a short pattern asks for blanks at its end unless it ends with "*". "????????" matches every
// layer.
//
// A key of a pattern is the pattern with values in its fixed (non-"?") positions; keys are
// compared as 8-byte strings.
//
// The active pattern lives in the drawing settings (saved with the drawing): the 8 characters, an
// active flag (off for "????????"), and the first index of the layer menu's page.
#include <array>
#include <cstdint>
#include <string_view>

#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

using TLayerPattern = std::array<char, kLayerPatternLength>;

inline constexpr TLayerPattern kAnyLayerPattern = {'?', '?', '?', '?', '?', '?', '?', '?'};

// The pattern's info-line texts.
inline constexpr std::int16_t kPatternShownMessage = Msg(2584);
inline constexpr std::int16_t kPatternOnMessage = Msg(2585);
inline constexpr std::int16_t kPatternOffMessage = Msg(2586);

inline std::string_view PatternView(const TLayerPattern& p) { return {p.data(), p.size()}; }

// The text holds "?" or "*" within its first 8 characters.
bool IsLayerPatternText(std::string_view text);
// Cut to 8, padded with blanks, upper-cased (a to z), every position from the first "*" on "?".
TLayerPattern MakeLayerPattern(std::string_view text);

// For a text that is a pattern: a result of "????????" only switches the active pattern off (the
// stored pattern stays), any other becomes the active pattern; true. For another text, false and
// nothing changes.
bool SetLayerPattern(std::string_view text);
// The active pattern; "????????" when none is active.
TLayerPattern GetLayerPattern();
// The stored pattern made active (or, for "????????", the active flag cleared).
void ActivateLayerPattern(const TLayerPattern& pattern);
// Info line: message 2584, the pattern, then 2585 when it is active or 2586 when not.
void ShowLayerPattern();

// Every position equal after upper-casing (a to z), or "?" in the pattern.
bool MatchLayerPattern(const char* name, const TLayerPattern& pattern);
// The name's upper-cased characters in the key's fixed positions.
void ProjectPatternKey(const char* name, TLayerPattern& key);

// From the address on along the list, the address moving past each layer read: true at the first
// layer whose name matches (and, when asked, that may be edited).
bool NextMatchingLayer(TEntityAddress& at, TLayerRecord& layer, const TLayerPattern& pattern, bool editableOnly);
// NextMatchingLayer with the active pattern, or with "????????".
bool NextPatternLayer(TEntityAddress& at, TLayerRecord& layer, bool useActivePattern, bool editableOnly);
int CountMatchingLayers(const TLayerPattern& pattern, bool editableOnly);
// The key becomes the smallest projection of a layer name onto it that is greater than the key
// (up), or the largest smaller one (down); false, the key unchanged, when there is none.
bool StepPatternKey(TLayerPattern& key, bool editableOnly, bool up);

// ---- The layer selection list -------------------------------------------------------------------
//
// A list of at most 1000 entries that mode 520 fills with the layers while it runs and pages
// through; one per context.

inline constexpr int kLayerSelectionListMax = 1000;
inline constexpr std::int16_t kEntryCurrentLayer = 3;
inline constexpr std::int16_t kEntryVisible = 1;
inline constexpr std::int16_t kEntryHidden = 2;

struct TSelectionListEntry {
  TShortString name;          // the 8-character name
  TShortString longName;      // when the name holds "~" and the layer has one, else empty
  std::int16_t state = -1;    // kEntryCurrentLayer, kEntryVisible, kEntryHidden; -1 empty
  TShortString owner;         // blank-padded to 8; empty when nobody owns the layer
  std::int16_t accessLevel = -1;
  bool editable = false;      // when the list was filled
};

// Makes an empty list; false when one exists already.
bool CreateLayerSelectionList();
bool LayerSelectionListExists();
// Appends a copy; false without a list or with 1000 entries.
bool AddLayerSelectionEntry(const TSelectionListEntry& entry);
// Entry n (1..1000); an empty entry and false for an index without one.
bool GetLayerSelectionEntry(TSelectionListEntry& entry, int index);
int LayerSelectionCount();
// Frees the list; false (no list remains).
bool ClearLayerSelectionList();
// One entry per matching layer (editable ones only when asked), in list order.
void FillLayerSelectionList(const TLayerPattern& pattern, bool editableOnly);
// The entry of a layer as the list keeps it.
TSelectionListEntry MakeSelectionEntry(TLayerRecord& layer);
// As NextMatchingLayer and StepPatternKey over the list's entries (index from 1); an entry's
// editable field stands for its layer's.
bool NextMatchingListEntry(int& index, TSelectionListEntry& entry, const TLayerPattern& pattern, bool editableOnly);
bool StepListPatternKey(TLayerPattern& key, bool editableOnly, bool up);

}  // namespace kv
