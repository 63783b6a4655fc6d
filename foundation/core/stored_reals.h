#pragma once
// The one rule for a real that the drawing stores (a Single of an entity's geometry, a header
// field, an attribute's value). The integrity check judges stored reals by it, every writer that
// takes reals from outside the program's own geometry (macros, the DXF import) refuses a value
// that breaks it, and the repair of attributes replaces such a value: so a drawing that one of
// them accepts, the others accept too.
//
// A real is storable when it is finite and its magnitude lies below 2^41 (about 2.2e12 drawing
// units), the range the drawing format has always held. NaN, the infinities and larger magnitudes
// (FLT_MAX, a double such as 1e39 that a Single cannot hold) are not. Small magnitudes are
// storable down to zero, denormals included: the program's own geometry leaves values such as
// cos(pi/2) x 100 (about 6e-15) where an exact zero was meant, and they read back as the value
// they are.

namespace kv {

// 2^41: the first magnitude the drawing does not store.
inline constexpr double kStoredRealLimit = 2199023255552.0;

// NaN fails both comparisons, the infinities one of them.
constexpr bool IsStorableReal(double value) { return value > -kStoredRealLimit && value < kStoredRealLimit; }

}  // namespace kv
