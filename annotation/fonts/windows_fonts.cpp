/*
 * Turns a text's size, angle and LOGFONT into the integer description the font library takes, and
 * measures text widths through that library. Entities, room labels and typed text have separate
 * builders over shared helpers for rounding, scaling and escapement. A value that cannot be
 * converted makes the builder return false, and its output may then be partly filled. Face names
 * are held in the OEM code page and become UTF-8 only at the library calls. The library measures
 * with the font selected last, so a selection has to come before each measurement.
 */
#include "annotation/fonts/windows_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "annotation/fonts/char_mapping.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "display/devices/gdt_device.h"
#include "drivers/veviviz/veviviz.h"
#include "foundation/text/short_string.h"
#include "geometry/matrices.h"
#include "platform/text/codepages.h"

namespace kv {

namespace {

// The cell of a text of height 1 is 1.25 high: a font's cell holds its ascent and descent.
constexpr double kCellPerTextHeight = 1.25;
constexpr double kAspectBase = 0.79375;
// A width divisor smaller than this counts as zero: the division is skipped and Width stays 0.
constexpr double kNoWidth = 1e-6;
// Texts are measured at this height (a cell of 1250) and scaled, so that their width keeps its
// precision.
constexpr double kMeasureTextHeight = 1000;

// v rounded, halves to even; false when it is not a number or leaves the 32-bit integers.
bool RoundFontUnits(double v, std::int32_t& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  // Both limits are exact as doubles, and the test comes before the cast because converting a
  // double outside the range of the integer is undefined.
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<std::int32_t>(r);
  return true;
}

bool EscapementOf(double angle, std::int32_t& escapement) {
  std::int32_t degrees = 0;
  if (!RoundFontUnits(angle * 180.0 / std::numbers::pi, degrees) || std::abs(degrees) > 214748364) return false;
  escapement = degrees * 10;
  return true;
}

// The window the text is drawn in; the library takes it and needs none.
std::intptr_t DrawingWindowHandle() {
  const TGdtDevice* device = CurrentGraphicsDevice();
  return device ? device->Window() : 0;
}

std::string LogFontFaceName(const TLogFont& font) {
  // The search stops at the end of the array, so a face name that fills it without a closing zero
  // is not read past.
  const std::size_t length = strnlen(font.faceName, sizeof font.faceName);
  return AnsiToOemText(std::string_view(font.faceName, length));
}

// Height and width as the display scales them (steps shared by entities and labels).
bool ScaledHeight(double h, const TWindowsTextView& view, TFontPara& para) {
  // Unscaled output wins over the matrix, and the matrix over the display's scale. With height 10
  // and scaleY 2 alone, the cell is 10 x 1.25 x 2 = 25.
  double scale = view.scaleY;
  if (view.unscaledOutput) scale = 1;
  else if (view.throughMatrix) scale = view.matrixScale;
  if (!RoundFontUnits(h * kCellPerTextHeight * scale, para.Height)) return false;
  para.SmallHeight = ReducedFontHeight(para.Height);
  return true;
}

bool ScaledWidth(double h, double aspect, const TWindowsTextView& view, TFontPara& para) {
  // para.FaceName must be set before this call, as the face's metrics decide the width. A cell of
  // 16 over an average width of 8 gives 1.5875, so height 100 at aspect 1 and scale 1 asks for 63;
  // a larger aspect gives narrower characters.
  const double x = FontAspectFactor(para.FaceName, false) * aspect;
  para.Width = 0;
  if (std::fabs(x) < kNoWidth) return true;
  // Chosen as for the height, except that a moved second matrix cancels a matrix scale other than
  // 1: with matrixScale 2 the height doubles and the width does not.
  double scale = view.scaleX;
  if (view.unscaledOutput) scale = 1;
  else if (view.throughMatrix) scale = view.matrixScale != 1 && view.secondMatrixMoved ? 1 : view.matrixScale;
  return RoundFontUnits(h / x * scale, para.Width);
}

bool DevicePosition(const TVec3& p, const TWindowsTextView& view, TWindowsTextPlacement& placement) {
  // The matrix would take a point that is not a number to the origin.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  double x = p.x * view.scaleX + view.offsetX, y = p.y * view.scaleY + view.offsetY;
  // The matrix replaces the scale and offset entirely; they are not applied on top of it.
  if (view.throughMatrix) {
    const TVec3 q = TransformPoint(p, view.viewMatrix);
    x = q.x;
    y = q.y;
  }
  return RoundFontUnits(x, placement.x) && RoundFontUnits(y, placement.y);
}

// The height, aspect and angle of an entity's text.
bool EntityTextSize(const TEntityRecord& entity, const TWindowsTextView& view, double& h, double& aspect,
                    double& angle) {
  switch (entity.type) {
    case TEntityType::chars:
      h = entity.txtsiz, aspect = entity.aspect, angle = entity.ang;
      return true;
    case TEntityType::disTxt:
      h = entity.dmtxtsz, aspect = entity.dmaspt, angle = entity.dmtang;
      return true;
    case TEntityType::wallDim:
      h = entity.TextSize, aspect = entity.TextRatio, angle = view.wallDimTextAngle;
      return true;
    default:
      return false;
  }
}

// Height, small height, width and escapement from the LOGFONT of typed text.
bool TypedFontBase(const TLogFont& font, double angle, double height, double scaleY, TFontPara& para) {
  // The reset leaves Width at 0 and underline, strike-out and pitch at their defaults. The
  // LOGFONT's own height, width and escapement are not used; the arguments decide those.
  para = TFontPara();
  para.FaceName = LogFontFaceName(font);
  para.Weight = font.weight;
  para.Italic = font.italic;
  para.CharSet = font.charSet;
  if (!RoundFontUnits(height * kCellPerTextHeight * scaleY, para.Height)) return false;
  para.SmallHeight = ReducedFontHeight(para.Height);
  return EscapementOf(angle, para.Escapement);
}

}  // namespace

double FontAspectFactor(std::string_view face, bool hasPrefix) {
  if (hasPrefix && !face.empty()) face.remove_prefix(1);
  std::int32_t cellHeight = 0, averageWidth = 0;
  double r = 1;
  if (VEV_GetFaceMetrics(platform::OemToUtf8(face).c_str(), &cellHeight, &averageWidth) != 0) {
    // A zero metric gives factor 0, which callers take as no width. A negative average width
    // leaves r at 1, the same as an unknown face.
    if (cellHeight == 0 || averageWidth == 0) r = 0;
    else if (averageWidth > 0) r = static_cast<double>(cellHeight) / averageWidth;
  }
  return kAspectBase * r;
}

bool SelectWindowsFont(const TFontPara& para, std::int32_t height, std::int32_t escapement) {
  // Height and escapement come from the arguments and not from para, so one description can serve
  // both ordinary characters and small raised digits.
  return ::SetWindowsFont(DrawingWindowHandle(), height, para.Width, escapement, para.Weight, para.Italic,
                          para.Underline, para.StrikeOut, para.CharSet, para.PitchAndFamily,
                          platform::OemToUtf8(para.FaceName).c_str()) != 0;
}

std::int32_t WindowsTextExtent(std::string_view text, const TFontPara& para) {
  // Summed in 64 bits and cut to INT32_MAX at the end, so that a long text cannot wrap to a
  // negative width.
  std::int64_t sum = 0;
  for (const TTextRun& run : SplitRaisedDigitRuns(text)) {
    // Starts at zero, so a run whose font cannot be selected adds nothing to the sum.
    TVevSize size{0, 0};
    if (SelectWindowsFont(para, run.raised ? para.SmallHeight : para.Height, 0)) {
      ::GetTextExtent(OemToWide(run.text).c_str(), &size);
    }
    sum += size.cx;
  }
  return sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

float MeasureWindowsTextWidth(std::string_view text, const TLogFont& font, float aspect, float height) {
  TFontPara para;
  para.Height = static_cast<std::int32_t>(kMeasureTextHeight * kCellPerTextHeight);
  para.SmallHeight = ReducedFontHeight(para.Height);
  para.Escapement = font.escapement;
  para.Weight = font.weight;
  para.Italic = font.italic;
  para.Underline = font.underline;
  para.StrikeOut = font.strikeOut;
  para.CharSet = font.charSet;
  para.PitchAndFamily = font.pitchAndFamily;
  para.FaceName = LogFontFaceName(font);
  const double x = double{aspect} * FontAspectFactor(para.FaceName, false);
  // Written as a negated comparison so that an aspect that is not a number also reaches
  // RoundFontUnits, which refuses it, and the width is 0.
  if (!(std::fabs(x) < kNoWidth) && !RoundFontUnits(kMeasureTextHeight / x, para.Width)) return 0;
  // An extent of 2400 at the measuring height gives 2.5 x 2400 / 1000 = 6 for a text of height
  // 2.5.
  const double width = double{height} * WindowsTextExtent(text, para) / kMeasureTextHeight;
  return std::isfinite(width) && std::fabs(width) <= 3.4e38 ? static_cast<float>(width) : 0.0f;
}

bool GetEntityFontPara(const TEntityRecord& entity, const TVec3& position, const TWindowsTextView& view,
                       TWindowsTextPlacement& placement) {
  double h = 0, aspect = 0, angle = 0;
  if (!EntityTextSize(entity, view, h, aspect, angle) || !DevicePosition(position, view, placement)) return false;
  TFontPara& para = placement.para;
  para = TFontPara();
  para.FaceName = GetWindowsFontFaceName(entity).Str();
  // The defaults stay unless the entity holds a whole LOGFONT.
  TLogFont font;
  font.weight = 400;
  font.charSet = 1;
  ReadLogFontAttribute(entity, font);
  para.Weight = font.weight;
  para.Italic = font.italic;
  para.CharSet = font.charSet;
  // Device position and font fields are already written when one of these steps fails, so
  // placement is meaningful only after true.
  return ScaledHeight(h, view, para) && ScaledWidth(h, aspect, view, para) && EscapementOf(angle, para.Escapement);
}

bool GetLabelFontPara(const TEntityRecord& room, const TAttributeRecord& label, const TWindowsTextView& view,
                      TWindowsTextPlacement& placement) {
  int kind = 0;
  TShortString face;
  TLogFont font;
  // A label has no fallback face as an entity's text has: a missing attribute ends the call before
  // placement is touched.
  if (!LabelTextKind(label, kind) || !ReadRoomFontNameAttribute(room, kind, face) ||
      !ReadRoomLogFontAttribute(room, kind, font) || !DevicePosition(label.positn, view, placement)) {
    return false;
  }
  TFontPara& para = placement.para;
  para = TFontPara();
  para.FaceName = face.Empty() ? std::string() : std::string(face.View().substr(1));
  para.Weight = font.weight;
  para.Italic = font.italic;
  para.CharSet = font.charSet;
  return ScaledHeight(label.txtsize, view, para) && EscapementOf(label.txtang, para.Escapement);
}

std::int16_t WindowsTextColour(int colourMode, std::int16_t given, std::int16_t background) {
  if (colourMode == 0) return background;
  // Colour 7 on background 7 becomes 0 in mode 1, so the text stays distinct from a non-zero
  // background; in mode 2 it would stay 7.
  if (colourMode == 1 && given == background) return 0;
  return given;
}

bool TypedTextFontPara(const TLogFont& font, double aspect, double angle, double height, double scaleX,
                       double scaleY, TFontPara& para) {
  if (!TypedFontBase(font, angle, height, scaleY, para)) return false;
  // The height was scaled by scaleY in TypedFontBase, while the width takes scaleX, so unequal
  // display scales stretch the characters too.
  const double x = FontAspectFactor(para.FaceName, false) * aspect;
  return std::fabs(x) < kNoWidth || RoundFontUnits(height / x * scaleX, para.Width);
}

bool TypedStringFontPara(const TLogFont& font, double slant, std::int32_t boldWidth, double angle, double height,
                         double scaleY, TFontPara& para) {
  // Has to run first: it fills weight and italic from the LOGFONT, and the lines below replace
  // both. A boldWidth of 7 gives 700, 15 gives 1000 and -3 gives 0.
  if (!TypedFontBase(font, angle, height, scaleY, para)) return false;
  // Windows weights end at 1000.
  para.Weight = std::clamp(boldWidth, 0, 10) * 100;
  para.Italic = slant != 0 ? 1 : 0;
  return true;
}

}  // namespace kv
