#pragma once
// Named selection sets (mode 561): the drawing's selection sets 0 to 7 with their 8-character
// names. One of them at a time is the current set (bits 0 to 7 of the drawing's auto-selection
// word); the command adds the entities of a selection to it or removes them, renames it, clears
// it, shows it highlighted (the drawing keeps that option in its attribute "ID@" 12) and switches
// bit 15 of the word, with which every new entity joins the current set.
//
// RegisterNamedSetsMode registers mode 561.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kNamedSetsMode = 561;
// The undo labels of adding, removing and clearing.
inline constexpr std::int16_t kSetAddLabel = Msg(4666);
inline constexpr std::int16_t kSetRemoveLabel = Msg(4667);
inline constexpr std::int16_t kSetClearLabel = Msg(4668);
// Bit 15 of the auto-selection word: new entities join the current set.
inline constexpr std::uint16_t kNewEntitiesJoinSet = 0x8000u;

// The highest set 0 to 7 whose bit is set in the auto-selection word, -1 when none.
std::int16_t CurrentSetIndex();
// With on and a current set, the highlight shows exactly the current set's members; otherwise the
// highlight goes. A key typed meanwhile ends either walk.
void HighlightCurrentSet(bool on);
// The info line: the current set's member count and, after a blank, the first seven characters of
// its name.
void ShowCurrentSetStatus();
// Adds (add) or removes the filter's entities to or from the set, in one undo step; the info line
// counts the entities whose membership changed and the set's members.
void ChangeSetMembers(int set, TEntityFilter& filter, bool add);

void RegisterNamedSetsMode();

}  // namespace kv
