#pragma once
// Stored reals are single precision; arithmetic runs in double and is rounded where a value is
// stored.

namespace kv {

// A value computed in double, rounded to the Single it is stored as.
inline float Single(double value) { return static_cast<float>(value); }

}  // namespace kv
