#pragma once
// A style is not kept in a text as a whole: confirming the style dialog spreads the style's values
// over the places where a text kind keeps its current parameters (the kind's text settings and the
// drawing's text fields, a room label, a change record), and opening it gathers them into a style
// to show. Each kind has its pair: the fill (values -> style) and the apply (style -> values).
//
// Values that do not convert leave their target as it was; a Windows face that is not installed
// keeps the previous LOGFONT while the font reference changes.
#include <cstdint>
#include <string>

#include "annotation/styles/text_style_dialog.h"
#include "annotation/styles/text_styles.h"
#include "annotation/text/text_settings.h"
#include "commands2d/ports/annotation.h"

namespace kv {

// The text kinds whose settings the dialog edits.
inline constexpr int kStyleKindTexts = 0;
inline constexpr int kStyleKindDimensions = 1;
inline constexpr int kStyleKindChangedDimensions = 2;
inline constexpr int kStyleKindWallDimensions = 3;
inline constexpr int kStyleKindRoomLabel1 = 4;

// One of the three labels of a room (its name, area, height, as the rooms command has them).
struct TRoomLabel {
  std::string FontName;  // vector font, at most 8 characters
  float Height = 0;      // drawing units
  float Slant = 0;       // radians
  float Aspect = 1;
  float LineFactor = 1;
};

// The part of the rooms command's parameters the style dialog edits: one label at a time, chosen
// by the selector 1, 2 or 3.
struct TRoomParameters {
  std::int32_t LabelSelector = 1;
  TRoomLabel Labels[3];
};
// 4, 5 or 6; a selector outside 1..3 counts as label 1 for the kind.
int RoomLabelTextKind(const TRoomParameters& room);
// Nullptr for a selector outside 1..3: such a selector selects no label.
TRoomLabel* SelectedRoomLabel(TRoomParameters& room);

// The drawing's flag that text sizes follow the plot scale.
bool TextByPlotScale();
void SetTextByPlotScale(bool on);

// The fills take the dialog's input when a dialog shows the style (its offered bold width and
// slant are set there), nullptr otherwise.
void StyleFromTextSettings(TStyleData& style, const TTextSettings& settings, TTextStyleDialogInput* dialog);
void ApplyStyleToTextSettings(const TStyleData& style, TTextSettings& settings);
// Kinds 1 and 3.
void StyleFromDimensionSettings(TStyleData& style, const TTextSettings& settings, TTextStyleDialogInput* dialog);
void ApplyStyleToDimensionSettings(const TStyleData& style, TTextSettings& settings);
// Kind 2: the height, slant and aspect of texts, the stroke width and font of dimensions.
void StyleFromChangedDimensionSettings(TStyleData& style, const TTextSettings& settings, TTextStyleDialogInput* dialog);
void ApplyStyleToChangedDimensionSettings(const TStyleData& style, TTextSettings& settings);
// Bold is not offered for room labels: their stroke width is always 1.
void StyleFromRoomLabel(TStyleData& style, const TTextSettings& settings, TRoomParameters& room,
                        TTextStyleDialogInput* dialog);
void ApplyStyleToRoomLabel(const TStyleData& style, TTextSettings& settings, TRoomParameters& room);
void StyleFromChangeData(TStyleData& style, const TChangeData& data, TTextStyleDialogInput* dialog);
void ApplyStyleToChangeData(const TStyleData& style, TChangeData& data);

// The ticked change boxes and the values behind them go into the record; the record's style name
// is the dialog's in any case.
void ReadChangeFlagsIntoChangeData(TChangeData& data, const TStyleChangeFlags& changes, const TStyleData& edited);

// The fields the two records share, from WinFont to ItalicAngle, one by one.
void ChangeDataFromTextSettings(TChangeData& data, const TTextSettings& settings);
void TextSettingsFromChangeData(TTextSettings& settings, const TChangeData& data);

}  // namespace kv
