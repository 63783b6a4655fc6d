#pragma once
// Lengths, areas and volumes of the open drawing as texts, and typed lengths read back, in the
// drawing's unit system and with its unit settings (the formatting itself lies in
// foundation/length_format.h, area_volume_format.h and length_parse.h).
//
// The settings are read on every call: the unit system, the unit-symbols-off flag, the fixed
// decimals and their count, the half-millimetre digit and the paper-unit flag of the drawing
// settings, and the five-millimetre rounding of the view state.
#include <string_view>

#include "foundation/text/length_format.h"
#include "foundation/text/short_string.h"

namespace kv {

// Offsets of the unit settings in the stored records.
namespace unit_settings_at {
inline constexpr int kUnitSymbolsOff = 630;     // byte
inline constexpr int kFixedDecimals = 957;      // byte
inline constexpr int kDecimals = 958;           // i16, 0..3
inline constexpr int kPaperUnitSizes = 966;     // byte, text sizes given on paper
inline constexpr int kHalfMillimetres = 1372;   // byte, unit system 9
}  // namespace unit_settings_at
namespace unit_view_at {
inline constexpr int kFiveMillimetres = 690;    // byte, unit system 9
}  // namespace unit_view_at

TLengthUnitSystem CurrentLengthUnitSystem();

// The unit settings one by one, as the units menu switches them.
bool UnitSymbolsOff();
void SetUnitSymbolsOff(bool off);
bool FixedDecimalsOn();
void SetFixedDecimalsOn(bool on);
std::int16_t FixedDecimalCount();
void SetFixedDecimalCount(std::int16_t n);
bool HalfMillimetreDigit();
void SetHalfMillimetreDigit(bool on);
bool FiveMillimetreRounding();
void SetFiveMillimetreRounding(bool on);
bool PaperUnitSizes();
void SetPaperUnitSizes(bool on);
// The drawing's unit settings; areas in acres are the measuring commands' switch (kAreaInAcres).
TLengthSettings CurrentLengthSettings();

// The plain text of |x| with the unit words of the message file.
void FormatLength(TShortString& text, float x);
// The same with "-" in front of a negative length.
void FormatSignedLength(TShortString& text, float x);
// A typed length (unit marks and words allowed); false, x untouched, when it does not read.
bool ParseLength(std::string_view text, double& x);

// Prompts and status texts: |x| with the fixed unit texts ("1.00 m").
void FormatCurrentLength(TShortString& text, float x);
// Texts written into the drawing: system 9 with the raised millimetre digit, system 10 in blank
// separated digit groups.
void FormatCurrentLengthForText(TShortString& text, float x);
// System 9 as metres throughout (FormatMetresCentimetres); any other as FormatCurrentLength.
void FormatCurrentLengthAlt(TShortString& text, float x);
// With text sizes given on paper, x times the inverse scale of the current zoom step (x * 32 / s,
// s = 32 / the inverse scale being the step's scale value); else, or at a free zoom,
// FormatCurrentLength of x.
void FormatPaperLength(TShortString& text, float x);

// kind kAreaKind or kVolumeKind (foundation/area_volume_format.h).
void FormatAreaOrVolume(TShortString& text, int kind, float x);
void FormatCurrentArea(TShortString& text, float x);
void FormatCurrentVolume(TShortString& text, float x);

}  // namespace kv
