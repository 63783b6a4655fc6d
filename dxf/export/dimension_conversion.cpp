/*
 * Turns a dimension entity into the writer's dimension record, which names a style and a block by
 * number. The style is built from the entity and looked up among those already registered in the
 * export state, or registered anew; then the dimension's drawn lines go into a "*D" block of its
 * own. The record is made last, because it takes its block number from the counter that the style
 * step has just advanced. If the style or the block is refused, no record comes out.
 */
#include "dxf/export/dimension_conversion.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "annotation/fonts/vector_fonts.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_font_height.h"
#include "dxf/export/export_state.h"
#include "dxf/export/line_type_export.h"
#include "dxf/export/writer_dll.h"
#include "dxf/export/export_layers.h"
#include "foundation/ports/shell.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {
namespace dimension_conversion {

// A divisor of zero or below counts as 1, so lengths then pass unchanged and nothing is divided by
// zero.
double Divisor() {
  const double d = DxfExportState().divisor;
  return d > 0 ? d : 1;
}
// Drawing length to export length: with a divisor of 1000, 2500 becomes 2.5.
float Len(double v) { return static_cast<float>(v / Divisor()); }

// Strips spaces at both ends only; inner spaces stay, and a blank or empty text gives an empty
// one.
std::string Trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The fields two styles must share to be one: every real but the text height and the arrow size,
// the colours, the font and the switches; the unit code is not compared.
bool SameStyle(const dxfout::TDxfOutDimStyle& a, const dxfout::TDxfOutDimStyle& b) {
  // The font is compared over its whole field, including the bytes after the text, which works
  // because DimensionStyleRecord zeroes the record first. The last comparison takes seven bytes
  // from dimlim on and so relies on the switches lying next to each other.
  return a.dimdli == b.dimdli && a.dimexe == b.dimexe && a.dimexo == b.dimexo && a.tolPlus == b.tolPlus &&
         a.tolMinus == b.tolMinus && a.textGap == b.textGap && a.textColour == b.textColour &&
         a.dimColour == b.dimColour && a.tickColour == b.tickColour &&
         std::memcmp(a.font, b.font, sizeof a.font) == 0 && std::memcmp(&a.dimlim, &b.dimlim, 7) == 0;
}

// Without dinstd the entity's own offset is used. With it, the offset is the distance to dmpt3
// less the extension dmexe. At angle 0, with y values 0 and 200 for the measured points, 1000 for
// dmpt3 and a dmexe of 50, that is min(1000, 800) - 50 = 750, then divided by the divisor.
double ExtensionOffset(const TEntityRecord& d) {
  if (!d.dinstd) return Len(d.dmexo1);
  const double e = d.dmexe;
  double v;
  if (d.dmang == 0.0f) {
    v = std::min(std::fabs(double(d.dmpt1.y) - d.dmpt3.y), std::fabs(double(d.dmpt2.y) - d.dmpt3.y)) - e;
  } else if (d.dmang == static_cast<float>(std::numbers::pi / 2)) {
    // Compared exactly with the float nearest to a right angle; an angle only close to it takes
    // the general branch, which measures from dmpt1 alone.
    v = std::min(std::fabs(double(d.dmpt1.x) - d.dmpt3.x), std::fabs(double(d.dmpt2.x) - d.dmpt3.x)) - e;
  } else {
    v = std::hypot(double(d.dmpt1.x) - d.dmpt3.x, double(d.dmpt1.y) - d.dmpt3.y, double(d.dmpt1.z) - d.dmpt3.z) - e;
  }
  return Len(v);
}

// Projects p onto the line through the given point at the given angle, t being the signed distance
// along it. For p (300, 0), a line through (0, 1000) and angle 0, t is 300 and the foot is (300,
// 1000). The height is the line's, not p's.
TVec3 Foot(const TVec3& p, const TVec3& through, double angle) {
  const double cx = std::cos(angle), cy = std::sin(angle);
  const double t = (double(p.x) - through.x) * cx + (double(p.y) - through.y) * cy;
  return TVec3{static_cast<float>(through.x + t * cx), static_cast<float>(through.y + t * cy), through.z};
}

// The drawn lines of the dimension on layer "0", its definition points on "DEFPOINTS".
void FillBlock(const TEntityRecord& d) {
  // Must run between the opening and the closing of the block, as its entities go into whichever
  // block is open.
  SendEntityVectorised(d, "0");
  const std::string lineType = LineTypeExportName(d.linetype);
  TDxfOutCommon c;
  c.lineType = lineType;
  c.lineTypeScale = Len(d.factor);
  c.layer = "DEFPOINTS";
  c.colour = MappedExportColour(d.color);
  c.thickness = 0;
  for (const TVec3& p : {d.dmpt1, d.dmpt2, d.dmpt3}) DxfAddVxadEntity(DxfPoint(c, ToExportUnits(p)));
}

}  // namespace dimension_conversion
}  // namespace

// Systems not listed, 3 among them, give code 2, the one for which DimensionStyleRecord scales the
// arrow by 0.0254.
std::int16_t DimensionUnitCode(std::int16_t unitSystem) {
  switch (unitSystem) {
    case 0:
    case 4: return 4;
    case 1:
    case 2:
    case 5: return 3;
    default: return 2;
  }
}

dxfout::TDxfOutDimStyle DimensionStyleRecord(const TEntityRecord& d) {
  using namespace dimension_conversion;
  dxfout::TDxfOutDimStyle s;
  // Clears the bytes behind the font text as well, without which equal styles could differ in
  // SameStyle.
  std::memset(&s, 0, sizeof s);
  const std::string font = Trimmed(d.dmfont.Str());
  s.dimdli = Len(d.dmdli);
  float widthFactor = 1;
  s.textHeight = Len(ExportTextHeight(font, false, {}, widthFactor, d.dmtxtsz));
  s.dimexe = Len(d.dmexe);
  s.dimexo = static_cast<float>(ExtensionOffset(d));
  // Tolerances the dimension does not show are sent as zero, so values left in the entity do not
  // split one style into several.
  const bool tolerances = d.dmtol || d.dmlim;
  s.tolPlus = tolerances ? Len(d.dmtolp) : 0;
  s.tolMinus = tolerances ? Len(d.dmtolm) : 0;
  s.textGap = Len(d.txtoff);
  s.unitCode = DimensionUnitCode(DrawingSettings().LengthUnitSystem());
  // For dmtic 2 the arrow is a share of the text size in 64ths: 32 at a text size of 250 gives 32
  // * 250 / 64 = 125, or 3.175 with unit code 2. Otherwise dmarrsz is the size itself.
  const double f = s.unitCode == 2 ? 0.0254 : 1;
  // The arrow size alone is not over the divisor: the module reads it as it stands.
  s.arrowSize = static_cast<float>(d.dmtic == 2 ? double(d.dmarrsz) * d.dmtxtsz * f / 64 : double(d.dmarrsz) * f);
  s.textColour = MappedExportColour(d.txtclr);
  s.dimColour = MappedExportColour(d.color);
  s.tickColour = MappedExportColour(d.ticclr);
  SetField(s.font, sizeof s.font, font);
  // The seven switches from here to dimtoh are those SameStyle compares as one run of bytes; one
  // added here needs the length there changed.
  s.dimlim = d.dmlim;
  s.dimse1 = d.dmse1;
  s.dimse2 = d.dmse2;
  s.dimtol = d.dmtol;
  s.dimtad = d.dmtad;
  s.dimtih = d.dmtih;
  s.dimtoh = d.dmtoh;
  s.reserved = 0;
  return s;
}

// Returns the style's number counted from 1, or 0 on failure. Each successful call also writes a
// new block, even when the style is reused, so it may be called only once per dimension.
std::int16_t DimensionStyleFor(const TEntityRecord& d) {
  using namespace dimension_conversion;
  TDxfExportState& state = DxfExportState();
  const dxfout::TDxfOutDimStyle style = DimensionStyleRecord(d);
  std::int16_t number = 0;
  for (std::size_t i = 0; i < state.dimStyles.size(); ++i)
    if (SameStyle(state.dimStyles[i], style)) {
      number = static_cast<std::int16_t>(i + 1);
      break;
    }
  if (number == 0) {
    // The number travels as a 16-bit value. The check comes after the search, so a full list still
    // serves styles it already holds.
    if (state.dimStyles.size() >= 32767) return 0;
    const auto next = static_cast<std::int16_t>(state.dimStyles.size() + 1);
    if (DxfAddVxadDimStyle(style, next) == -1) {
      const std::string error = DxfOutDll ? DxfOutDll->ErrorText() : std::string();
      MessageBoxPort().ShowMessageBox(error, "Kavrel", platform::kMbOk | platform::kMbIconError);
      return 0;
    }
    // Listed once the module took it, so that a refused style is never named by a later one.
    state.dimStyles.push_back(style);
    number = next;
  }
  // Blocks count independently of styles: a third dimension that shares the first one's style gets
  // style 1 and block "*D3".
  ++state.dimensionBlocks;
  if (DxfCreateNewBlock("*D" + std::to_string(state.dimensionBlocks)) == -1) return 0;
  FillBlock(d);
  DxfEndBlock();
  return number;
}

// The origin is the middle between the feet of both measured points on the dimension line. With
// points (0, 0) and (400, 300), dmpt3 (0, 1000) and angle 0, the feet are (0, 1000) and (400,
// 1000) and the origin is (200, 1000).
void EntityReferenceFrame(const TEntityRecord& d, TEntityFrame& frame) {
  using namespace dimension_conversion;
  double angle = 0;
  switch (d.dmtype) {
    case 1: angle = std::numbers::pi / 2; break;
    case 2: angle = std::atan2(double(d.dmpt2.y) - d.dmpt1.y, double(d.dmpt2.x) - d.dmpt1.x); break;
    case 3: angle = d.dmang; break;
    default: break;
  }
  const TVec3 a = Foot(d.dmpt1, d.dmpt3, angle);
  const TVec3 b = Foot(d.dmpt2, d.dmpt3, angle);
  frame.origin = TVec3{(a.x + b.x) / 2, (a.y + b.y) / 2, d.dmpt3.z};
  frame.angle = angle;
}

std::optional<TDxfOutRecord> ConvertDimensionForWriter(const TEntityRecord& d) {
  using namespace dimension_conversion;
  // Comes first, because it writes the block and sets the counter read at the end.
  const std::int16_t style = DimensionStyleFor(d);
  if (style == 0) return std::nullopt;
  TEntityFrame frame;
  EntityReferenceFrame(d, frame);
  TVec3 text = frame.origin;
  if (d.dmman) {
    TShortString measured;
    FormatCurrentLength(measured, std::hypot(d.dmpt2.x - d.dmpt1.x, d.dmpt2.y - d.dmpt1.y, d.dmpt2.z - d.dmpt1.z));
    TShortString fontName = d.dmfont;
    const float width = TextWidthOf(measured, FindVectorFont(fontName), d.dmtxtsz, d.dmaspt);
    // The record wants the middle of the text, while dmtxtpt is where it starts, so the point
    // moves half the width along the text's direction: from (100, 50) with width 60 and direction
    // 0 to (130, 50).
    const double along = frame.angle + d.dmtang;
    text = TVec3{static_cast<float>(d.dmtxtpt.x + width / 2 * std::cos(along)),
                 static_cast<float>(d.dmtxtpt.y + width / 2 * std::sin(along)), d.dmtxtpt.z};
  }
  const std::string layer = ExportLayerName(d.layer);
  const std::string lineType = LineTypeExportName(d.linetype);
  TDxfOutCommon c;
  c.layer = layer;
  c.lineType = lineType;
  c.lineTypeScale = Len(d.factor);
  c.colour = MappedExportColour(d.color);
  const dxfout::TDxfPoint definition[3] = {ToExportUnits(d.dmpt1), ToExportUnits(d.dmpt2), ToExportUnits(d.dmpt3)};
  // The values add up: 33 for type 2, 160 for a hand-placed text, 161 for both.
  std::int16_t flags = 32;
  if (d.dmtype == 2) flags |= 1;
  if (d.dmman) flags |= 128;
  const float rotation = d.dmtype == 1 ? static_cast<float>(std::numbers::pi / 2) : d.dmtype == 3 ? d.dmang : 0.0f;
  // The counter still holds this dimension's block only as long as no other dimension is converted
  // in between.
  return DxfDimension(c, style, static_cast<std::int16_t>(DxfExportState().dimensionBlocks), definition,
                      ToExportUnits(text), rotation, flags);
}

}  // namespace kv
