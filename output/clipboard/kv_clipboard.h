#pragma once
// The lines of a copy to the clipboard: the display pipeline draws a selection twice through the
// bitmap target, first to learn the extents in device pixels, then to write every line into the
// picture. Metafile coordinates are 16-bit, so a divisor shrinks a picture wider or taller than
// 32,767 units until it fits; the SVG keeps the same coordinates so that both types agree.
// White lines (drawn white on the black screen) arrive black, so that they show on paper.
#include <cstdint>
#include <string>

#include "display/pipeline/world_primitives.h"
#include "platform/desktop/clipboard.h"

namespace kv {

inline constexpr std::int32_t kClipboardEmptyMin = 2147483647;
inline constexpr std::int32_t kClipboardEmptyMax = -2147483647;
inline constexpr std::int32_t kMetafileCoordinateMax = 32767;

class TKvClipboard {
 public:
  TKvClipboard() { ResetExtents(); }

  void ResetExtents();
  // True while all four extents are in the empty state.
  bool ExtentsEmpty() const;
  void AddExtents(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // Fixes the divisor and the picture's size from the extents and starts the picture.
  void BeginClipboardMetafile();
  void ClipboardLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint8_t red,
                     std::uint8_t green, std::uint8_t blue, std::int16_t width);
  // The picture as it stands: the metafile closed, the SVG ended.
  platform::TClipboardPicture Picture() const;
  // Puts the picture on the program's clipboard, replacing what it held.
  void EndClipboardMetafile();

  std::int32_t minX = kClipboardEmptyMin, minY = kClipboardEmptyMin;
  std::int32_t maxX = kClipboardEmptyMax, maxY = kClipboardEmptyMax;
  std::int32_t divisor = 1;
  std::int32_t width = 0, height = 0;

 private:
  void SelectPen(std::uint32_t colourRef, std::int16_t width);

  std::string records_;  // the metafile's records after its header, without the end record
  std::string svg_;  // the SVG's paths so far
  std::uint32_t maxRecordWords_ = 0;
  std::uint32_t penColour_ = 0xFFFFFFFF;
  std::int16_t penWidth_ = -1;
  int penObject_ = -1;  // the object table index of the selected pen
  bool pathOpen_ = false;
};

// The pipeline's bitmap target during a copy: under redirection 2 the lines widen the extents,
// under 1 they are drawn into the picture in the palette colour of their colour number.
class TClipboardLineTarget final : public TWorldLineTarget {
 public:
  explicit TClipboardLineTarget(TKvClipboard& clipboard) : clipboard_(clipboard) {}
  void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int32_t colour) override;

 private:
  TKvClipboard& clipboard_;
};

}  // namespace kv
