/*
 * Matches 8-character layer names against patterns, steps a pattern through the names in use, and
 * keeps a per-context list of layer entries. The walk over the drawing's layers and the walk over
 * the list share one matching rule, and both stepping functions hand their names to StepKey, so
 * the two sources behave alike. The active pattern sits in the drawing settings as a text and a
 * separate on flag. Entries are accepted only between CreateLayerSelectionList and
 * ClearLayerSelectionList.
 */
#include "database/layers/layer_patterns.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "foundation/core/context.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// The flag is separate from the entries because an existing list may be empty.
struct TLayerSelectionList {
  bool exists = false;
  std::vector<TSelectionListEntry> entries;
};

TLayerSelectionList& SelectionList() { return Ctx().State<TLayerSelectionList>(); }

// Copies exactly 8 bytes and looks for no terminating zero, so the source must hold that many.
TLayerPattern NameOf(const char* name) {
  TLayerPattern n;
  std::memcpy(n.data(), name, n.size());
  return n;
}

// The entry's name as 8 characters, blank-padded.
TLayerPattern EntryName(const TSelectionListEntry& entry) {
  TLayerPattern n;
  n.fill(' ');
  std::memcpy(n.data(), entry.name.ch, std::min<std::size_t>(entry.name.len, n.size()));
  return n;
}

// memcmp compares unsigned bytes: digits come before capital letters, and "~" after both.
bool KeyLess(const TLayerPattern& a, const TLayerPattern& b) {
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

// The step over the names `visit` hands to its callback.
template <class Names>
bool StepKey(TLayerPattern& key, bool up, Names names) {
  std::optional<TLayerPattern> best;
  names([&](const char* name) {
    TLayerPattern projection = key;
    ProjectPatternKey(name, projection);
    // The comparison is strict: a projection equal to the key is no step, so repeated calls move
    // on and come to an end.
    const bool beyond = up ? KeyLess(key, projection) : KeyLess(projection, key);
    if (beyond && (!best || (up ? KeyLess(projection, *best) : KeyLess(*best, projection)))) best = projection;
  });
  if (!best) return false;
  key = *best;
  return true;
}

}  // namespace

bool IsLayerPatternText(std::string_view text) {
  // The cut comes first, so a wildcard in ninth place does not count.
  text = text.substr(0, kLayerPatternLength);
  return text.find_first_of("?*") != std::string_view::npos;
}

TLayerPattern MakeLayerPattern(std::string_view text) {
  TLayerPattern pattern;
  pattern.fill(' ');
  text = text.substr(0, kLayerPatternLength);
  std::copy(text.begin(), text.end(), pattern.begin());
  bool star = false;
  for (char& c : pattern) {
    star = star || c == '*';
    c = star ? '?' : UpCaseChar(c);
  }
  return pattern;
}

bool SetLayerPattern(std::string_view text) {
  if (!IsLayerPatternText(text)) return false;
  ActivateLayerPattern(MakeLayerPattern(text));
  return true;
}

void ActivateLayerPattern(const TLayerPattern& pattern) {
  TDrawingSettings& settings = DrawingSettings();
  // Returning before the store keeps the last real pattern in the settings, where ShowLayerPattern
  // can still read it.
  if (pattern == kAnyLayerPattern) {
    settings.SetLayerPatternOn(false);
    return;
  }
  char stored[kLayerPatternLength];
  std::memcpy(stored, pattern.data(), kLayerPatternLength);
  settings.SetLayerPattern(stored);
  settings.SetLayerPatternOn(true);
}

TLayerPattern GetLayerPattern() {
  const TDrawingSettings& settings = DrawingSettings();
  if (!settings.LayerPatternOn()) return kAnyLayerPattern;
  char stored[kLayerPatternLength];
  settings.LayerPattern(stored);
  return NameOf(stored);
}

void ShowLayerPattern() {
  const TDrawingSettings& settings = DrawingSettings();
  char stored[kLayerPatternLength];
  settings.LayerPattern(stored);
  TShortString text;
  AssignMessageText(text, kShortStringMax, kPatternShownMessage);
  AppendText(text, kShortStringMax, std::string_view(stored, kLayerPatternLength));
  AppendMessageText(text, kShortStringMax, settings.LayerPatternOn() ? kPatternOnMessage : kPatternOffMessage);
  ShowInfoText(text.View());
}

bool MatchLayerPattern(const char* name, const TLayerPattern& pattern) {
  for (int i = 0; i < kLayerPatternLength; ++i) {
    // Both sides are upper-cased, so a pattern that did not come from MakeLayerPattern matches
    // without case too.
    if (pattern[i] != '?' && UpCaseChar(pattern[i]) != UpCaseChar(name[i])) return false;
  }
  return true;
}

void ProjectPatternKey(const char* name, TLayerPattern& key) {
  for (int i = 0; i < kLayerPatternLength; ++i) {
    if (key[i] != '?') key[i] = UpCaseChar(name[i]);
  }
}

bool NextMatchingLayer(TEntityAddress& at, TLayerRecord& layer, const TLayerPattern& pattern, bool editableOnly) {
  // The limit bounds the number of reads in one call, so the loop ends even if the next addresses
  // formed a circle.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    if (!ReadLayer(at, layer)) {
      // With the address nil, a repeated call returns false at once instead of trying the
      // unreadable layer again.
      SetNilAddress(at);
      return false;
    }
    // The address moves on before the test, so the next call resumes behind the layer returned
    // here.
    at = layer.next;
    if (MatchLayerPattern(layer.name, pattern) && (!editableOnly || IsLayerEditable(layer))) return true;
  }
  return false;
}

bool NextPatternLayer(TEntityAddress& at, TLayerRecord& layer, bool useActivePattern, bool editableOnly) {
  return NextMatchingLayer(at, layer, useActivePattern ? GetLayerPattern() : kAnyLayerPattern, editableOnly);
}

int CountMatchingLayers(const TLayerPattern& pattern, bool editableOnly) {
  int count = 0;
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  while (NextMatchingLayer(at, layer, pattern, editableOnly)) ++count;
  return count;
}

bool StepPatternKey(TLayerPattern& key, bool editableOnly, bool up) {
  return StepKey(key, up, [&](auto take) {
    ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
      if (!editableOnly || IsLayerEditable(layer)) take(layer.name);
      return true;
    });
  });
}

// ---- The layer selection list -------------------------------------------------------------------

bool CreateLayerSelectionList() {
  TLayerSelectionList& list = SelectionList();
  // The existing list is left untouched; the false tells the caller that the list belongs to
  // someone else.
  if (list.exists) return false;
  list.exists = true;
  list.entries.clear();
  return true;
}

bool LayerSelectionListExists() { return SelectionList().exists; }

bool AddLayerSelectionEntry(const TSelectionListEntry& entry) {
  TLayerSelectionList& list = SelectionList();
  if (!list.exists || list.entries.size() >= static_cast<std::size_t>(kLayerSelectionListMax)) return false;
  list.entries.push_back(entry);
  return true;
}

bool GetLayerSelectionEntry(TSelectionListEntry& entry, int index) {
  const TLayerSelectionList& list = SelectionList();
  if (!list.exists || index < 1 || index > static_cast<int>(list.entries.size())) {
    // The reset keeps values of an earlier fetch from passing for this entry.
    entry = TSelectionListEntry();
    return false;
  }
  entry = list.entries[static_cast<std::size_t>(index - 1)];
  return true;
}

int LayerSelectionCount() { return static_cast<int>(SelectionList().entries.size()); }

bool ClearLayerSelectionList() {
  TLayerSelectionList& list = SelectionList();
  list.entries.clear();
  // clear() alone keeps the vector's capacity; this asks for the memory back as well.
  list.entries.shrink_to_fit();
  list.exists = false;
  return false;
}

TSelectionListEntry MakeSelectionEntry(TLayerRecord& layer) {
  TSelectionListEntry entry;
  entry.name = TShortString(std::string_view(layer.name, kLayerNameSize));
  if (entry.name.View().find('~') != std::string_view::npos) {
    TShortString longName;
    if (GetLayerLongName(layer.addr, longName)) entry.longName = longName;
  }
  // Being current outranks visibility: a hidden current layer gets kEntryCurrentLayer, not
  // kEntryHidden.
  if (SameAddress(layer.addr, DrawingSettings().CurrentLayer())) {
    entry.state = kEntryCurrentLayer;
  } else {
    entry.state = layer.Visible ? kEntryVisible : kEntryHidden;
  }
  TShortString owner;
  if (GetLayerOwnerName(layer, owner)) {
    entry.owner = owner;
    PadStringTo(entry.owner, kLayerNameSize, kLayerNameSize, ' ');
  }
  entry.accessLevel = GetLayerAccessLevel(layer);
  entry.editable = IsLayerEditable(layer);
  return entry;
}

void FillLayerSelectionList(const TLayerPattern& pattern, bool editableOnly) {
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  while (NextMatchingLayer(at, layer, pattern, editableOnly)) {
    // A refused entry means a full list or none at all, so walking further would add nothing.
    if (!AddLayerSelectionEntry(MakeSelectionEntry(layer))) return;
  }
}

bool NextMatchingListEntry(int& index, TSelectionListEntry& entry, const TLayerPattern& pattern, bool editableOnly) {
  const int count = LayerSelectionCount();
  if (index < 1) index = 1;
  while (index <= count) {
    // The index is already past the entry when it is tested, so the next call goes on behind it;
    // at the end it stands at count + 1.
    GetLayerSelectionEntry(entry, index++);
    const TLayerPattern name = EntryName(entry);
    if (MatchLayerPattern(name.data(), pattern) && (!editableOnly || entry.editable)) return true;
  }
  return false;
}

bool StepListPatternKey(TLayerPattern& key, bool editableOnly, bool up) {
  return StepKey(key, up, [&](auto take) {
    // Without a list there are no entries, so the step fails and the key stays unchanged.
    for (const TSelectionListEntry& entry : SelectionList().entries) {
      if (editableOnly && !entry.editable) continue;
      const TLayerPattern name = EntryName(entry);
      take(name.data());
    }
  });
}

}  // namespace kv
