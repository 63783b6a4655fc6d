#pragma once
// What the display asks of the texts and dimensioning (a later subsystem): the computed texts of
// rooms, which show the room's current length and area whenever it is drawn, and the glyphs the
// texts are drawn with. The vector fonts' numbers, widths and metrics and the widths of texts come
// through the database's ports (database/ports/annotation.h).
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

class TComputedTextsPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TComputedTextsPort() = default;
  // Sets the calculator's length and area values (7 and 6) and expands the entity's computed-text
  // attributes (slots 2 and 3) again; the record is read back from its drawing.
  virtual void UpdateComputedTexts(TEntityRecord& entity, float length, float area) = 0;
};
// The default refreshes nothing: the texts keep what they showed.
template <>
TComputedTextsPort& DefaultPort<TComputedTextsPort>();
inline TComputedTextsPort& ComputedTextsPort() { return Port<TComputedTextsPort>(); }

// A point of a glyph outline in the text's own frame, in drawing units: x along the base line from
// the text's start, y upright from the base line.
struct TOutlinePoint {
  float x = 0, y = 0;
};

// The outlines of a text's glyphs: closed contours (the last point joins the first), their points
// one contour after the other.
struct TTextOutlines {
  std::vector<TOutlinePoint> points;
  std::vector<std::int32_t> contourSizes;  // points of each contour, in order
};

// What the text renderer asks of the fonts beyond their numbers and metrics: the glyph programs of
// the vector fonts, the outlines of texts in Windows fonts, and the Windows font of a text part
// that a dimension adds to the drawing.
class TTextFontPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TTextFontPort() = default;
  // The glyph program of a character in a loaded vector font, its bytes in order (a character the
  // font lacks gives the blank's glyph). False when the font or the glyph cannot be read. The
  // bytes stay valid while the font stays loaded.
  virtual bool ReadGlyphProgram(std::int16_t font, std::uint8_t character, std::span<const std::uint8_t>& program) = 0;
  // The outlines of a text (type 7) in the Windows font it carries (its attributes, read from the
  // record's store and attribute chain), at its height and aspect, the font's weight and italic
  // applied; the renderer turns them by the text's angle and moves them to its start. False when
  // the text carries no Windows font that can be had.
  virtual bool WindowsTextOutlines(const TEntityRecord& text, TTextOutlines& outlines) = 0;
  // Gives an entity just added to the drawing the Windows font (face name and LOGFONT) that
  // another entity carries; false when that one carries none or nothing could be added.
  virtual bool CopyWindowsFont(const TEntityRecord& from, TEntityRecord& to) = 0;
};
// The default has no fonts: no glyph reads, no outline, nothing copied.
template <>
TTextFontPort& DefaultPort<TTextFontPort>();
inline TTextFontPort& TextFontPort() { return Port<TTextFontPort>(); }

}  // namespace kv
