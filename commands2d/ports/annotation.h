#pragma once
// What the 2D commands ask of the text commands: a measured value placed as one text entity at a
// point, in the current text settings, with the drawing's two working heights as its height range
// (the default stores a plain general text); and the text properties a change command is to give
// texts, chosen in the text style dialog and given to them in the current text settings (without
// the text commands no dialog is shown and texts are not changed). The annotation folder installs
// both.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/ports/annotation.h"
#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

class TTextPlacementPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TTextPlacementPort() = default;
  // Stores, draws and journals the text on the current layer; the caller brackets the undo step
  // and the layer's groups. False, nothing stored and the refusal reported, when the layer refuses
  // it or the text is blank.
  virtual bool PlaceText(const TShortString& text, const TVec3& at) = 0;
};
template <>
TTextPlacementPort& DefaultPort<TTextPlacementPort>();
inline TTextPlacementPort& TextPlacementPort() { return Port<TTextPlacementPort>(); }
inline TTextPlacementPort* InstallTextPlacementPort(TTextPlacementPort* port) { return InstallPort(port); }

// A set of text properties and, for each, whether a change command is to give it to texts. The
// fields from WinFont to ItalicAngle are those of a text kind's text settings, in their order.
struct TChangeData {
  bool ChangeFontname = false;
  bool ChangeHeight = false;
  bool ChangeWeight = false;
  bool ChangeSlant = false;
  bool ChangeAspect = false;
  float Height = 0;          // drawing units
  std::int16_t Weight = 0;   // stroke width of vector characters, 1 normal
  float Slant = 0;           // radians
  float Aspect = 0;
  bool WinFont = false;
  std::string StyleName;
  std::string FontName;      // "S", "T" or "W" and the font's name
  TLogFont LogFont{};
  bool Bold = false;
  bool Italic = false;
  std::int16_t BoldWidth = 3;            // offered when bold is switched on for a vector font
  float ItalicAngle = 0.2617994f;        // offered when italic is switched on, 15 degrees
};

// What a change of texts gives each text: the values of the change command and which of them it
// sets. Bold and italic follow the current text settings, on the font the text ends with.
struct TTextChangeValues {
  float height = 0;
  std::int16_t weight = 1;  // line weight that bold vector text gets
  float slant = 0;          // slant that italic vector text gets, radians
  float aspect = 0;
  bool changeHeight = false;
  bool changeBold = false;
  bool changeItalic = false;
  bool changeAspect = false;
  bool changeFont = false;
};

class TTextChangePort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TTextChangePort() = default;
  // The text style dialog over the record: true when the user confirmed, the record then holding
  // the ticked properties and their flags; false and the record as it was otherwise. The font part
  // (WinFont to ItalicAngle) is shown from the current text settings and, on OK, becomes them.
  virtual bool EditChangeData(TChangeData& data) = 0;
  // The stored settings of the texts (kind 0) become the current text settings.
  virtual void LoadCurrentTextSettings() = 0;
  // The current text settings take the look of a text: bold from its line weight, italic from its
  // slant, its style name ("STANDARD" without one) and, in a Windows font, its face ("Courier New"
  // without one) and LOGFONT. False when there is no text service.
  virtual bool TakeTextModel(const TEntityRecord& text) = 0;
  // Gives the text the chosen values and the current font, bold and italic as asked, and writes its
  // style attributes; the caller stores the record. False, the text untouched, when there is no
  // text service.
  virtual bool ApplyTextChanges(TEntityRecord& text, const TTextChangeValues& values) = 0;
};
template <>
TTextChangePort& DefaultPort<TTextChangePort>();
inline TTextChangePort& TextChangePort() { return Port<TTextChangePort>(); }
inline TTextChangePort* InstallTextChangePort(TTextChangePort* port) { return InstallPort(port); }

}  // namespace kv
