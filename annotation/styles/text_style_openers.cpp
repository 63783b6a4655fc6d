/*
 * Runs the text style dialog for texts, dimension texts, room labels and change records, and
 * carries the result back to them. An opener hands RunStyleDialog one function that fills the
 * shown style and one that applies the edited style; the second is called on OK only, so Cancel
 * spreads no edited value. The openers for a text kind work on a local copy of its settings and
 * write it afterwards. The change command comes in through a port on the current text settings,
 * shared state that the dialog or a model text sets and ApplyTextChanges later reads.
 */
#include "annotation/styles/text_style_openers.h"

#include <functional>

#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/styles/apply_text_settings.h"
#include "annotation/text/text_entry.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"

namespace kv {
namespace {
namespace text_style_openers {

namespace style_at = settings_at;

using TFill = std::function<void(TStyleData&, TTextStyleDialogInput&)>;
using TApply = std::function<void(const TStyleData&)>;

// The frame every opener shares: the drawing's style file (remembered by the drawing from now on)
// and the caller's values shown; on OK the edited style applied and the file the dialog ended on
// remembered. False, nothing applied, on Cancel.
bool RunStyleDialog(std::int16_t caller, const TFill& fill, const TApply& apply, TTextStyleDialogOutput& output) {
  TTextStyleDialogInput input;
  input.caller = caller;
  // Set before fill is called, so that a caller can still replace the masks there, as the macro
  // dialog does.
  input.masks = InitialControlMasks(caller);
  input.styleFile = LoadTextStyleFile(false, true);
  TStyleData shown;
  // The shown style names its file before fill runs, so the fill functions find it already set.
  shown.StyleFile = input.styleFile;
  fill(shown, input);
  input.shownStyle = shown;
  // Clears what an earlier run left in the output, then presets the file. A dialog that doesn't
  // change the file can leave this field alone, and the path stored below is still the right one.
  output = TTextStyleDialogOutput{};
  output.styleFile = input.styleFile;
  // On Cancel the output may hold anything the dialog put there, so callers may read it only after
  // a true result.
  if (!TextStyleDialogView().RunTextStyleDialog(input, output)) return false;
  TStyleData edited;
  // The style handed to apply names the file the dialog ended on, which can differ from the one it
  // was opened with.
  edited.StyleFile = output.styleFile;
  edited.Assign(output.editedStyle);
  apply(edited);
  StoreStyleFilePath(output.styleFile);
  return true;
}

// Both lambdas work on the one local settings object: fill reads it, apply changes it. They run
// only inside RunStyleDialog, so the references stay valid, and on Cancel the local object is
// simply dropped.
bool EditKindSettings(std::int16_t caller, int kind,
                      void (*fill)(TStyleData&, const TTextSettings&, TTextStyleDialogInput*),
                      void (*apply)(const TStyleData&, TTextSettings&)) {
  TTextSettings settings;
  ReadTextSettings(kind, settings);
  TTextStyleDialogOutput output;
  const bool ok = RunStyleDialog(
      caller, [&](TStyleData& style, TTextStyleDialogInput& input) { fill(style, settings, &input); },
      [&](const TStyleData& style) { apply(style, settings); }, output);
  if (ok) WriteTextSettings(kind, settings);
  return ok;
}

}  // namespace text_style_openers
}  // namespace

using namespace text_style_openers;

bool EditTextSettingsDialog(int target) {
  TDrawingSettings& s = DrawingSettings();
  // A copy taken before the slot is overwritten below; it is what puts the texts' own font back at
  // the end.
  const TShortString textFont = s.String(style_at::kTextFont, kSettingsFontNameMax);
  // The other fonts are edited as the texts' vector font, so that the settings read name them.
  const int otherFont = target == kStyleTargetDimensionFont ? style_at::kDimFont
                        : target == kStyleTargetSecondFont  ? style_at::kText2Font
                                                            : -1;
  // Has to come before ReadTextSettings, which takes the name of a vector font from this slot.
  if (otherFont >= 0)
    s.SetString(style_at::kTextFont, kSettingsFontNameMax, s.String(otherFont, kSettingsFontNameMax).View());
  TTextSettings settings;
  ReadTextSettings(kStyleKindTexts, settings);
  TTextStyleDialogOutput output;
  const bool ok = RunStyleDialog(
      kStyleCallerTexts,
      [&](TStyleData& style, TTextStyleDialogInput& input) { StyleFromTextSettings(style, settings, &input); },
      [&](const TStyleData& style) { ApplyStyleToTextSettings(style, settings); }, output);
  // Done on Cancel as well, so it stands before the return. With texts "textf" and dimensions
  // "dimf", target 1 shows "dimf"; after choosing Iso the slot holds "Iso", which moves to the
  // dimension font, and "textf" goes back. On Cancel the slot still holds "dimf", so both end as
  // they began.
  if (otherFont >= 0) {
    s.SetString(otherFont, kSettingsFontNameMax, s.String(style_at::kTextFont, kSettingsFontNameMax).View());
    s.SetString(style_at::kTextFont, kSettingsFontNameMax, textFont.View());
  }
  if (!ok) return false;
  if (target == kStyleTargetSecondFont) CurrentTextSettings() = settings;
  WriteTextSettings(kStyleKindTexts, settings);
  return true;
}

bool EditDimensionTextDialog() {
  return EditKindSettings(kStyleCallerDimensions, kStyleKindDimensions, StyleFromDimensionSettings,
                          ApplyStyleToDimensionSettings);
}

bool EditWallDimensionTextDialog() {
  // The same fill and apply as for the dimension texts; only the caller and the kind of the
  // settings differ.
  return EditKindSettings(kStyleCallerWallDimensions, kStyleKindWallDimensions, StyleFromDimensionSettings,
                          ApplyStyleToDimensionSettings);
}

bool EditChangedDimensionTextDialog(TChangeData& data) {
  TTextSettings settings;
  ReadTextSettings(kStyleKindChangedDimensions, settings);
  TTextStyleDialogOutput output;
  const bool ok = RunStyleDialog(
      kStyleCallerChange,
      [&](TStyleData& style, TTextStyleDialogInput& input) {
        StyleFromChangedDimensionSettings(style, settings, &input);
      },
      [&](const TStyleData& style) { ApplyStyleToChangedDimensionSettings(style, settings); }, output);
  if (!ok) return false;
  WriteTextSettings(kStyleKindChangedDimensions, settings);
  // The record is touched last and on OK only. It takes its values from the dialog's output and
  // not from the settings just written.
  ReadChangeFlagsIntoChangeData(data, output.changes, output.editedStyle);
  return true;
}

bool EditRoomLabelDialog(TRoomParameters& room) {
  // Worked out once, before the dialog, so that the settings are read from and written to the same
  // kind. Selector 3 gives kind 6.
  const int kind = RoomLabelTextKind(room);
  TTextSettings settings;
  ReadTextSettings(kind, settings);
  // For a vector font the label's own font is shown and not that of the settings. The label holds
  // the bare name, so the kind letter is put in front: "label" becomes "Slabel". With no label
  // selected just "S" is left.
  if (!settings.WinFont) {
    const TRoomLabel* label = SelectedRoomLabel(room);
    settings.FontName = TShortString("S" + (label ? label->FontName : std::string()));
  }
  TTextStyleDialogOutput output;
  const bool ok = RunStyleDialog(
      kStyleCallerRoomLabels,
      [&](TStyleData& style, TTextStyleDialogInput& input) { StyleFromRoomLabel(style, settings, room, &input); },
      [&](const TStyleData& style) { ApplyStyleToRoomLabel(style, settings, room); }, output);
  if (ok) WriteTextSettings(kind, settings);
  return ok;
}

bool EditChangeDataDialog(TChangeData& data) {
  TTextStyleDialogOutput output;
  // Apply is empty because the record needs the ticked change boxes too, and those are in the
  // output. RunStyleDialog still remembers the style file on OK.
  const bool ok = RunStyleDialog(
      kStyleCallerChange,
      [&](TStyleData& style, TTextStyleDialogInput& input) { StyleFromChangeData(style, data, &input); },
      [](const TStyleData&) {}, output);
  if (ok) ReadChangeFlagsIntoChangeData(data, output.changes, output.editedStyle);
  return ok;
}

bool EditMacroChangeDataDialog(TChangeData& data, std::uint32_t disabledMask) {
  // Bits 21 to 29: the change boxes, their hint, the line-spacing label and both bevels.
  constexpr std::uint32_t kMacroHidden = 0x3FE00000u;
  TTextStyleDialogOutput output;
  return RunStyleDialog(
      kStyleCallerMacro,
      [&](TStyleData& style, TTextStyleDialogInput& input) {
        StyleFromChangeData(style, data, &input);
        // Both masks are assigned and not merged, and only after the fill, which has access to the
        // same input. The initial masks of the caller are gone from here on.
        input.masks.hidden = kMacroHidden;
        input.masks.disabled = disabledMask;
      },
      [&](const TStyleData& style) { ApplyStyleToChangeData(style, data); }, output);
}

namespace {
namespace text_style_openers {

// The record's font part and the current text settings, field by field in their shared order.
void SettingsIntoChangeData(const TTextSettings& s, TChangeData& data) {
  // Only the font part is copied. Height, aspect and the change flags of the record keep the
  // caller's values.
  data.WinFont = s.WinFont;
  data.StyleName = s.StyleName.Str();
  data.FontName = s.FontName.Str();
  data.LogFont = s.LogFont;
  data.Bold = s.Bold;
  data.Italic = s.Italic;
  data.BoldWidth = s.BoldWidth;
  data.ItalicAngle = s.ItalicAngle;
}

// The reverse of SettingsIntoChangeData. A field added to one must be added to the other, or the
// change command would show a value it never takes back, or the other way round.
void ChangeDataIntoSettings(const TChangeData& data, TTextSettings& s) {
  s.WinFont = data.WinFont;
  s.StyleName = TShortString(data.StyleName);
  s.FontName = TShortString(data.FontName);
  s.LogFont = data.LogFont;
  s.Bold = data.Bold;
  s.Italic = data.Italic;
  s.BoldWidth = data.BoldWidth;
  s.ItalicAngle = data.ItalicAngle;
}

class TTextChange final : public TTextChangePort {
 public:
  // The font part in the record is replaced by the current settings before the dialog opens, so
  // the caller's own font values are never shown, and they stay replaced even on Cancel. The
  // current settings change on OK only.
  bool EditChangeData(TChangeData& data) override {
    SettingsIntoChangeData(CurrentTextSettings(), data);
    if (!EditChangeDataDialog(data)) return false;
    ChangeDataIntoSettings(data, CurrentTextSettings());
    return true;
  }

  void LoadCurrentTextSettings() override { ReadTextSettings(kStyleKindTexts, CurrentTextSettings()); }

  bool TakeTextModel(const TEntityRecord& text) override {
    TTextSettings& s = CurrentTextSettings();
    // Width 1 is normal and anything above it bold; a positive slant is italic. A width of 1 with
    // a slant of 0.2 therefore gives italic without bold.
    s.Bold = text.width > 1;
    s.Italic = text.slant > 0;
    TShortString name;
    s.StyleName = ReadTextStyleNameAttribute(text, name) ? name : TShortString("STANDARD");
    // A vector text sets no font here: the current font name and Windows font data stay as they
    // were.
    if (text.WinFontNum == 0) {
      s.WinFont = false;
      return true;
    }
    s.WinFont = true;
    // The face keeps its kind letter, as every font reference does: a bare name would lose its
    // first letter when it is next read as one.
    s.FontName = ReadWindowsFontNameAttribute(text, name) ? name : TShortString("TCourier New");
    // Cleared first, because the text may have no such attribute. The result of the read is
    // ignored, and the cleared data then stands instead of that of an earlier font.
    ClearLogFont(s.LogFont);
    ReadLogFontAttribute(text, s.LogFont);
    return true;
  }

  bool ApplyTextChanges(TEntityRecord& text, const TTextChangeValues& v) override {
    if (text.type != TEntityType::chars) return false;
    const TTextSettings& s = CurrentTextSettings();
    TLogFont font;
    ClearLogFont(font);
    TShortString style, face;
    // Collects what the text has now, so that properties without a change flag are written back as
    // they were. A vector text has its face in the record itself, and only the style name is read
    // from an attribute.
    if (text.WinFontNum == 1) {
      ReadTextStyleAttributes(text, style, face, font);
    } else {
      face = text.font;
      ReadTextStyleNameAttribute(text, style);
    }
    // A text without a style name takes the current one, so the attribute written below isn't left
    // without a name for that reason.
    if (style.len == 0) style = s.StyleName;
    ApplyTextSettingsToEntity(text, s, v.weight, v.slant, v.changeFont, v.changeBold, v.changeItalic, font);
    if (v.changeFont) face = s.FontName;
    if (v.changeHeight) text.txtsiz = v.height;
    if (v.changeAspect) text.aspect = v.aspect;
    // WinFontNum is tested again because applying the settings can turn a vector text into a
    // Windows font text. The record is changed in memory only; storing it is up to the caller.
    WriteTextStyleAttributes(text, text.WinFontNum == 1, style.View(), face.View(), font);
    return true;
  }
};

}  // namespace text_style_openers
}  // namespace

void InstallTextChange() {
  // Static, because the port is kept as a plain pointer and has to live as long as it is
  // installed. A second call installs the same object again.
  static TTextChange textChange;
  InstallTextChangePort(&textChange);
}

}  // namespace kv
