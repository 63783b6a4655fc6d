/*
 * Hands the open drawing's unit system and unit settings to the general formatting and parsing
 * functions, so that callers pass only a text and a number. The formatting functions gather the
 * settings through CurrentLengthSettings at each call; a change made by one of the setters at the
 * end therefore shows in the next text, with nothing to refresh.
 */
#include "database/drawing/drawing_lengths.h"

#include <cmath>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "foundation/text/area_volume_format.h"
#include "foundation/text/length_parse.h"

namespace kv {

TLengthUnitSystem CurrentLengthUnitSystem() { return DrawingSettings().LengthUnitSystem(); }

TLengthSettings CurrentLengthSettings() {
  const TDrawingSettings& settings = DrawingSettings();
  TLengthSettings s;
  s.noUnitSymbol = settings.Flag(unit_settings_at::kUnitSymbolsOff);
  s.roundToDecimals = settings.Flag(unit_settings_at::kFixedDecimals);
  s.decimals = settings.Short(unit_settings_at::kDecimals);
  s.halfMillimetres = settings.Flag(unit_settings_at::kHalfMillimetres);
  s.areaInAcres = settings.Flag(settings_at::kAreaInAcres);
  // Unlike the others, this setting lies in the view state, so replacing the drawing settings
  // alone does not change it.
  s.fiveMillimetres = ViewState().Flag(unit_view_at::kFiveMillimetres);
  return s;
}

void FormatLength(TShortString& text, float x) {
  FormatLengthAs(text, CurrentLengthUnitSystem(), false, x, CurrentLengthSettings());
}

void FormatSignedLength(TShortString& text, float x) {
  FormatLength(text, x);
  // FormatLength gives the text of |x|, so the sign is put in afterwards, at position 1, the first
  // character. It follows x and not the rounded text.
  if (x < 0) InsertString(text, 1, "-");
}

bool ParseLength(std::string_view text, double& x) {
  // Of the settings only the unit-symbols-off flag matters for reading; the rounding settings
  // affect output alone.
  return ParseLengthAs(text, CurrentLengthUnitSystem(), CurrentLengthSettings().noUnitSymbol, x);
}

void FormatCurrentLength(TShortString& text, float x) {
  FormatLengthInUnits(text, CurrentLengthUnitSystem(), false, x, CurrentLengthSettings());
}

void FormatCurrentLengthForText(TShortString& text, float x) {
  // The true is what selects the form for texts in the drawing; otherwise the call equals
  // FormatCurrentLength.
  FormatLengthInUnits(text, CurrentLengthUnitSystem(), true, x, CurrentLengthSettings());
}

void FormatCurrentLengthAlt(TShortString& text, float x) {
  if (CurrentLengthUnitSystem() == kUnitsMetresRaised) {
    FormatMetresCentimetres(text, false, x, CurrentLengthSettings());
  } else {
    FormatCurrentLength(text, x);
  }
}

void FormatPaperLength(TShortString& text, float x) {
  const TZoomTable& zoom = ZoomTable();
  const float inverseScale = zoom.InverseScale(zoom.Step());
  // Written as !(inverseScale > 0) so that a NaN is refused along with zero and negative values.
  if (!DrawingSettings().Flag(unit_settings_at::kPaperUnitSizes) || !(inverseScale > 0) || std::isinf(inverseScale)) {
    FormatCurrentLength(text, x);
    return;
  }
  // With an inverse scale of 50 the scale is 32 / 50 = 0.64, and an x of 2 gives 2 * 32 / 0.64 =
  // 100, which is x times 50.
  const double scale = 32.0 / inverseScale;
  const double length = x * 32.0 / scale;
  FormatLengthInUnits(text, CurrentLengthUnitSystem(), false, length, CurrentLengthSettings());
}

void FormatAreaOrVolume(TShortString& text, int kind, float x) {
  FormatAreaOrVolumeAs(text, CurrentLengthUnitSystem(), kind, x, CurrentLengthSettings());
}

void FormatCurrentArea(TShortString& text, float x) { FormatAreaOrVolume(text, kAreaKind, x); }

void FormatCurrentVolume(TShortString& text, float x) { FormatAreaOrVolume(text, kVolumeKind, x); }

bool UnitSymbolsOff() { return DrawingSettings().Flag(unit_settings_at::kUnitSymbolsOff); }
void SetUnitSymbolsOff(bool off) { DrawingSettings().SetFlag(unit_settings_at::kUnitSymbolsOff, off); }
bool FixedDecimalsOn() { return DrawingSettings().Flag(unit_settings_at::kFixedDecimals); }
void SetFixedDecimalsOn(bool on) { DrawingSettings().SetFlag(unit_settings_at::kFixedDecimals, on); }
std::int16_t FixedDecimalCount() { return DrawingSettings().Short(unit_settings_at::kDecimals); }
// The number is stored as given; keeping it within 0..3 is up to the caller.
void SetFixedDecimalCount(std::int16_t n) { DrawingSettings().SetShort(unit_settings_at::kDecimals, n); }
bool HalfMillimetreDigit() { return DrawingSettings().Flag(unit_settings_at::kHalfMillimetres); }
void SetHalfMillimetreDigit(bool on) { DrawingSettings().SetFlag(unit_settings_at::kHalfMillimetres, on); }
bool FiveMillimetreRounding() { return ViewState().Flag(unit_view_at::kFiveMillimetres); }
void SetFiveMillimetreRounding(bool on) { ViewState().SetFlag(unit_view_at::kFiveMillimetres, on); }
bool PaperUnitSizes() { return DrawingSettings().Flag(unit_settings_at::kPaperUnitSizes); }
void SetPaperUnitSizes(bool on) { DrawingSettings().SetFlag(unit_settings_at::kPaperUnitSizes, on); }

}  // namespace kv
