#pragma once
// Clock readings, the Delphi-style date-time number and the packed date-and-time word.
#include <cstdint>

namespace kv {

// Days since 30 December 1899 (day 0) with the time of day as the fraction; local time.
using TDateTime = double;

// A file-system time (seconds and nanoseconds since the Unix epoch) as a local TDateTime.
TDateTime UnixToLocalDateTime(std::int64_t seconds, long nanoseconds);

// Milliseconds since midnight, local time.
std::int32_t MillisecondsOfDay();

}  // namespace kv
