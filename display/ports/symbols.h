#pragma once
// What the display asks of the symbols and line types (a later subsystem): the line types of the
// line-type file.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

inline constexpr int kMaxLineTypeElements = 20;

// A line type of the line-type file, in units of one pattern repetition: along-lengths (above 50 a
// gap of the length less 100) and perpendicular offsets; fit stretches the pattern so that whole
// repetitions fill the segment.
struct TFileLineType {
  std::int16_t count = 0;
  float along[kMaxLineTypeElements] = {};
  float offset[kMaxLineTypeElements] = {};
  std::uint8_t fit = 0;
};

// What the segments ask of the line types' owner: how many file types are loaded and one of them.
class TLineTypePort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~TLineTypePort() = default;
  virtual std::int16_t LoadedLineTypeCount() = 0;
  // number 5 is the file's first type.
  virtual bool GetFileLineType(std::int16_t number, TFileLineType& type) = 0;
};
// The default has no line-type file: types above 4 draw solid.
template <>
TLineTypePort& DefaultPort<TLineTypePort>();
inline TLineTypePort& LineTypePort() { return Port<TLineTypePort>(); }

}  // namespace kv
