// The roof side's seven quantities: slope s, run r, rise h, rafter l, eave length e, plan area p and
// roof area a, tied by h = r tan s, l = sqrt(r^2 + h^2), p = r e, a = l e. Three of them (s, r, e)
// fix the rest: the given ones are propagated through the relations until those three are known,
// then every quantity is computed and the given ones must agree with it.
//
// Result: 0 all filled; 1 too little given; 2 the given values disagree (relative 1e-4, or a
// relation that cannot hold, such as a rafter shorter than its run); 3 a given value out of range
// (slope outside (0, pi/2), a length or area not above 0, anything not finite) or a value missing.
// On a nonzero result no value is written.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "drivers/vadozuv32/poly_op.h"

namespace {

enum : int { kSlope, kRun, kRise, kRafter, kEave, kPlan, kRoof, kQuantities };

constexpr double kAgree = 1e-4;

struct TSide {
  double v[kQuantities] = {};
  bool known[kQuantities] = {};
  bool broken = false;  // a relation gave something it cannot

  bool Has(int a) const { return known[a]; }
  bool Has(int a, int b) const { return known[a] && known[b]; }
  // Sets a quantity not yet known; a value that cannot be one marks the side broken.
  bool Set(int q, double value) {
    if (known[q]) return false;
    const bool ok = std::isfinite(value) &&
                    (q == kSlope ? value > 0 && value < std::numbers::pi / 2 : value > 0);
    if (!ok) {
      broken = true;
      return false;
    }
    v[q] = value;
    known[q] = true;
    return true;
  }

  // One pass over the relations; true when something new became known.
  bool Propagate() {
    bool news = false;
    if (Has(kSlope, kRun)) news |= Set(kRise, v[kRun] * std::tan(v[kSlope]));
    if (Has(kSlope, kRise)) news |= Set(kRun, v[kRise] / std::tan(v[kSlope]));
    if (Has(kSlope, kRafter)) news |= Set(kRun, v[kRafter] * std::cos(v[kSlope]));
    if (Has(kRun, kRise)) news |= Set(kSlope, std::atan2(v[kRise], v[kRun]));
    if (Has(kRun, kRafter)) news |= Set(kSlope, v[kRafter] > v[kRun] ? std::acos(v[kRun] / v[kRafter]) : NAN);
    if (Has(kRise, kRafter)) news |= Set(kSlope, v[kRafter] > v[kRise] ? std::asin(v[kRise] / v[kRafter]) : NAN);
    if (Has(kPlan, kRoof)) news |= Set(kSlope, v[kRoof] > v[kPlan] ? std::acos(v[kPlan] / v[kRoof]) : NAN);
    if (Has(kRun, kEave)) news |= Set(kPlan, v[kRun] * v[kEave]);
    if (Has(kPlan, kRun)) news |= Set(kEave, v[kPlan] / v[kRun]);
    if (Has(kPlan, kEave)) news |= Set(kRun, v[kPlan] / v[kEave]);
    if (Has(kRafter, kEave)) news |= Set(kRoof, v[kRafter] * v[kEave]);
    if (Has(kRoof, kRafter)) news |= Set(kEave, v[kRoof] / v[kRafter]);
    if (Has(kRoof, kEave)) news |= Set(kRafter, v[kRoof] / v[kEave]);
    return news && !broken;
  }
};

bool InRange(int q, float value) {
  if (!std::isfinite(value)) return false;
  if (q == kSlope) return value > 0 && double(value) < std::numbers::pi / 2;
  return value > 0;
}

bool Agrees(double given, double computed) {
  return std::fabs(given - computed) <= kAgree * std::max(std::fabs(given), std::fabs(computed));
}

}  // namespace

KV_KERNEL_EXPORT std::int32_t CalcDachSeite(float* v1, std::int16_t given1, float* v2, std::int16_t given2, float* v3,
                                            std::int16_t given3, float* v4, std::int16_t given4, float* v5,
                                            std::int16_t given5, float* v6, std::int16_t given6, float* v7,
                                            std::int16_t given7) {
  float* values[kQuantities] = {v1, v2, v3, v4, v5, v6, v7};
  const std::int16_t given[kQuantities] = {given1, given2, given3, given4, given5, given6, given7};
  TSide side;
  for (int q = 0; q < kQuantities; ++q) {
    if (values[q] == nullptr) return 3;
    if (!given[q]) continue;
    if (!InRange(q, *values[q])) return 3;
    side.v[q] = *values[q];
    side.known[q] = true;
  }
  while (side.Propagate()) {
  }
  if (side.broken) return 2;
  if (!side.Has(kSlope, kRun) || !side.Has(kEave)) return 1;

  double all[kQuantities];
  all[kSlope] = side.v[kSlope];
  all[kRun] = side.v[kRun];
  all[kEave] = side.v[kEave];
  all[kRise] = all[kRun] * std::tan(all[kSlope]);
  all[kRafter] = std::hypot(all[kRun], all[kRise]);
  all[kPlan] = all[kRun] * all[kEave];
  all[kRoof] = all[kRafter] * all[kEave];
  for (int q = 0; q < kQuantities; ++q) {
    if (!std::isfinite(static_cast<float>(all[q])) || !(all[q] > 0)) return 3;
    if (given[q] && !Agrees(*values[q], all[q])) return 2;
  }
  for (int q = 0; q < kQuantities; ++q) {
    if (!given[q]) *values[q] = static_cast<float>(all[q]);
  }
  return 0;
}
