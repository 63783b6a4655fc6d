#pragma once
// The openings command's settings: one block per drawing, kept as settings blob 7 (version 1, 74
// bytes, field by field in the stored layout), with the current opening kind, the sill, head and
// depth of each kind's group (doors, the window, the others), one colour per group, the floor
// offset and the repeat and measured-placement values. The block in the drawing is the truth while
// the command waits: it reads the block at every event and writes it back whenever it asks.
//
// A block of another version or length reads as the defaults. A block from a file is checked
// field by field, as its values pick tables and reach the layer: a kind outside 1..7 reads as 1,
// a colour outside 0..255 as 0, a length that is not a sane single as its default.
#include <cstdint>
#include <string>

#include "database/access/element_values.h"  // ElementInfoHasField: the catalogue fixes an opening's size
#include "database/drawing/id_blobs.h"
#include "database/records/entity_record.h"

namespace kv {

// Opening kinds (the Kind of an opening record).
inline constexpr std::int16_t kOpeningDoor = 1;
inline constexpr std::int16_t kOpeningDoubleDoor = 2;
inline constexpr std::int16_t kOpeningWindow = 3;
inline constexpr std::int16_t kOpeningRecess = 4;   // hole or recess
inline constexpr std::int16_t kOpeningRecessA = 5;  // hole or recess, first variant
inline constexpr std::int16_t kOpeningRecessB = 6;  // hole or recess, second variant
inline constexpr std::int16_t kOpeningOther = 7;    // no key selects it

// The group whose sill, head, depth and colour a kind uses.
enum class TOpeningGroup : std::uint8_t { window, door, other };

inline constexpr int kOpeningBlockSize = 74;
inline constexpr int kOpeningBlockNumber = 7;

struct TOpeningParameters {
  std::int16_t kind = kOpeningDoor;              // 0
  // 2: written as 1, never read
  float windowSill = 0, windowHead = 0, windowDepth = 0;  // 4, 8, 12
  float doorSill = 0, doorHead = 0, doorDepth = 0;        // 16, 20, 24
  float otherSill = 0, otherHead = 0, otherDepth = 0;     // 28, 32, 36
  std::int16_t windowColour = 0, doorColour = 0, otherColour = 0;  // 40, 42, 44
  float floorOffset = 0;         // 46; on when > 0, switching it off negates it
  std::uint8_t through = 0;      // 50; kinds 5 and 6: 255 the opening goes through the wall
  // 51: written 0
  float lastOffset = 0;          // 52, the offset typed last in measured placement
  float lastWidth = 0;           // 56, the width typed last there
  float repeatGap = 0;           // 60, clear distance from one opening's end to the next one's start
  float repeatPitch = 0;         // 64, start to start
  std::int16_t repeatCount = 1;  // 68, openings made by one insertion, the first included
  std::uint8_t pitchSpacing = 255;  // 70; 255 repeats by pitch, 0 by gap
  std::uint8_t zoomToWall = 0;      // 71; measured placement zooms to the wall first
  std::uint8_t keepSillRule = 0;    // 72; the window's catalogue height keeps the sill (else the head)
  std::uint8_t centred = 0;         // 73; the first point is the opening's middle
};

// The defaults of a drawing without a block: a door; the window's sill and head from the drawing
// settings' WindowSillHeight and WindowHeadHeight, the door's head from DoorHeadHeight, the other
// head from WindowSillHeight; door and window depth half the wall width (DoubleLineSpacing), the
// other depth the whole width; every colour the current style's; one opening, repeats by pitch.
TOpeningParameters DefaultOpeningParameters();

// The stored layout (little-endian, offsets as listed above) and back. Decoding checks every field
// against the defaults given (see the top of this file).
void EncodeOpeningParameters(const TOpeningParameters& p, TIdBlob<kOpeningBlockSize>& blob);
TOpeningParameters DecodeOpeningParameters(const TIdBlob<kOpeningBlockSize>& blob,
                                           const TOpeningParameters& defaults);

// The drawing's block, or the defaults when it has none of version 1 and 74 bytes.
TOpeningParameters ReadOpeningParameters();
// Writes the block as blob 7; when the drawing cannot take it, the window sill, window head and
// door head go into the drawing settings instead. False then.
bool WriteOpeningParameters(const TOpeningParameters& p);

// ---- The values of a kind ------------------------------------------------------------------------

TOpeningGroup GroupOfKind(std::int16_t kind);
float& KindSill(TOpeningParameters& p, std::int16_t kind);
float& KindHead(TOpeningParameters& p, std::int16_t kind);
float& KindDepth(TOpeningParameters& p, std::int16_t kind);
std::int16_t& KindColour(TOpeningParameters& p, std::int16_t kind);
float KindSill(const TOpeningParameters& p, std::int16_t kind);
float KindHead(const TOpeningParameters& p, std::int16_t kind);

// The depth an opening of the current kind takes in a wall of that width: doors and the window
// their group's depth; kind 4 min(wall width, other depth) when the other depth is > 0, else the
// other depth itself; kinds 5 and 6 the wall width when going through, else min(wall width, other
// depth); kind 7 the other depth.
float ComputedDepth(const TOpeningParameters& p, float wallWidth);
// The floor offset in use: the stored one when > 0, else 0.
float FloorOffsetInUse(const TOpeningParameters& p);

// Message numbers whose texts name the kind's component kind (2738 doors, 2737 window, 2739 kind
// 4, 2740 kinds 5 and 6) and its jamb kind (2749 doors, 2748 window); 0 for none.
std::int16_t ComponentKindMessage(std::int16_t kind);
std::int16_t JambKindMessage(std::int16_t kind);
// Selects the component kind of the current kind in the catalogue (nothing for kind 7); whether the
// catalogue knows it.
bool SelectOpeningComponentKind(const TOpeningParameters& p);

// ---- Catalogue values ----------------------------------------------------------------------------

// Whether the catalogue's height keeps the sill (head := sill + H) rather than the head: for every
// kind but the window, and for the window when its height rule is set.
bool CatalogueKeepsSill(const TOpeningParameters& p);

// With ComponentLinking on, the record the drawing links for the current kind's component kind
// decides: its text must contain message 5908's text to count; for doors it picks the door kind
// (2 when it contains message 5909's, else 1); a counting record's width (field of message 5910)
// is the answer, its height (5911) sets head := sill + H with keepSill, else sill := head - H.
// Answers the catalogue width, 0 for none.
float ApplyCatalogueValues(TOpeningParameters& p, bool keepSill);

// The depth the drawing's jamb link of the kind carries (field of message 6394): 2748 the
// window's, 2749 the doors'. False when there is none; then the depth key is offered.
bool JambDepth(std::int16_t jambKindMessage, float& depth);
// Takes an existing jamb depth of the current kind into its group's depth; whether there was one.
bool ApplyJambDepth(TOpeningParameters& p);

// The info line of the command: the catalogue values applied first (keeping the sill by
// CatalogueKeepsSill), then sill, head, floor offset, the catalogue width when there is one, and
// for doors and the window the computed depth, lengths in the drawing's units. Answers the
// catalogue width.
float ShowOpeningInfoLine(TOpeningParameters& p);
// The catalogue's share on the text console, only with ComponentLinking on: the drawing's link of
// the kind's component kind (table, key field, key) and, for doors and the window, of its jamb kind.
void ShowOpeningCatalogueInfo(const TOpeningParameters& p);

}  // namespace kv
