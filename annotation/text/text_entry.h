#pragma once
// The texts menu (mode 250): texts typed line by line in the single-line editor or straight onto the
// drawing with a text cursor, fitted between three points, aligned under the first line of a
// block, and a table of a font's characters. Mode 251 chooses the drawing's vector font from the
// font files; mode 253 lets another command place a text (a point or a key handed back).
//
// Each text is one text entity in the drawing's text parameters of kind 0 and in the current text
// settings (CurrentTextSettings): a Windows font there makes a Windows-font text, and every text
// carries its style attributes.
#include <cstdint>

#include "annotation/text/text_settings.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTextsMenuMode = 250;
inline constexpr std::int16_t kChooseVectorFontMode = 251;
inline constexpr std::int16_t kTextPositionMode = 253;
inline constexpr int kTypedTextMax = 255;
inline constexpr int kEditedLineMax = 132;

// The text settings of kind 0 that the text commands and the style bar share.
TTextSettings& CurrentTextSettings();
// The style bar is shown: kind 0's stored settings become the current ones. Hidden: they are
// written back to the drawing.
void ConnectTextStyleBar(bool shown);

// The info line with the text height (on paper), angle, bold width, slant and aspect.
void ShowTextParameters();

// Where a block of lines is aligned: the first line's start and the direction of the line that the
// block's lines are aligned on.
struct TTextAnchor {
  TVec3 point{};
  float direction = 0;
};

// Moves a stored text's start for the drawing's alignment (left, centred, right): the first line
// of a block sets the anchor; every line is then aligned where its base line meets the anchor's
// line. A fitted text, a left-aligned one and one nearly parallel to the anchor's line stay.
void JustifyText(TEntityRecord& text, const TVec3& position, bool firstLine, bool fitted, TTextAnchor& anchor);

// What a new text is made from: its text and where it starts, and a fit between three points.
struct TNewText {
  TShortString text;
  TVec3 position{};
  bool firstLine = false;
  bool fitPending = false;
  TVec3 fit1{}, fit2{}, fit3{};
  // Off: the text starts at its position whatever the drawing's alignment.
  bool justify = true;
};
// Builds, fits, stores, aligns, draws and journals one text in the current layer. A blank text
// stores nothing (a fit and the anchor of a first line are still taken). A text the layer refuses
// gets no attributes, is neither drawn nor journalled, and is reported. True when one was stored.
bool CreateTextEntity(const TNewText& text, TTextAnchor& anchor);

// Every character of the current font from 33 to 255 as a text of its own, in one undo step: seven
// rows of 32 codes from the origin down, a text height apart in a row and 1.5 heights between rows.
void PlaceFontTable(const TVec3& origin);

// The position one line below `position` for texts of the drawing's height, angle and line distance.
TVec3 TextLineFeed(const TVec3& position);

void RegisterTextModes();

}  // namespace kv
