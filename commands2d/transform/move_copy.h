#pragma once
// Moving and copying a selection by a displacement. Mode 500 asks for the displacement first (two
// points, the last displacement again, or only a height) and then moves every selection given
// after it at once, as often as the user likes; mode 567 asks for the selection first and then for
// a base and a target point, the selection following the cursor as a rubber band (echo kind 1),
// and with the copy switch on it places one copy after another. Both end in MoveSelectionSet:
// every change of one selection is one undo step, and a break keeps what was moved within it.
//
// Walls made by a copy gather in selection set 12, which the wall editing command (mode 1117)
// works on afterwards; mode 567 keeps its selection in set 15, mode 500 moves set 8 as the
// selection modes leave it.
//
// RegisterMoveCopyModes registers modes 500 and 567 and the echo drawer of kind 1.
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kMoveMode = 500;
inline constexpr std::int16_t kMoveSelectionMode = 567;
inline constexpr std::int16_t kMoveToLayerMode = 576;
inline constexpr std::int16_t kCopyToLayerMode = 577;
inline constexpr std::int16_t kMoveToZoneMode = 600;
inline constexpr std::int16_t kCopyToZoneMode = 601;
inline constexpr std::int16_t kWallEditMode = 1117;
inline constexpr std::int16_t kEchoMove = 1;
inline constexpr std::int16_t kMoveLabel = Msg(3269);
// The set mode 567 collects its selection in.
inline constexpr std::int16_t kMoveSelectionSet = 15;

// The settings of the move commands, addressed by their offsets in the stored records.
namespace move_at {
inline constexpr int kCopyOnMove = 395;           // view state, byte: copy instead of move
inline constexpr int kEchoEntityLimit = 728;      // drawing settings, word: 0 always echoes the box
inline constexpr int kEchoSymbolBoxSize = 730;    // drawing settings, word: pixels
inline constexpr int kLastDisplacement = 912;     // drawing settings, three reals
inline constexpr int kAccumulateSelection = 956;  // drawing settings, byte
}  // namespace move_at

bool CopyOnMove();
void SetCopyOnMove(bool on);
TVec3 LastDisplacement();
void SetLastDisplacement(const TVec3& d);
std::uint16_t EchoEntityLimit();
void SetEchoEntityLimit(std::uint16_t n);
bool AccumulateSelection();
void SetAccumulateSelection(bool on);

// What the rubber band of mode 567 draws at the cursor: the selection (set 15) shifted by the
// cursor minus the base, as entities or as the box of their extents.
struct TMoveEcho {
  TVec3 EchoBase{};
  std::uint8_t EchoAsBox = 0;
  TVec3 EchoBoxMin{}, EchoBoxMax{};
};

// Moves (or copies, after the copy switch) every member of the set by d in one undo step; walls
// made by a copy go into set 12 and are joined to their neighbours. Openings follow in a second
// pass, unless the user broke off.
void MoveSelectionSet(const TVec3& d, std::int16_t set);

// Info line: the message, the plan length and the direction of d (the move shows 1478, the copy
// 1477).
void ShowDisplacement(const TVec3& d, std::int16_t message);

// Echo kind 1 for set 15 with the echo's base: decides between box and entities and makes the
// record current. DrawMoveEcho is the drawer of kind 1.
void PrepareMoveEcho(TMoveEcho& echo);
void DrawMoveEcho(const TVec3& cursor);

// The layer and zone variants of moving and copying, called with the displacement: io becomes the
// called mode's block (a TVec3 of the caller's) holding the point, and result its mode number.
void RequestMode576WithPoint(const TVec3& point, TVec3& io, std::int16_t& result);
void RequestMode577WithPoint(const TVec3& point, TVec3& io, std::int16_t& result);
void RequestMode600WithPoint(const TVec3& point, TVec3& io, std::int16_t& result);
void RequestMode601WithPoint(const TVec3& point, TVec3& io, std::int16_t& result);

void RegisterMoveCopyModes();

}  // namespace kv
