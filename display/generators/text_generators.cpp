/*
 * Turns text records into line segments, filled polygons or a placeholder box. VectoriseText is
 * the main path: it works on a repaired copy of the record, drops text whose frame lies outside
 * the view, and then chooses between the box, Windows font outlines and vector glyphs. Property
 * records are first converted to text and then take the same path. Vector glyphs share one pen
 * that each character moves on, while Windows outlines are placed as a whole, then filled on the
 * device if it can take them or else traced as closed contours. DrawTextChar and DrawTextCursor
 * work without a text record, from a position, height and angle given by the caller.
 */
#include "display/generators/text_generators.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/annotation.h"
#include "database/records/text_records.h"
#include "display/devices/gdt_device.h"
#include "display/generators/dimension_generators.h"
#include "display/generators/emitters.h"
#include "display/generators/vector_glyphs.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "display/ports/annotation.h"
#include "foundation/core/system_variables.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/rounding.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr int kTextCorners = 4;
constexpr float kCursorFork = 0.1f;  // of the cell height

using TTextCorners = TVec3[kTextCorners];

// The box's corners as the view shows them: in perspective carried into eye space, else projected;
// false when a corner is not visible.
bool MapTextCorners(const TDisplayContext& ctx, TTextCorners& corners, const TMat4& matrix) {
  // The corners are replaced in place, so after a false result some are mapped and some are not,
  // and the array must not be used. The perspective branch does not fail.
  for (TVec3& c : corners) {
    if (ctx.projKind == kProjectionPerspective) {
      c = TransformPoint(c, matrix);
    } else if (!TransformPointForView(ctx, c, matrix, false)) {
      return false;
    }
  }
  return true;
}

// True only when all four corners lie beyond the same side of the view. A box that straddles a
// side is kept, and so is one that passes diagonally outside a corner of the view, so the test may
// keep too much. A corner exactly on the limit counts as inside.
bool TextBoxOutsideView(const TDisplayContext& ctx, const TTextCorners& c) {
  bool left = true, right = true, below = true, above = true;
  for (const TVec3& p : c) {
    left = left && p.x < ctx.viewMin.x;
    right = right && p.x > ctx.viewMax.x;
    below = below && p.y < ctx.viewMin.y;
    above = above && p.y > ctx.viewMax.y;
  }
  return left || right || below || above;
}

// The placeholder: the box's four sides, already mapped, plain and one copy wide.
void DrawTextBox(TDisplayContext& ctx, const TTextCorners& c, std::int16_t mode, TDrawAttributes attributes,
                 TSegmentCallback segment) {
  // The attributes come by value, so the changes below do not reach the caller. A plot gets no
  // placeholder.
  if (ctx.plotTarget || !segment) return;
  attributes.ovrshut = 0;
  attributes.width = 1;
  attributes.linetype = 1;
  if (ctx.textBoxStyle > 0) attributes.color = ctx.textBoxStyle;
  for (int i = 0; i < kTextCorners; ++i) {
    // The identity matrix is needed because the corners are already mapped; the entity's matrix
    // would transform them twice. The modulo joins corner 3 back to corner 0.
    segment(ctx, c[i], c[(i + 1) % kTextCorners], mode, attributes, IdentityMatrix);
  }
}

// The pen is passed by reference and carries the position from one character to the next. The
// break is polled after each character, so a stop leaves whole characters, and a break already
// pending on entry draws none.
void DrawTextChars(TDisplayContext& ctx, const TEntityRecord& text, TGlyphPen& pen, std::int16_t copies,
                   const TGlyphOutput& out) {
  for (int i = 0; i < text.txt.len && ctx.breakState == kBreakNone; ++i) {
    // The cast keeps character codes above 127 positive where char is signed.
    DrawGlyphCopies(ctx, pen, out, text.fontNum, static_cast<std::uint8_t>(text.txt.ch[i]), copies, text.ang);
    PollGeneratorBreak(ctx);
  }
}

// The outlines turned by the text's angle and moved to the pen; contours of fewer than two points
// are left out, and so is everything from a contour that claims more points than are left.
struct TPlacedOutlines {
  // Points of all kept contours lie back to back, and sizes holds the point count of each in the
  // same order, so the sizes add up to the number of points.
  std::vector<TVec3> points;
  std::vector<std::int32_t> sizes;
};

// False means the font port gave no outlines; true may still leave placed empty. With the pen at
// (10, 5) and a quarter turn, the outline point (2, 0) lands at (10, 7).
bool PlaceOutlines(const TEntityRecord& text, const TVec3& pen, TPlacedOutlines& placed) {
  TTextOutlines outlines;
  if (!TextFontPort().WindowsTextOutlines(text, outlines)) return false;
  const double c = std::cos(double{text.ang}), s = std::sin(double{text.ang});
  std::size_t at = 0;
  for (const std::int32_t size : outlines.contourSizes) {
    // The sign is tested before the cast, which would turn a negative size into a huge one. The
    // subtraction cannot wrap, as at never passes the number of points. With 8 points and sizes 4,
    // 1, 5, the first contour is kept, the second skipped, and the third ends the loop because
    // only 3 points remain.
    if (size < 0 || static_cast<std::size_t>(size) > outlines.points.size() - at) break;
    const std::size_t first = at;
    // Moved on before the short contour is skipped, so that the next one still starts at its own
    // first point.
    at += static_cast<std::size_t>(size);
    if (size < 2) continue;
    for (std::size_t i = first; i < at; ++i) {
      const TOutlinePoint& p = outlines.points[i];
      placed.points.push_back(TVec3{Single(pen.x + p.x * c - p.y * s), Single(pen.y + p.x * s + p.y * c), pen.z});
    }
    placed.sizes.push_back(size);
  }
  return true;
}

void DrawOutlineContours(TDisplayContext& ctx, const TPlacedOutlines& placed, TSegmentCallback segment,
                         const TMat4& matrix, std::int16_t mode, const TDrawAttributes& attributes) {
  if (!segment) return;
  std::size_t at = 0;
  for (const std::int32_t size : placed.sizes) {
    const auto n = static_cast<std::size_t>(size);
    for (std::size_t i = 0; i < n; ++i) {
      // The modulo closes each contour from its last point to its first; a contour of two points
      // is therefore drawn there and back.
      segment(ctx, placed.points[at + i], placed.points[at + (i + 1) % n], mode, attributes, matrix);
    }
    at += n;
  }
}

// The window's corners may be stored in either order, hence the minimum and maximum. Points on the
// edge count as inside.
bool InsideWorldWindowForFill(double x, double y) {
  const TDeviceMapping& m = DeviceMapping();
  return x >= std::min(m.worldX1, m.worldX2) && x <= std::max(m.worldX1, m.worldX2) &&
         y >= std::min(m.worldY1, m.worldY2) && y <= std::max(m.worldY1, m.worldY2);
}

// Filled glyphs go to the device alone: not while the display list records (a replay would lose
// them), not into a redirected output (whose targets draw lines), and not in exclusive-or.
bool FillOutlinesOnDevice(const TDisplayContext& ctx, const TPlacedOutlines& placed, const TMat4& matrix,
                          std::int16_t mode, std::int16_t colour) {
  if (!ctx.directText || ctx.plotTarget || !Sys().graphicsOpen || Sys().outputRedirect != kRedirectScreen ||
      IsDisplayListActive() || !DeviceCanFillPolygon() || (mode != kModeDraw && mode != kModeErase)) {
    return false;
  }
  std::vector<std::int32_t> devicePoints;
  devicePoints.reserve(placed.points.size() * 2);
  // All points are converted before anything is drawn. One point that is not visible or lies
  // outside the window refuses the fill for the whole text, and the caller can then trace the
  // outlines without anything half drawn.
  for (TVec3 p : placed.points) {
    std::int16_t x = 0, y = 0;
    if (!TransformPointForView(ctx, p, matrix, false) || !InsideWorldWindowForFill(p.x, p.y) ||
        !WorldToDeviceClamped(p.x, p.y, x, y)) {
      return false;
    }
    devicePoints.push_back(x);
    devicePoints.push_back(y);
  }
  const std::int16_t background = GetBackgroundColour();
  // Erasing paints in the background colour. A drawing colour equal to the background would not
  // show, so it becomes 0: on background 7, colour 7 is drawn as 0 and colour 3 stays 3.
  const std::int16_t shown = mode == kModeErase ? background : colour == background ? std::int16_t{0} : colour;
  // All contours go in one call; the sizes count points, while the coordinate array holds two
  // numbers for each.
  DevicePolygon(static_cast<std::int32_t>(placed.sizes.size()), placed.sizes.data(), devicePoints.data(), 0, shown);
  return true;
}

void VectoriseTextEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                         TSegmentCallback segment, const TMat4& matrix) {
  VectoriseText(ctx, entity, mode, marker, segment, matrix);
}

}  // namespace

void RegisterTextGenerators() {
  RegisterDrawGenerator(TEntityType::chars, VectoriseTextEntity);
  RegisterDrawGenerator(TEntityType::property, VectorisePropertyText);
  RegisterDrawGenerator(TEntityType::disTxt, DrawDimensionEntity);
}

void VectoriseText(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback,
                   TSegmentCallback segment, const TMat4& matrix) {
  // Nothing else checks a text's height: one that is not a number has neither a box nor glyphs.
  if (!std::isfinite(entity.txtsiz)) return;
  // A copy, because the repairs and the font lookup below change the record while the caller's is
  // const.
  TEntityRecord text = entity;
  TDrawAttributes attributes;
  GetDrawAttributes(ctx, text, attributes);
  // Taken from the record here because the width in the attributes is set to 1 further down; the
  // glyph drawing makes the copies itself.
  const std::int16_t copies = ctx.widthCopies ? text.width : std::int16_t{1};
  RepairSingle(text.start.x);
  RepairSingle(text.start.y);
  RepairSingle(text.start.z);
  RepairSingle(text.base);
  // The frame looks the font up by its name; the glyphs are drawn in the font it found.
  TTextCorners corners;
  TextFrame(text, corners[0], corners[1], corners[2], corners[3]);
  TGlyphPen pen;
  pen.matrix = MakeGlyphMatrix(text.fontNum, text.aspect, text.slant, text.txtsiz, text.ang);
  if (!MapTextCorners(ctx, corners, matrix) || TextBoxOutsideView(ctx, corners)) return;
  // The limit in pixels is turned into drawing units: at 4 pixels of 0.5 units, text of height 1.5
  // is small and text of height 2 is not. A limit of 0 switches the test off. Small text still
  // goes to a plot in full.
  const bool small = ctx.minTextPix != 0 && static_cast<float>(ctx.minTextPix) * ctx.pixelSize > text.txtsiz;
  if (ctx.textBoxes || (small && !ctx.plotTarget)) {
    DrawTextBox(ctx, corners, mode, attributes, segment);
    return;
  }
  // Tested only after the placeholder, so this filter does not hold back a box.
  if (!ColourPassesFilter(ctx, attributes.color)) return;
  attributes.width = 1;
  attributes.linetype = 1;
  attributes.ovrshut = 0;
  pen.position = TVec3{text.start.x, text.start.y, text.base};
  // Text with a Windows font ends here even if its outlines cannot be had; it does not fall back
  // to vector glyphs.
  if (text.WinFontNum != 0) {
    if (ctx.plotTarget) {
      PlotWindowsFontText(ctx, text, pen.position, matrix, attributes);
    } else {
      DrawWindowsFontText(ctx, text, pen.position, segment, matrix, mode, attributes);
    }
    return;
  }
  // With direct text the clipped segment drawer replaces the caller's callback.
  const TGlyphOutput out{ctx.directText ? DrawClippedSegment : segment, mode, attributes, matrix};
  DrawTextChars(ctx, text, pen, copies, out);
}

void VectorisePropertyText(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                           TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  TEntityRecord text;
  MakeTextFromRecord(entity, text);
  VectoriseText(ctx, text, mode, marker, segment, matrix);
}

// x and y are read as the pen's start and, if advance is set, written back as its position after
// the glyph, so a caller can chain characters by passing the same variables. Without advance they
// keep their values and the next call draws at the same place.
void DrawTextChar(TDisplayContext& ctx, std::uint8_t character, float& x, float& y, float height, float angle,
                  std::int16_t copies, std::int16_t mode, float slant, float aspect, std::int16_t font, bool advance,
                  const TMat4& matrix, const TDrawAttributes& attributes, TSegmentCallback segment) {
  TGlyphPen pen;
  pen.position = TVec3{x, y, 0};
  pen.matrix = MakeGlyphMatrix(font, aspect, slant, height, angle);
  const TGlyphOutput out{segment, mode, attributes, matrix};
  DrawGlyphCopies(ctx, pen, out, font, character, copies, angle);
  if (!advance) return;
  x = pen.position.x;
  y = pen.position.y;
}

// Draws an upright stem that forks at both ends towards the corners of a blank's cell. Slant and
// angle enter through the glyph matrix, so the cursor leans with the text.
void DrawTextCursor(std::int16_t font, std::int16_t mode, float x, float y, float height, float angle, float slant,
                    float aspect) {
  const TGlyphMatrix m = MakeGlyphMatrix(font, aspect, slant, height, angle);
  std::int16_t cellHeight = 0, blankWidth = 0;
  VectorFontPort().GetVectorFontMetrics(font, cellHeight, blankWidth);
  const TVec3 origin{0, 0, 0};
  // Steps taken from the origin give pure offsets, the cell's base and upright edges, which are
  // then added to the cursor's position.
  const TVec3 base = GlyphStep(m, origin, blankWidth, 0), up = GlyphStep(m, origin, 0, cellHeight);
  const auto at = [](double px, double py) { return TVec3{Single(px), Single(py), 0}; };
  const TVec3 p0 = at(x, y), p1 = at(x + double{base.x}, y + double{base.y});
  const TVec3 p2 = at(x + double{up.x}, y + double{up.y}), p3 = at(double{p1.x} + up.x, double{p1.y} + up.y);
  // The stem's ends lie midway between the side edges, a tenth of the height inside the cell. At
  // (0, 0) with base (6, 0) and up (0, 10), pb is (3, 1) and pt is (3, 9).
  const TVec3 pb = at((double{p0.x} + p1.x) / 2 + kCursorFork * up.x, (double{p0.y} + p1.y) / 2 + kCursorFork * up.y);
  const TVec3 pt = at((double{p2.x} + p3.x) / 2 - kCursorFork * up.x, (double{p2.y} + p3.y) / 2 - kCursorFork * up.y);
  const std::int16_t colour = CurrentEntityStyle().color;
  for (const auto& [a, b] : {std::pair{p0, pb}, std::pair{pb, p1}, std::pair{pb, pt}, std::pair{pt, p2},
                             std::pair{pt, p3}}) {
    DrawWorldLine(colour, mode, a.x, a.y, b.x, b.y);
  }
}

void DrawWindowsFontText(TDisplayContext& ctx, const TEntityRecord& text, const TVec3& pen, TSegmentCallback segment,
                         const TMat4& matrix, std::int16_t mode, const TDrawAttributes& attributes) {
  TPlacedOutlines placed;
  if (!PlaceOutlines(text, pen, placed)) return;
  // The fill is tried first; only when it is refused are the contours traced as lines.
  if (FillOutlinesOnDevice(ctx, placed, matrix, mode, attributes.color)) return;
  DrawOutlineContours(ctx, placed, ctx.directText ? DrawClippedSegment : segment, matrix, mode, attributes);
}

void PlotWindowsFontText(TDisplayContext& ctx, const TEntityRecord& text, const TVec3& pen, const TMat4& matrix,
                         const TDrawAttributes& attributes) {
  TPlacedOutlines placed;
  if (!PlaceOutlines(text, pen, placed)) return;
  // A plot gets traced contours in draw mode and no device fill.
  DrawOutlineContours(ctx, placed, DrawClippedSegment, matrix, kModeDraw, attributes);
}

}  // namespace kv
