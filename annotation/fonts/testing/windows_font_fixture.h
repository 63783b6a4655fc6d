#pragma once
// What the tests of Windows-font texts share: a drawing store to hang attributes on, the fonts of
// DejaVu alone (drivers/veviviz/testing/dejavu_fonts.h), texts carrying a Windows font, and the
// cache and the library's font released at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "annotation/fonts/glyph_outlines.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "database/drawing/message_attributes.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/testing/store_fixture.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "drivers/veviviz/veviviz.h"
#include "foundation/text/message_numbers.h"

namespace kv::testing {

// DejaVu Sans in font units: its cell (usWinAscent + usWinDescent), average width, and the
// advance of its digits.
inline constexpr std::int32_t kDejaVuCell = 2384;
inline constexpr std::int32_t kDejaVuAverage = 1038;

inline TLogFont DejaVuLogFont(std::int32_t weight = 400, std::uint8_t italic = 0, std::uint8_t charSet = 1) {
  TLogFont font;
  font.height = -13;
  font.weight = weight;
  font.italic = italic;
  font.charSet = charSet;
  std::strcpy(font.faceName, "DejaVu Sans");
  return font;
}

class TWindowsFontTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly()); }
  void TearDown() override { ReleaseOutlineCache(); }

  static TEntityRecord Text(float height, float aspect, float angle, std::string_view text = "H") {
    TEntityRecord r;
    r.type = TEntityType::chars;
    r.txtsiz = height;
    r.aspect = aspect;
    r.ang = angle;
    r.txt = text;
    return r;
  }

  // A string attribute of a message's name, with a room label's suffix when one is given.
  void AddString(TEntityRecord& r, std::int16_t message, std::string_view value, char suffix = 0) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = MessageAttributeName(message);
    if (suffix != 0) AppendStringMax(a.name, kAttributeNameMax, std::string_view(&suffix, 1));
    a.str = value;
    ASSERT_TRUE(AddAttributeIn(a, RecordStoreOf(r), r.attrHead, r.attrTail));
  }

  void GiveWindowsFont(TEntityRecord& r, std::string_view reference, const TLogFont& font, char suffix = 0) {
    AddString(r, Msg(6788), reference, suffix);
    AddString(r, Msg(6789), LogFontAttributeValue(font).View(), suffix);
  }

  // The extent of a UTF-16 text in DejaVu Sans at a cell height, straight from the library.
  static std::int32_t LibraryExtent(const std::u16string& text, std::int32_t height) {
    if (SetWindowsFont(0, height, 0, 0, 400, 0, 0, 0, 1, 0, "DejaVu Sans") == 0) return -1;
    TVevSize size{0, 0};
    GetTextExtent(text.c_str(), &size);
    return size.cx;
  }

  TStoreFixture store_;
};

}  // namespace kv::testing
