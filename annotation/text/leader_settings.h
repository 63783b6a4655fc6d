#pragma once
// The leader lines' settings: the kind of end mark (0 open arrow, 1 closed arrow, 2 circle), the
// arrow's length in arrow widths and the mark's size in text heights. The drawing settings have no
// free bytes left for them, so they are kept together as settings blob 42 of the drawing (version 1,
// 10 bytes: the kind i16, the length factor f32, the mark size f32), read with the defaults (an open
// arrow three widths long, 1.5 text heights wide) when the blob is missing or of another length.
//
// Each change writes the blob at once. A write the drawing refuses (it is full) keeps the new value
// for the program's run (until a write succeeds) and is reported once (ReportEntityNotStored).
#include <cstdint>

namespace kv {

inline constexpr int kLeaderSettingsBlob = 42;
inline constexpr std::uint8_t kLeaderSettingsVersion = 1;

inline constexpr std::int16_t kLeaderOpenArrow = 0;
inline constexpr std::int16_t kLeaderClosedArrow = 1;
inline constexpr std::int16_t kLeaderCircle = 2;

struct TLeaderSettings {
  std::int16_t LeaderEndKind = kLeaderOpenArrow;
  float LeaderLengthFactor = 3;
  float LeaderMarkSize = 1.5f;
};

TLeaderSettings LeaderSettings();
// Writes the record as the drawing's blob (see above); false when the drawing refused it.
bool SetLeaderSettings(const TLeaderSettings& settings);

}  // namespace kv
