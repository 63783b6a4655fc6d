/*
 * Declares the macros' identify mode, registered through RegisterMode rather than a
 * TMacroModeDispatcher table.
 */
#pragma once
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kMacroIdentifyMode = 533;
void RegisterMacroIdentifyMode();

}  // namespace kv
