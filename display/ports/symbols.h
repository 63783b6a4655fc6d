#pragma once
// What the display asks of the symbols, hatching and line types (a later subsystem): the line types
// of the line-type file and the hatch lines of hatched entities.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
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

// The hatch of a hatched entity, drawn through the walk's own callbacks.
class THatchPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~THatchPort() = default;
  // False when the entity's hatch header attribute cannot be read; else whether the boundary is
  // drawn with the hatch.
  virtual bool ReadHatchHeader(const TEntityRecord& entity, bool& outlineVisible) = 0;
  virtual void HatchEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                           TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix, bool pickIds) = 0;
};
// The default reads no hatch header: hatched entities show their boundary alone.
template <>
THatchPort& DefaultPort<THatchPort>();
inline THatchPort& HatchPort() { return Port<THatchPort>(); }

// The area fills of entities that carry a fill colour, and the side panel beside the drawing.
class TFillPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~TFillPort() = default;
  // Fills the entity's area (through the matrix when there is one); the fill state after it:
  // 0 go on, 1 and 2 done, -1 stop, -2 skip.
  virtual std::int16_t FillEntityArea(const TEntityRecord& entity, const TMat4* matrix, std::int16_t mode) = 0;
  virtual void DrawSidePanel() = 0;
};
// The default fills nothing and has no panel to draw.
template <>
TFillPort& DefaultPort<TFillPort>();
inline TFillPort& FillPort() { return Port<TFillPort>(); }

}  // namespace kv
