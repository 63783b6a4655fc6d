#pragma once
// The menu base input, mode 11: what a menu waits in. A function key goes back to the menu, any
// other key runs as a global command, and points draw lines at once: each point after the first
// adds a line from the previous one, or, with the double-line switch, a pair of parallel lines
// whose corners are mitred, whose chain closes on its start and whose ends join existing lines.
// RegisterLineDrawingMode (engine/commands/menu_modes.h) registers it; menus ask for it with
// RequestKeyOrPoint.
//
// While a double-line chain is drawn its lines are members of selection set 9 and their attribute
// word carries a marker over its base (5, or 100 for the emphasised line): +0 and +1 for the left
// and the right line of the first segment, +2 and +3 for those of the last one. The chain also
// holds the two pairs by address, so that ending it takes every marker off even when something
// else emptied the set meanwhile.
#include <cstdint>

#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kMenuBaseInputMode = 11;
inline constexpr int kChainMarkerSet = 9;
inline constexpr std::int16_t kDoubleLineAttribute = 5;
inline constexpr std::int16_t kEmphasisAttribute = 100;
// The undo label of every change of the line drawing.
inline constexpr std::int16_t kLineDrawingLabel = Msg(3261);

// The key that asks the menu to show itself again, returned by a global command of the first step.
inline constexpr std::int16_t kMenuRedisplayKey = 6051;

// The block with which the menu base input hands a pointed point on to the symbol library's grid
// (415), which answers the key it ended with. (The walls command gets its own block, 1105's.)
struct TMenuPointRequest {
  float point[3] = {};
  std::int16_t option = 0;
  std::int16_t key = 0;  // out
};

// 1 while no line chain is drawn: switches that change the drawing style refuse while it is 0.
// The menu base input clears it at a chain's first point and gives back the value it found when
// the chain ends or the mode leaves.
std::uint8_t& LineChainIdle();

// Whether a typed key answers the menu base input; set at start. An automation client that has
// disabled the main window clears it, so that the keys still queued there are not taken as
// commands until it enables the window again.
bool& PickKeysEnabled();

// The messages shown for the first, the next and the side point; the menus set them.
struct TLinePromptWords {
  std::int16_t firstPoint = Msg(546);
  std::int16_t nextPoint = Msg(547);
  std::int16_t sidePoint = Msg(520);
};
TLinePromptWords& LinePromptWords();

// How a double-line chain's ends meet what is there (the drawing settings' WallJoinMode2D): not at
// all, cut against the nearest line, or closed by a cap line.
inline constexpr std::int16_t kJoinNone = 0;
inline constexpr std::int16_t kJoinToLines = 1;
inline constexpr std::int16_t kJoinCap = 2;

// The view state's switches of the line drawing: double lines form groups (the building mode),
// and new entities get the drawing's database link.
bool GroupedDoubleLines();
void SetGroupedDoubleLines(bool on);
bool LinkNewEntities();

// The lock of the building-mode switch (kept for the program's run, on at start): while it is 0,
// the TRV switch refuses, wherever it is pressed. A curve command with walls takes it on entry
// (Take answers it and clears it) and gives it back when it ends.
std::uint8_t TakeBuildingModeSwitchable();
void SetBuildingModeSwitchable(std::uint8_t value);
std::uint8_t BuildingModeSwitchable();
// The TRV switch may change now: no line chain is drawn (its lines would end up in two styles) and
// no command holds the lock.
bool TrvSwitchable();

// ---- Lines and chains ------------------------------------------------------------------------

// Creates a line from start to end in the style on the current layer, its start's z the working
// elevation and its end's z the height value, with the database link when new entities get one.
// With group it is a line of a double-line group: user0 100, numbered, with the two group words.
// Drawn and journalled as created. Nil when the layer cannot take it.
TEntityAddress CreateLine(const TVec3& start, const TVec3& end, const TEntityStyle& style, bool group,
                          std::int16_t wallIndex, std::int16_t lastWallIndex);

// The left and the right line of a segment, seen from its start to its end.
struct TLinePair {
  TEntityAddress left;
  TEntityAddress right;
};

// A double-line chain: its first and its last pair (the same after one segment), the point its
// closing is measured to (the axis midpoint of its start), and how many segments it has.
struct TLineChain {
  TLinePair first;
  TLinePair last;
  TVec3 start{};
  std::int32_t segments = 0;
};

// Takes the markers off every member of set 9 and off the chain's two pairs, writes them back,
// empties set 9 and forgets the pairs.
void EndLineChain(TLineChain& chain);

// The attribute word without a chain marker: 100..103 become 100, 6..8 become 5.
std::int16_t UnmarkedAttribute(std::int16_t attr);

// How a segment's pair is laid out.
struct TDoubleLineSegment {
  TVec3 start{}, end{};
  bool byThirdPoint = false;  // else symmetric about the axis start-end
  TVec3 third{};              // the side point of the third-point rule
  std::uint8_t side = 0;      // symmetric: 1 the emphasised line is the left one
};

// Creates the pair of a segment (its lines journalled as created) and keeps the chain: the first
// segment starts it (ending any chain before) and joins its start ends with the join kind, later
// ones are mitred with the last pair, and a segment that ends near the chain's start closes it
// (collinear ends merged, else mitred) and ends it. False, nothing kept, when a line cannot be
// added. `closed` tells whether the chain closed.
bool AddDoubleLineSegment(TLineChain& chain, const TDoubleLineSegment& segment, std::int16_t joinKind,
                          bool& closed);

// The join at one end of a pair: A's and B's ends (pt1 at the chain's start, pt2 at its end) with
// the join kind. Nothing when a line is missing.
void JoinChainEnd(const TLinePair& pair, bool atStart, std::int16_t joinKind);

// Moves one end (1 pt1, 2 pt2) of the line to the point in x and y: journalled, erased, written
// and drawn again, or deleted when its ends meet in the plan. True while the line is still there.
bool MoveLineEnd(TEntityAddress line, int end, const TVec3& to);

}  // namespace kv
