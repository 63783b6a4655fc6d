/*
 * Derives local-time figures from Unix-epoch time, with localtime_r supplying the zone's offset
 * and clock fields.
 */
#include "foundation/date_time.h"

#include <chrono>
#include <ctime>

namespace kv {

TDateTime UnixToLocalDateTime(std::int64_t seconds, long nanoseconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  // 25569 days lie between 30 December 1899 and 1 January 1970.
  const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff) + nanoseconds / 1e9;
  // In a zone at UTC, 129600 seconds is 1.5 days and gives 25570.5, noon on 2 January 1970.
  return 25569.0 + localSeconds / 86400.0;
}

std::int32_t MillisecondsOfDay() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // std::tm stops at whole seconds, so the milliseconds come from the epoch count.
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return static_cast<std::int32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
}

}  // namespace kv
