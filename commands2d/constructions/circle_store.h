#pragma once
// Storing a finished circle or arc, mode 362: every circle and arc construction hands its record
// over here, and it is stored as one entity, as a double line (two curves at the double-line
// spacing, one of them perhaps emphasised, the side chosen by a point where the settings ask for
// it) or, with walls, as a curved wall. Also the bracket that every curve command puts around its
// run while curves become walls: the link flag, the component kind and the building-mode switch
// are taken on entry and given back at the end, cancel included.
//
// "With walls" means: the view state's building mode is on and DoubleLineMode is 1.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kStoreCircleMode = 362;
// The undo label of every store of a curve.
inline constexpr std::int16_t kStoreCircleLabel = Msg(4803);
// The attribute flags of an emphasised line.
inline constexpr std::int16_t kStoreEmphasisAttribute = 100;

// The io block of mode 362. It lies in the caller's state record and names the caller's record,
// which must stay where it is while mode 362 runs (the caller's frame does not move). When the mode
// returns, the record holds its entry radius again; its angles may have been normalised, and an arc
// with equal angles may have become a circle (type 2).
struct TStoreCircleRequest {
  TEntityRecord* record = nullptr;  // a circle (type 2) or an arc (type 4), owned by the caller
  std::uint8_t closeGroup = 0;      // close the current layer's group before and after
};

// Aims mode 362 at the caller's record: fills the block, points the parameter pointer at it and
// sets the result to 362. Every construction passes closeGroup 1.
void RequestStoreCircle(TEntityRecord& record, std::uint8_t closeGroup, TStoreCircleRequest& io,
                        std::int16_t& result);

// ---- The curve wall state --------------------------------------------------------------------

inline constexpr int kComponentKindCodeMax = 8;

// A component kind's code, plain data for a state record.
struct TComponentKindCode {
  std::uint8_t length = 0;
  char text[kComponentKindCodeMax] = {};
  std::string_view View() const { return {text, length}; }
};

// Held in the state record of every curve mode (value-initialised with it: nothing saved).
struct TCurveWallState {
  std::uint8_t saved = 0;
  std::uint8_t buildingModeSwitchable = 0;  // the switch as it was on entry
  std::uint8_t linkNewEntities = 0;         // LinkNewEntities on entry
  TComponentKindCode componentKind;         // the component kind current on entry
};

// True when curves are stored as walls: BuildingMode on and DoubleLineMode 1.
bool CurvesAreWalls();

// Call on act 0 of a curve mode: with walls, the building-mode switch is taken (the global
// command cannot switch the building mode while the curve command runs), LinkNewEntities is set on
// and the kind named by message 5857 is selected, the three previous values kept. Without walls
// it does nothing.
void SaveCurveWallState(TCurveWallState& state);
// Call when the curve mode ends, by any way (cancel included): gives back what Save took, only once.
void RestoreCurveWallState(TCurveWallState& state);

// Sets LinkNewEntities on, shows prompt 2215 and the current component; the old value.
std::uint8_t LinkNewEntitiesOn();
// Sets LinkNewEntities; message 2215 when it becomes on, 2216 when it becomes off.
void SetLinkNewEntities(std::uint8_t value);

// Remember the current component kind's code and select the kind named by message 5857 (A) or
// 6065 (B).
void SwitchComponentKindA(TComponentKindCode& codeOut);
void SwitchComponentKindB(TComponentKindCode& codeOut);
// Selects a remembered kind again.
void RestoreComponentKind(const TComponentKindCode& code);

// ---- Registration ----------------------------------------------------------------------------

// Registers mode 362.
void RegisterCircleStoreModes();

}  // namespace kv
