#pragma once
// Horizontal sections of a zone's roof: every polygon and slab of the zone's roof layer ("ROF")
// cut by the plane z = h, each cut a set of 3D lines on the zone's section layer ("12M"), so that
// the user sees where a room of a given clear height fits under the roof. The lines of the low cut
// go into selection set 12, those of the high cut into set 15.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"

namespace kv {

struct TEntityFilter;

inline constexpr int kLowCutSet = 12;
inline constexpr int kHighCutSet = 15;
inline constexpr int kSectionPointMax = 300;
inline constexpr std::int16_t kNoRoofSlabsMessage = Msg(6027);

// Results of SectionSlabAtHeight.
inline constexpr int kSectionMade = 0;
inline constexpr int kSectionAllOnPlane = -1;
inline constexpr int kSectionNoneBelow = -2;
inline constexpr int kSectionNoneAbove = -3;
inline constexpr int kSectionNoPairs = -4;  // no crossing, an odd count, or a line refused
inline constexpr int kSectionNotSlab = -5;
inline constexpr int kSectionNoMemory = -6;
inline constexpr int kSectionTooManyPoints = -7;

// Which cuts SectionRoofSlabs makes.
inline constexpr std::int16_t kCutLow = 1;
inline constexpr std::int16_t kCutHigh = 2;

// The polygon or slab cut at h (a slab at its lower face): pairs of crossing points, sorted along
// the cut from the leftmost, become 3D lines at z = h on the layer, each added to the set and drawn
// and journalled as created.
int SectionSlabAtHeight(const TEntityRecord& slab, float h, TEntityAddress layer, int set);

// The zone's roof slabs cut at the working base of its room layer plus each chosen height; the
// filters come back iterating the sets of the cuts made. With clearFirst the section layer is
// emptied first (each entity journalled). True when at least one slab was cut.
bool SectionRoofSlabs(bool clearFirst, TEntityFilter& lowFilter, TEntityFilter& highFilter, std::int16_t which,
                      float highOffset, float lowOffset);

}  // namespace kv
