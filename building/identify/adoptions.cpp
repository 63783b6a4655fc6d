/*
 * Takes one property of an identified element and makes it the current setting for further
 * drawing. Adopt first lets Take write the setting and stops if that is refused; only then, unless
 * silent, does Show compose the info line from the adoption's table row. Font, weight and slant
 * are also gathered in a shared text bar record over several calls. ApplyTextBarRecord later
 * merges that record into the stored text settings, so it has to run after the adoptions it is to
 * carry over.
 */
#include "building/identify/adoptions.h"

#include "annotation/wall_dimensions/wall_dim_command.h"
#include "annotation/wall_dimensions/wall_dim_defaults.h"

#include <algorithm>
#include <cstring>

#include "annotation/styles/text_style_bar.h"
#include "annotation/text/text_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/line_types.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/ports/annotation.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "shell/tool_windows/coord_window_state.h"
#include "shell/tool_windows/status_window_state.h"
#include "symbols/hatch/hatch_settings.h"
#include "walls/openings/opening_parameters.h"

namespace kv {
namespace {
namespace identify_adoptions {

// Text settings are stored by kind: 0 here for plain text, 1 for dimensions and 3 for wall
// dimensions further down.
constexpr int kTextKind = 0;
constexpr std::int16_t kBoldWindowsWeight = 700;
constexpr std::int16_t kNormalWindowsWeight = 400;
// The stroke weight bold vector text gets when the source text used a Windows font, in place of
// the weight in the record.
constexpr std::int16_t kBoldVectorWeightOfWindowsText = 3;

// Filled piece by piece by AdoptFont, AdoptTextWeight and AdoptTextSlant, so its fields can come
// from different elements; they stay until overwritten or until ResetTextBarRecord.
TTextBarRecord textBar;

// A text's Windows font, when it uses one.
bool TextWindowsFont(const TEntityRecord& text, TLogFont& font) {
  // The type test comes first, so the attribute is looked up for text elements only. Use the font
  // only when this returns true.
  return text.type == TEntityType::chars && TextMeasurePort().ReadLogFontAttribute(text, font);
}

// The layer an element takes: an opening stands in its wall's layer.
bool ElementLayer(const TEntityRecord& entity, TEntityAddress& layer) {
  // Set before the wall is read: when that read fails the caller gets false, with the opening's
  // own layer still in the output.
  layer = entity.layer;
  if (entity.type != TEntityType::wallOpen) return true;
  TEntityRecord wall;
  if (!ReadEntity(wall, entity.ownerWall)) return false;
  layer = wall.layer;
  return true;
}

// The font name as the settings keep it: a Windows font's face name, else the vector font's.
TShortString ElementFontName(const TEntityRecord& entity) {
  TLogFont font;
  if (TextWindowsFont(entity, font)) {
    // The length is bounded to one less than the array, so a face name without a closing zero is
    // not read past its end.
    return TShortString(std::string_view(font.faceName, strnlen(font.faceName, sizeof font.faceName - 1)));
  }
  return entity.font;
}

// Both the highest kind TakeHatch accepts and the only one whose outline setting can be taken.
constexpr int kHatchKindAssociative = 4;

// The lengths shown and taken: the heights, a wall's width and an opening's sill, head (both above
// its wall's base, less its floor offset) and floor offset. False when the element has none.
bool AdoptedLength(TAdoption adoption, const TAdoptionSource& source, float& value) {
  const TEntityRecord& e = source.entity;
  switch (adoption) {
    // The count says how many heights the element has: one gives a base only, two give a top as
    // well. The value is assigned before the test, so callers must go by the result and not by the
    // value.
    case TAdoption::baseHeight: value = source.values.base; return source.values.count >= 1;
    case TAdoption::topHeight: value = source.values.top; return source.values.count >= 2;
    case TAdoption::wallWidth:
      value = e.Bound.width;
      return e.type == TEntityType::wall;
    default: break;
  }
  // From here on the adoption concerns an opening, and other elements have nothing to give.
  if (e.type != TEntityType::wallOpen) return false;
  if (adoption == TAdoption::openingFloorOffset) {
    value = e.FloorOffset;
    return true;
  }
  TEntityRecord wall;
  if (!ReadEntity(wall, e.ownerWall)) return false;
  const float level = adoption == TAdoption::openingSill ? e.Bound.base : e.Bound.hite;
  // Turns the stored level into one measured from the wall's base. With an opening base of 1000, a
  // wall base of 100 and a floor offset of 50, the sill is 1000 - 100 - 50 = 850.
  value = level - wall.Bound.base - e.FloorOffset;
  // The choice of level above treats everything but the sill as a head, so an adoption that is
  // neither is turned away here.
  return adoption == TAdoption::openingSill || adoption == TAdoption::openingHead;
}

std::int16_t RowMessage(const TAdoptionRow& row, const TAdoptionSource& source) {
  // Kinds 1 to 4 become indices 0 to 3. There is no range test here: Show runs only after
  // TakeHatch has accepted the hatch, which also rules out a null pointer.
  if (row.adoption == TAdoption::hatchKind) return kHatchKindMessages[source.hatch->style - 1];
  if (row.adoption == TAdoption::hatchFill) {
    return source.hatch->outline != 0 ? kHatchOutlineShownMessage : kHatchOutlineHiddenMessage;
  }
  return row.message;
}

void Show(const TAdoptionRow& row, const TEntityRecord& entity, const TAdoptionSource& source) {
  TShortString text, name;
  const int max = kShortStringMax;
  // The line is built in order: the row's message, the value in the form the row names, then the
  // closing text if the row asks for one.
  AssignMessageText(text, max, RowMessage(row, source));
  switch (row.value) {
    case TAdoptedValue::none: break;
    case TAdoptedValue::hatchName: AppendText(text, max, HatchHeaderName(*source.hatch)); break;
    case TAdoptedValue::layerName: {
      TLayerRecord layer;
      TEntityAddress address;
      // If the layer cannot be found or read, the name stays empty and the message appears without
      // one.
      if (ElementLayer(entity, address) && ReadLayer(address, layer)) GetLayerDisplayName(layer, name);
      AppendText(text, max, name.View());
      break;
    }
    case TAdoptedValue::colourName:
      StyleInfoPort().GetColourNameText(entity.color, true, name);
      AppendText(text, max, name.View());
      break;
    case TAdoptedValue::lineTypeName:
      GetLineTypeName(name, entity.linetype);
      AppendText(text, max, TrimRightSpaces(name.View()));
      break;
    case TAdoptedValue::fontName:
      // Works on a copy, so the upper case affects the message only and not the name that was
      // adopted.
      name = ElementFontName(entity);
      UpperCaseOem(name);
      AppendText(text, max, name.View());
      break;
    case TAdoptedValue::length:
      // Overshoot is the fallback: a new row of this form that is neither factor nor hatch scale
      // would show the overshoot unless it gets its own branch.
      AppendLength(text, max, row.adoption == TAdoption::factor      ? entity.factor
                              : row.adoption == TAdoption::hatchScale ? source.hatch->scale
                                                                      : entity.ovrshut);
      break;
    case TAdoptedValue::signedLength: {
      float value = 0;
      // A length the element lacks is shown as 0, whatever AdoptedLength left in the variable.
      AppendSignedLength(text, max, true, AdoptedLength(row.adoption, source, value) ? value : 0);
      break;
    }
    case TAdoptedValue::paperLength: AppendPaperLength(text, max, entity.txtsiz); break;
    case TAdoptedValue::number: AppendSmallInt(text, max, entity.width); break;
    case TAdoptedValue::real: AppendReal(text, max, entity.aspect); break;
    case TAdoptedValue::angle:
      // One form serves three angles: text slant, hatch angle and, for the remaining rows, the
      // element's own angle.
      AppendAngle(text, max, row.adoption == TAdoption::textSlant,
                  row.adoption == TAdoption::textSlant    ? entity.slant
                  : row.adoption == TAdoption::hatchAngle ? source.hatch->angle
                                                          : entity.ang);
      break;
  }
  if (row.closed) AppendMessageText(text, max, kAdoptedClosing);
  ShowInfoText(text.View());
}

bool AdoptLayer(const TEntityRecord& entity) {
  TEntityAddress layer;
  return ElementLayer(entity, layer) && MakeLayerCurrent(layer, true);
}

// The colour becomes the style's and the current layer's, whose status shows it.
bool AdoptColour(const TEntityRecord& entity) {
  // The style changes even when the current layer cannot be read; the layer update is skipped
  // then, and the adoption still counts as done.
  CurrentEntityStyle().color = entity.color;
  TLayerRecord layer;
  if (ReadCurrentLayer(layer)) {
    layer.color = entity.color;
    WriteLayer(layer);
    LayerStatusPort().ShowLayerStatus(layer);
  }
  return true;
}

bool AdoptFont(const TEntityRecord& entity) {
  const TShortString name = ElementFontName(entity);
  // The setting holds the bare name, so whether it is a Windows font is kept separately in the bar
  // record's flag.
  DrawingSettings().SetString(settings_at::kTextFont, kSettingsFontNameMax, name.View());
  TLogFont font;
  const bool windows = TextWindowsFont(entity, font);
  // Cleared first and filled to at most one byte short of the array, so the name always ends in a
  // zero and a longer one is cut.
  std::memset(textBar.fontName, 0, sizeof textBar.fontName);
  const std::size_t n = std::min<std::size_t>(name.len, sizeof textBar.fontName - 1);
  std::memcpy(textBar.fontName, name.ch, n);
  textBar.windowsFont = windows ? 1 : 0;
  return true;
}

bool AdoptTextWeight(const TEntityRecord& entity) {
  DrawingSettings().SetShort(settings_at::kTextWidth, entity.width);
  TLogFont font;
  // A Windows font is bold from weight 700 up, so 600 is not; a vector font is bold from width 2
  // up. The windows weight wins when there is such a font, whatever the element's width.
  const bool bold = TextWindowsFont(entity, font) ? font.weight >= kBoldWindowsWeight : entity.width > 1;
  textBar.bold = bold ? 1 : 0;
  // Keeps the element's width even for Windows text, where it did not decide the bold flag.
  // ApplyTextBarRecord is told the source's font type for that reason.
  textBar.weight = entity.width;
  return true;
}

bool AdoptTextSlant(const TEntityRecord& entity) {
  DrawingSettings().SetReal(settings_at::kTextSlant, entity.slant);
  textBar.italic = entity.slant != 0 ? 1 : 0;
  textBar.slant = entity.slant;
  return true;
}

// The text settings of a kind taken from a dimension's font: its Windows font when it carries one,
// else its own font with its weight and slant.
void AdoptDimensionText(int kind, const TEntityRecord& d, const TShortString& fontName, std::int16_t weight,
                        float slant) {
  constexpr float kItalicSlantMin = 1e-6f;
  TTextSettings text;
  // Reads the stored settings first, since not every field is set below: the Windows branch, for
  // one, leaves BoldWidth and ItalicAngle as they were.
  ReadTextSettings(kind, text);
  TLogFont font;
  text.WinFont = TextMeasurePort().ReadLogFontAttribute(d, font);
  if (text.WinFont) {
    text.LogFont = font;
    // The stored name begins with a letter for the font type, W for a Windows face and S for the
    // element's own font: ROMAN becomes WROMAN or SROMAN.
    text.FontName = TShortString("W" + std::string(font.faceName, strnlen(font.faceName, sizeof font.faceName - 1)));
    text.Bold = font.weight >= kBoldWindowsWeight;
    text.Italic = font.italic != 0;
  } else {
    text.FontName = TShortString("S" + fontName.Str());
    text.Bold = weight > 1;
    text.BoldWidth = weight;
    text.Italic = slant > kItalicSlantMin;
    text.ItalicAngle = slant;
  }
  WriteTextSettings(kind, text);
}

// Every style field of a dimension becomes the current dimension settings', and the text settings
// of the dimensions (kind 1) take its text style.
bool TakeDimensionStyle(const TEntityRecord& d) {
  // Tested before the first setting is written, so a refused element leaves the dimension settings
  // unchanged.
  if (d.type != TEntityType::disTxt) return false;
  namespace at = settings_at;
  TDrawingSettings& s = DrawingSettings();
  s.SetShort(at::kDimDirection, d.dmtype);
  s.SetReal(at::kDimOvershoot, d.dmovr);
  s.SetReal(at::kDimensionTextHeight, d.dmtxtsz);
  s.SetReal(at::kDimensionTextAspect, d.dmaspt);
  s.SetReal(at::kDimensionTextSlant, d.dmslnt);
  s.SetShort(at::kDimensionTextWidth, d.dmtxtwt);
  s.SetFlag(at::kDimTextInsideHorizontal, d.dmtih);
  s.SetFlag(at::kDimTextOutsideHorizontal, d.dmtoh);
  s.SetFlag(at::kDimTextAbove, d.dmtad);
  s.SetReal(at::kDimTextOffset, d.txtoff);
  s.SetString(at::kDimensionTextFont, kSettingsFontNameMax, d.dmfont.View());
  s.SetShort(at::kDimTextColour, d.txtclr);
  s.SetReal(at::kDimArrowSize, d.dmarrsz);
  s.SetReal(at::kDimArrowRatio, d.arratio);
  s.SetShort(at::kDimTickKind, d.dmtic);
  s.SetShort(at::kDimTickWeight, d.ticwgt);
  s.SetFlag(at::kDimDinStyle, d.dinstd);
  s.SetShort(at::kDimTickColour, d.ticclr);
  s.SetReal(at::kDimExtBeyond, d.dmexe);
  s.SetReal(at::kDimExtOffset, d.dmexo1);
  s.SetReal(at::kDimExtOffsetCurrent, d.dmexo2);
  s.SetFlag(at::kDimLimits, d.dmlim);
  s.SetFlag(at::kDimTolerance, d.dmtol);
  s.SetReal(at::kDimTolPlus, d.dmtolp);
  s.SetReal(at::kDimTolMinus, d.dmtolm);
  s.SetReal(at::kDimDirectionAngle, d.dmangl);
  s.SetReal(at::kDimBaselineIncrement, d.dmdli);
  s.SetFlag(at::kDimAssociative, d.dmassoc);

  constexpr int kDimensionTextKind = 1;
  // The font, weight and slant go to two places, the dimension settings above and the text
  // settings of this kind; a change to one needs the other.
  AdoptDimensionText(kDimensionTextKind, d, d.dmfont, d.dmtxtwt, d.dmslnt);
  return true;
}

// A stored kind outside 1..4 is not a hatch's and is never taken.
bool TakeHatch(TAdoption adoption, const THatchHeader* hatch) {
  if (hatch == nullptr || hatch->style < 1 || hatch->style > kHatchKindAssociative) return false;
  switch (adoption) {
    case TAdoption::hatchKind: SetHatchStyle(hatch->style); return true;
    case TAdoption::hatchName: SetHatchPatternName(HatchHeaderName(*hatch)); return true;
    case TAdoption::hatchScale: SetHatchScale(hatch->scale); return true;
    case TAdoption::hatchAngle: SetHatchAngle(hatch->angle); return true;
    case TAdoption::hatchOrigin: SetHatchOrigin(hatch->origin); return true;
    case TAdoption::hatchFill:
      // The outline belongs to kind 4 only; for the other kinds the adoption is refused and
      // nothing is set.
      if (hatch->style != kHatchKindAssociative) return false;
      // The sense is reversed: the hatch stores whether its outline shows, the setting whether it
      // is hidden, so a stored 0 becomes true.
      SetHatchOutlineHidden(hatch->outline == 0);
      return true;
    default: return false;
  }
}

// The coordinate panel shows the working heights: it follows them when it is there.
void ShowWorkingHeights() {
  // Without a panel there is nothing to refresh, and the heights already set remain in force.
  TCoordState* state = CoordReadout().state;
  if (state == nullptr) return;
  TShortString base, top;
  AppendSignedLength(base, kShortStringMax, true, DrawingSettings().DefaultBase());
  AppendSignedLength(top, kShortStringMax, true, DrawingSettings().DefaultHeight());
  state->SetZBase(base.Str());
  state->SetZHeight(top.Str());
}

// The cases that copy a single field, such as line type, width or text size, do not test the
// element's type. The caller must offer an adoption only where the element's field has a meaning.
bool Take(TAdoption adoption, const TAdoptionSource& source) {
  const TEntityRecord& e = source.entity;
  TEntityStyle& style = CurrentEntityStyle();
  TDrawingSettings& settings = DrawingSettings();
  switch (adoption) {
    case TAdoption::layer: return AdoptLayer(e);
    case TAdoption::colour: return AdoptColour(e);
    case TAdoption::lineType:
      style.linetype = e.linetype;
      ShowLineTypeStatus();
      return true;
    case TAdoption::font: return AdoptFont(e);
    case TAdoption::factor: style.factor = e.factor; return true;
    case TAdoption::width: style.width = e.width; return true;
    case TAdoption::overshoot: style.ovrshut = e.ovrshut; return true;
    case TAdoption::baseHeight:
      // One height is enough for the base, but the top below needs two, so an element with a base
      // only cannot change the default height.
      if (source.values.count < 1) return false;
      settings.SetDefaultBase(source.values.base);
      ShowWorkingHeights();
      return true;
    case TAdoption::topHeight:
      if (source.values.count < 2) return false;
      settings.SetDefaultHeight(source.values.top);
      ShowWorkingHeights();
      return true;
    case TAdoption::textSize: settings.SetReal(settings_at::kTextHeight, e.txtsiz); return true;
    case TAdoption::textWeight: return AdoptTextWeight(e);
    case TAdoption::textAspect: settings.SetReal(settings_at::kTextAspect, e.aspect); return true;
    case TAdoption::textSlant: return AdoptTextSlant(e);
    case TAdoption::textAngle: settings.SetReal(settings_at::kTextAngle, e.ang); return true;
    case TAdoption::dimensionStyle: return TakeDimensionStyle(e);
    case TAdoption::wallDimensionStyle: {
      if (e.type != TEntityType::wallDim) return false;
      TWallDimDefaults defaults;
      // Loaded first, so that the write below returns a complete set of defaults with the
      // element's style laid over it.
      ReadWallDimDefaults(defaults);
      WallDimSettingsFromStyle(e, defaults);
      // The text settings follow only once the defaults are written; a failed write leaves them
      // untouched.
      if (!WriteWallDimDefaults(defaults)) return false;
      constexpr int kWallDimensionTextKind = 3;
      AdoptDimensionText(kWallDimensionTextKind, e, e.Font, static_cast<std::int16_t>(e.TextWeight), e.TextSlant);
      return true;
    }
    case TAdoption::wallWidth: {
      float width = 0;
      if (!AdoptedLength(adoption, source, width)) return false;
      // A wall's width serves as the spacing of double lines.
      settings.SetDoubleLineSpacing(width);
      return true;
    }
    case TAdoption::openingSill:
    case TAdoption::openingHead:
    case TAdoption::openingFloorOffset: {
      float value = 0;
      // Leaves before the parameters are read or written, so an opening whose wall cannot be read
      // changes nothing.
      if (!AdoptedLength(adoption, source, value)) return false;
      // Blob 7 holds one sill and head per kind group: the opening's kind picks the group.
      TOpeningParameters p = ReadOpeningParameters();
      // KindSill and KindHead give access to the field inside p, so the assignment changes the
      // local copy and takes effect only with the write below.
      if (adoption == TAdoption::openingSill) KindSill(p, e.Kind) = value;
      if (adoption == TAdoption::openingHead) KindHead(p, e.Kind) = value;
      if (adoption == TAdoption::openingFloorOffset) p.floorOffset = value;
      // Writes the whole record back; the other kind groups keep the values just read.
      WriteOpeningParameters(p);
      return true;
    }
    // Whatever has no case above is tried as a hatch property; TakeHatch refuses a missing hatch
    // and any adoption it does not know.
    default: return TakeHatch(adoption, source.hatch);
  }
}

}  // namespace identify_adoptions
}  // namespace

const TAdoptionRow& AdoptionRow(TAdoption adoption) {
  for (const TAdoptionRow& row : kAdoptionRows)
    if (row.adoption == adoption) return row;
  // An adoption without a row gets the first one, so the returned reference is always valid, but
  // the message is then that row's.
  return kAdoptionRows[0];
}

bool Adopt(TAdoption adoption, const TAdoptionSource& source, bool silent) {
  using namespace identify_adoptions;
  // Must come before Show, which relies on the checks made while taking and would otherwise
  // announce a setting that was refused.
  if (!Take(adoption, source)) return false;
  if (!silent) Show(AdoptionRow(adoption), source.entity, source);
  return true;
}

TTextBarRecord& TextBarRecord() { return identify_adoptions::textBar; }

void ResetTextBarRecord() { identify_adoptions::textBar = TTextBarRecord{}; }

void ApplyTextBarRecord(bool sourceWindowsFont) {
  using namespace identify_adoptions;
  TTextSettings settings;
  ReadTextSettings(kTextKind, settings);
  // A leading '-' means no font was adopted, and the stored font and its type stay.
  if (textBar.fontName[0] != '-') {
    settings.WinFont = textBar.windowsFont != 0;
    const std::string_view name(textBar.fontName, strnlen(textBar.fontName, sizeof textBar.fontName - 1));
    if (settings.WinFont) {
      std::memset(settings.LogFont.faceName, 0, sizeof settings.LogFont.faceName);
      // Copies at most 31 characters into the cleared field, while FontName below is built from
      // the whole name.
      std::memcpy(settings.LogFont.faceName, name.data(), std::min<std::size_t>(name.size(), 31));
      settings.FontName = TShortString("W" + std::string(name));
    } else {
      settings.FontName = TShortString(name);
    }
  }
  // A negative value means the weight was not adopted; 0 and above switch bold off or on.
  if (textBar.bold >= 0) {
    settings.Bold = textBar.bold != 0;
    // Goes by the font type settled above, the adopted one or else the stored one, so the font has
    // to be handled before weight and slant.
    if (settings.WinFont) {
      settings.LogFont.weight = settings.Bold ? kBoldWindowsWeight : kNormalWindowsWeight;
    } else {
      // Not bold gives 1. Bold gives 3 when the source had a Windows font, since the record's
      // weight did not make it bold, and otherwise the source's own weight, say 2.
      settings.BoldWidth = !settings.Bold ? std::int16_t{1}
                           : sourceWindowsFont ? kBoldVectorWeightOfWindowsText
                                               : textBar.weight;
    }
  }
  if (textBar.italic >= 0) {
    settings.Italic = textBar.italic != 0;
    if (!settings.WinFont) {
      // Follows the same pattern as the weight: upright gives 0, italic from a Windows font the
      // default angle, and italic from a vector font the slant that was adopted.
      settings.ItalicAngle = !settings.Italic ? 0.0f : sourceWindowsFont ? kDefaultItalicAngle : textBar.slant;
    }
  }
  WriteTextSettings(kTextKind, settings);
  // The settings are stored whether or not the bar exists; only its display depends on it.
  if (TextStyleBar() != nullptr) SetUpTextStyleBar(settings);
}

}  // namespace kv
