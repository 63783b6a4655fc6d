#pragma once
// What the selection criteria and the text-search form ask of the fonts: the fonts there are, a
// vector font by its name, the Windows font a text carries, and whether a typed text height is
// acceptable. The annotation folder installs it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/ports/annotation.h"
#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "foundation/text/short_string.h"

namespace kv {

class TFontServicesPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TFontServicesPort() = default;
  // Every font the form can offer, each a kind letter and a name: "S" a vector font, "T" a
  // TrueType font, "W" another Windows font.
  virtual std::vector<std::string> ListFonts() = 0;
  // The number of the vector font of a name, loaded when needed. False, font 0, when no font of
  // that name can be had: font 0 is the default font and also a real font, so the number alone
  // cannot tell a found name from an unknown one.
  virtual bool FindVectorFont(std::string_view name, std::int16_t& font) = 0;
  // The face name of the Windows font a text carries ("Courier New" without one).
  virtual TShortString GetWindowsFontFaceName(const TEntityRecord& text) = 0;
  virtual bool IsBoldWindowsText(const TEntityRecord& text) = 0;
  virtual bool IsItalicWindowsText(const TEntityRecord& text) = 0;
  // A typed text height: true and the height when the text reads as a length above 0 (a decimal
  // comma is taken as a point); else false and the message to show.
  virtual bool CheckTextHeight(std::string_view text, float& height, std::string& message) = 0;
  // The LOGFONT of an installed Windows face; false, logFont untouched, when no font has it.
  virtual bool GetWindowsFontLogFont(std::string_view faceName, TLogFont& logFont) = 0;
  // Whether the font library draws the face at the height the font chooser tries faces at (the
  // drawing's text height on the screen).
  virtual bool IsDrawableTrueTypeFont(std::string_view faceName) = 0;
};
template <>
TFontServicesPort& DefaultPort<TFontServicesPort>();
inline TFontServicesPort& FontServicesPort() { return Port<TFontServicesPort>(); }
inline void InstallFontServicesPort(TFontServicesPort* port) { InstallPort(port); }

// The height check that the default and the fonts share: plain decimal text, a comma as the
// decimal point, above 0 and finite.
bool ParseTextHeight(std::string_view text, float& height);
// The text shown for a height that is refused.
inline constexpr std::string_view kBadTextHeightText = "Velikost písma je nepřípustná!";

}  // namespace kv
