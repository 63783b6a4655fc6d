#pragma once
// Every message number the code uses is written Msg(n), so that the test of the message file can
// find it and check that data/messages.txt holds its text. A negative number -n names message
// n + 5000.
#include <cstdint>

namespace kv {

constexpr std::int16_t Msg(int n) { return static_cast<std::int16_t>(n); }

}  // namespace kv
