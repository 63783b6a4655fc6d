#pragma once
// The dimension parameter menus: every dimensioning command draws with the dimension settings of
// the drawing (settings_at::kDim...), and these four small modes set them from the commands'
// function keys. 305 the texts, 306 the extension and dimension lines with tolerances and limits,
// 307 the terminators, 308 the chain search. 305 to 307 take the caller's dimension kind (0
// linear, 1 angular, 2 diameter, 3 radius), which decides the keys they offer.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kDimensionTextParametersMode = 305;
inline constexpr std::int16_t kDimensionLineParametersMode = 306;
inline constexpr std::int16_t kDimensionArrowParametersMode = 307;
inline constexpr std::int16_t kDimensionChainParametersMode = 308;

inline constexpr std::int16_t kLinearDimensionKind = 0;
inline constexpr std::int16_t kAngularDimensionKind = 1;
inline constexpr std::int16_t kDiameterDimensionKind = 2;
inline constexpr std::int16_t kRadiusDimensionKind = 3;

// An aspect is taken when it is 0 or of magnitude at least the fourth root of 1e-6: the text
// measuring treats a smaller one as 1.
bool AcceptableDimensionAspect(float aspect);

void RegisterDimensionParameterModes();

}  // namespace kv
