#pragma once
// The choices an import starts with: the plane class of an entity's extrusion direction, the unit
// word the exchange flags word names, and the start options the file menu writes into that word.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// 0: the plan direction (0, 0, 1); 1: its mirror (0, 0, -1), the direction then set to it exactly;
// 2: a tilted plane. Both plan classes allow rounding noise of 1e-6 in every coordinate, so that a
// file's plan circle does not turn into a 3D arc nor an ellipse into a symbol.
int ClassifyExtrusion(TVec3& direction);
// The matrix from plane to drawing coordinates (the identity for class 0); the class.
int ExtrusionMatrix(TVec3& direction, TMat4& matrix);

// The message naming the unit the flags word chooses: inch before millimetre before centimetre,
// else metre.
std::int16_t ImportUnitWord(std::uint16_t exchangeFlags);

// Unit kind 0 sets bit 4, 1 bit 3, 2 bit 2, 3 bit 1 (the others cleared; another kind leaves them);
// option A sets or clears bit 15, option B bit 7.
std::uint16_t ApplyImportStartOptions(std::uint16_t exchangeFlags, int unitKind, bool optionA, bool optionB);
// Bits 1 to 4 cleared and the given one set; a number outside 1 to 4 changes nothing.
std::uint16_t SetExchangeUnitBit(std::uint16_t exchangeFlags, int bit);

}  // namespace kv
