// The font, bold and italic of a text kind's settings given to existing texts and dimensions, and
// the carrying of bold and italic between vector and Windows fonts.
#include "annotation/styles/apply_text_settings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace kv {
namespace {
namespace apply_text_settings_test {

// The slant expected when italic is carried to a vector font. It comes from the default
// ItalicAngle of TTextSettings, which Vector does not set, so the two must stay equal.
constexpr float kItalic = 0.2617994f;

// The face is stored twice, with the letter T in FontName and bare in the LOGFONT. Only the bare
// one is copied to the caller's font.
TTextSettings Windows(const char* face, bool bold = false, bool italic = false) {
  TTextSettings s;
  s.WinFont = true;
  s.FontName = TShortString(std::string("T") + face);
  std::strncpy(s.LogFont.faceName, face, sizeof s.LogFont.faceName - 1);
  s.Bold = bold;
  s.Italic = italic;
  return s;
}

// The leading S is the kind letter that the font change strips, so the tests expect the name
// without it.
TTextSettings Vector(const char* name, bool bold = false, bool italic = false) {
  TTextSettings s;
  s.WinFont = false;
  s.FontName = TShortString(std::string("S") + name);
  s.Bold = bold;
  s.Italic = italic;
  return s;
}

// WinFontNum is left at its default of 0, so the record starts out with its vector font.
TEntityRecord VectorText(std::int16_t weight, float slant) {
  TEntityRecord e;
  e.type = TEntityType::chars;
  e.width = weight;
  e.slant = slant;
  e.font = TShortString("ROMAN");
  return e;
}

// The flag is exactly 1, which the carrying of the look requires. Weight 1 and slant 0 are the
// plain look, so a bold or slanted result can only have come from the LOGFONT.
TEntityRecord WindowsDimension() {
  TEntityRecord e;
  e.type = TEntityType::disTxt;
  e.WinFont = 1;
  e.dmtxtwt = 1;
  e.dmslnt = 0;
  e.dmfont = TShortString("ROMAN");
  return e;
}

struct TFlags {
  bool font, bold, italic;
};

TEST(ApplyTextSettings, VectorTextsTakeAWindowsFontWithTheirLook) {
  struct TCase {
    const char* name;
    std::int16_t weight;
    float slant;
    TTextSettings settings;
    TFlags flags;
    std::int32_t wantWeight;
    std::uint8_t wantItalic;
  };
  // A weight of 3 reaches the limit of 2 and is carried as 700. When bold is set in the same call,
  // the settings win: the same weight of 3 ends as 400 because Bold is false.
  const TCase cases[] = {
      {"plain stays plain", 1, 0, Windows("Arial"), {true, false, false}, 400, 0},
      {"weight 3 and slant 0.26 carried", 3, 0.26f, Windows("Arial"), {true, false, false}, 700, 1},
      {"a slant of 0.01 is upright", 1, 0.01f, Windows("Arial"), {true, false, false}, 400, 0},
      {"a slant of 0.0101 is italic", 1, 0.0101f, Windows("Arial"), {true, false, false}, 400, 1},
      {"bold set with the font is not carried", 3, 0, Windows("Arial", false), {true, true, false}, 400, 0},
      {"bold set on with the font", 1, 0, Windows("Arial", true), {true, true, false}, 700, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord e = VectorText(c.weight, c.slant);
    // Starts from zero, so a weight of 400 or 700 afterwards must have been written by the call.
    TLogFont font{};
    ApplyTextSettingsToEntity(e, c.settings, 3, kItalic, c.flags.font, c.flags.bold, c.flags.italic, font);
    EXPECT_EQ(e.WinFontNum, 1);
    EXPECT_STREQ(font.faceName, "Arial");
    EXPECT_EQ(font.weight, c.wantWeight);
    EXPECT_EQ(font.italic, c.wantItalic);
    // The vector font and its look stay in the record for a later way back.
    EXPECT_EQ(e.font.Str(), "ROMAN");
    EXPECT_EQ(e.width, c.weight);
    EXPECT_EQ(e.slant, c.slant);
  }
}

TEST(ApplyTextSettings, WindowsDimensionsTakeAVectorFontWithTheirLook) {
  struct TCase {
    const char* name;
    std::int32_t weight;
    std::uint8_t italic;
    std::int16_t wantWeight;
    float wantSlant;
  };
  const TCase cases[] = {
      {"weight 400, italic", 400, 1, 1, kItalic},
      {"weight 401 is bold", 401, 0, 3, 0},
      {"weight 700", 700, 0, 3, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord e = WindowsDimension();
    TLogFont font{};
    font.weight = c.weight;
    font.italic = c.italic;
    // The arguments 5 and 0.5 must not show up in the results: carrying uses the settings' own
    // BoldWidth and ItalicAngle, hence the wanted 3 and kItalic. The arguments serve only the bold
    // and italic changes, which are off here.
    ApplyTextSettingsToEntity(e, Vector("ISOCPEUR"), 5, 0.5f, true, false, false, font);
    EXPECT_EQ(e.WinFont, 0);
    EXPECT_EQ(e.dmfont.Str(), "ISOCPEUR");
    EXPECT_EQ(e.dmtxtwt, c.wantWeight);
    EXPECT_EQ(e.dmslnt, c.wantSlant);
  }
}

TEST(ApplyTextSettings, NamesFlagsAndTargets) {
  {
    SCOPED_TRACE("a vector name is cut to 8");
    TEntityRecord e = VectorText(1, 0);
    TLogFont font{};
    // Without its S the name has 12 letters, of which the first 8 are kept.
    ApplyTextSettingsToEntity(e, Vector("LONGFONTNAME"), 3, kItalic, true, false, false, font);
    EXPECT_EQ(e.font.Str(), "LONGFONT");
    EXPECT_EQ(e.WinFontNum, 0);
  }
  {
    SCOPED_TRACE("no flag, nothing changes");
    TEntityRecord e = VectorText(2, 0.3f);
    const TEntityRecord before = e;
    TLogFont font{};
    // The settings ask for a Windows font, bold and italic, but with all three switches off none
    // of it may reach the record or the LOGFONT.
    ApplyTextSettingsToEntity(e, Windows("Arial", true, true), 3, kItalic, false, false, false, font);
    EXPECT_EQ(e.width, before.width);
    EXPECT_EQ(e.slant, before.slant);
    EXPECT_EQ(e.WinFontNum, 0);
    EXPECT_EQ(e.font.Str(), "ROMAN");
    EXPECT_EQ(font.weight, 0);
  }
  {
    SCOPED_TRACE("italic alone on a Windows dimension sets the LOGFONT, not the slant");
    TEntityRecord e = WindowsDimension();
    TLogFont font{};
    font.weight = 400;
    // The settings name a vector font, but as the font is not changed the record's own flag of 1
    // picks the LOGFONT as the target.
    ApplyTextSettingsToEntity(e, Vector("X", false, true), 3, kItalic, false, false, true, font);
    EXPECT_EQ(font.italic, 1);
    EXPECT_EQ(e.dmslnt, 0);
    EXPECT_EQ(e.WinFont, 1);
  }
  {
    SCOPED_TRACE("bold and italic alone on a vector text take the given weight and slant bit for bit");
    TEntityRecord e = VectorText(1, 0);
    TLogFont font{};
    // The flag is 0 and the font stays, so 4 and 0.123 go straight into the record and the LOGFONT
    // keeps its weight of 0.
    ApplyTextSettingsToEntity(e, Vector("X", true, true), 4, 0.123f, false, true, true, font);
    EXPECT_EQ(e.width, 4);
    EXPECT_EQ(e.slant, 0.123f);
    EXPECT_EQ(font.weight, 0);
  }
  {
    SCOPED_TRACE("other types are left alone");
    TEntityRecord e;
    e.type = TEntityType::line;
    e.width = 2;
    TLogFont font{};
    // All switches are on, so only the check of the type keeps the record and the LOGFONT
    // unchanged.
    ApplyTextSettingsToEntity(e, Vector("X", true, true), 4, 0.1f, true, true, true, font);
    EXPECT_EQ(e.width, 2);
    EXPECT_EQ(font.weight, 0);
  }
}

}  // namespace apply_text_settings_test
}  // namespace
}  // namespace kv
