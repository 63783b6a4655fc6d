#pragma once
// The two world primitives every drawn segment and marker ends in: mapped to device pixels and sent
// to the display list or the graphics device in one of the output modes, or, while the output is
// redirected, into a bitmap or a DWF file (their modules set up the mapping and install the
// targets; without one the output is swallowed).
#include <cstdint>

namespace kv {

// Output modes, passed unchanged from a vectoriser's caller down to here.
inline constexpr std::int16_t kModeDraw = 1;
inline constexpr std::int16_t kModeErase = 0;
inline constexpr std::int16_t kModeExclusiveOr = -1;

inline constexpr std::int16_t kRedirectScreen = 0;
inline constexpr std::int16_t kRedirectColourBitmap = 1;
inline constexpr std::int16_t kRedirectMonoBitmap = 2;
inline constexpr std::int16_t kRedirectDwf = 3;

// A redirected output's target: device coordinates, y already turned as the target wants it.
class TWorldLineTarget {
 public:
  virtual ~TWorldLineTarget() = default;
  // colour is the palette RGB (red + 256 green + 65536 blue), -1 for a monochrome target.
  virtual void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int32_t colour) = 0;
};
// nullptr: none (the output is swallowed).
void SetBitmapTarget(TWorldLineTarget* target);
void SetDwfTarget(TWorldLineTarget* target);

struct TEntityRecord;
// Rewrites a record in memory for a target that draws only lines (Windows-font texts become vector
// texts); true when it changed the record. Installed by the output, which owns the fonts' rules;
// the redraw applies it while the output goes to a DWF file, whose writer would never see the
// device's own text.
using TVectorOutputConversion = bool (*)(TEntityRecord& entity);
void SetVectorOutputConversion(TVectorOutputConversion convert);
TVectorOutputConversion VectorOutputConversion();

// The line from (x1, y1) to (x2, y2), clipped to the world window. Drawing in a colour equal to
// the background uses colour 0 so that it stays visible; erase (mode 0, and any mode but 1 and -1)
// draws in the background colour alone; exclusive-or brackets the line with the device's draw
// mode 1 and 0. Nothing while the graphics device is closed; a point that is not a number draws
// nothing.
void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2);
// A run of connected lines, from point k to point k + 1 for each k below count - 1 (xy holds the
// points as x, y pairs): each drawn exactly as DrawWorldLine draws it, in order, with the mapping,
// the background and the device looked up once for the run instead of once a line.
void DrawWorldRun(std::int16_t colour, std::int16_t mode, const double* xy, int count);
// Separate lines, line k from (xyxy[4k], xyxy[4k + 1]) to (xyxy[4k + 2], xyxy[4k + 3]): each drawn
// exactly as DrawWorldLine draws it, in order, with the lookups made once for all of them.
void DrawWorldLines(std::int16_t colour, std::int16_t mode, const double* xyxy, int count);
// A display-list marker of the kind at the point; dropped outside the world window.
void DrawWorldMarker(std::int16_t kind, std::int16_t colour, std::int16_t mode, double x, double y);

}  // namespace kv
