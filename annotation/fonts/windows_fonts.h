#pragma once
// Texts in Windows fonts: the font description handed to the font library (drivers/veviviz), made
// from a text's attributes and the display's scales, and the width of a text measured through it.
//
// Heights and widths are device units of the font: pixels on the screen, whatever unit the caller
// draws in otherwise. A description holds 32-bit values; a height, width, escapement or position
// that is not a number or does not fit 32 bits gives no description (and no text), rather than a
// value wrapped into something else.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/ports/annotation.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "geometry/constants.h"
#include "geometry/vectors.h"

namespace kv {

struct TFontPara {
  std::int32_t Height = 0;       // the cell height
  std::int32_t SmallHeight = 0;  // of raised digits: ReducedFontHeight(Height)
  std::int32_t Width = 0;        // the average character width; 0 lets the font choose
  std::int32_t Escapement = 0;   // tenths of a degree
  std::int32_t Weight = 400;
  std::int32_t Italic = 0;
  std::int32_t Underline = 0;
  std::int32_t StrikeOut = 0;
  std::int32_t CharSet = 1;
  std::int32_t PitchAndFamily = 0;
  std::string FaceName;  // without the kind letter, OEM code page
};

// 0.79375 times the face's cell height over its average width: 0.79375 when no installed face has
// the name, 0 when the face has no height or width. With hasPrefix the first character (the kind
// letter) is not part of the name.
double FontAspectFactor(std::string_view face, bool hasPrefix);

// Selects the description's font (at the given height) in the font library.
bool SelectWindowsFont(const TFontPara& para, std::int32_t height, std::int32_t escapement);

// The width of a text of the OEM code page in device units: the runs of ordinary characters at
// Height and of raised digits (as plain digits) at SmallHeight, each measured unturned.
std::int32_t WindowsTextExtent(std::string_view text, const TFontPara& para);

// The width in drawing units of a text of the given height and aspect in the LOGFONT's font:
// measured at a cell height of 1250 and scaled. 0 when it cannot be measured.
float MeasureWindowsTextWidth(std::string_view text, const TLogFont& font, float aspect, float height);

// ---- Descriptions of texts on the display ------------------------------------------------------

// How the display maps a text into device units.
struct TWindowsTextView {
  bool unscaledOutput = false;     // either of the display context's two unscaled-output flags
  bool throughMatrix = false;      // placed through viewMatrix, sized by matrixScale
  TMat4 viewMatrix = IdentityMatrix;  // the display context's view matrix
  double matrixScale = 1;
  bool secondMatrixMoved = false;  // the second matrix has non-zero x and y translation
  double scaleX = 1, scaleY = 1;   // the display's horizontal and vertical scale
  double offsetX = 0, offsetY = 0;
  float wallDimTextAngle = 0;      // the drawing's text angle of wall dimensions, radians
};

struct TWindowsTextPlacement {
  std::int32_t x = 0, y = 0;  // the text's start in device units
  TFontPara para;
};

// A text (type 7), dimension (10) or wall dimension (35) at a position: its device position and
// its font description, from its height, aspect and angle (a dimension's text height, aspect and
// angle; a wall dimension's text size and ratio with the drawing's wall-dimension text angle) and
// its Windows-font attributes. False for another type and when a value does not fit.
bool GetEntityFontPara(const TEntityRecord& entity, const TVec3& position, const TWindowsTextView& view,
                       TWindowsTextPlacement& placement);
// A room's label attribute in the font the room keeps for the label's text kind: position, height
// and angle from the attribute, width 0. False when the kind is unknown, the room lacks the kind's
// face or LOGFONT, or a value does not fit.
bool GetLabelFontPara(const TEntityRecord& room, const TAttributeRecord& label, const TWindowsTextView& view,
                      TWindowsTextPlacement& placement);

// The colour a text is drawn in: mode 0 the background (the text is erased), mode 1 the given
// colour but 0 when that is the background, any other mode the given colour.
std::int16_t WindowsTextColour(int colourMode, std::int16_t given, std::int16_t background);

// ---- Descriptions of typed text ----------------------------------------------------------------

// The echo of text being typed: the LOGFONT's face, weight, italic and character set at a height
// (drawing units) times 1.25 times the vertical scale, and the width its aspect asks for. False
// when a value does not fit.
bool TypedTextFontPara(const TLogFont& font, double aspect, double angle, double height, double scaleX,
                       double scaleY, TFontPara& para);
// A whole typed text drawn again: width 0, weight boldWidth x 100, italic when slanted.
bool TypedStringFontPara(const TLogFont& font, double slant, std::int32_t boldWidth, double angle, double height,
                         double scaleY, TFontPara& para);

}  // namespace kv
