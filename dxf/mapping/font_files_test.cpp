#include "dxf/mapping/font_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/styles/font_lists.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

TEST(FontFiles, ValueNamesAsWindowsListsFonts) {
  struct Case {
    const char* family;
    const char* style;
    bool outline;
    const char* name;
  } cases[] = {
      {"DejaVu Sans", "Book", true, "DejaVu Sans (TrueType)"},
      {"DejaVu Sans", "Bold Oblique", true, "DejaVu Sans Bold Oblique (TrueType)"},
      {"Arial", "regular", true, "Arial (TrueType)"},
      {"Times", "Roman", true, "Times (TrueType)"},
      {"Fixed", "Normal", false, "Fixed"},
      {"Fixed", "", false, "Fixed"},
  };
  for (const Case& c : cases) EXPECT_EQ(FontValueName(c.family, c.style, c.outline), c.name) << c.family << c.style;
}

// The lookups' own rules over a list of values of their own.
TEST(FontFiles, LookupsOverAListOfValues) {
  const std::vector<TFontValue> values = {
      {"Arial (TrueType)", "arial.ttf"},
      {"Arial Narrow Bold (TrueType)", "C:\\Fonts\\ARIALNB.TTF"},
      {"Swiss 721 Light Condensed Italic BT (TrueType)", "tt0768m_.ttf"},
      {"Small Fonts", "SMALLE.FON"},
      {"Old (Bitmap)", "arial.ttf"},  // a later value of the same file
      {"(X)", "odd.fon"},
  };
  struct FaceCase {
    const char* face;
    const char* file;
  } faces[] = {
      {"Arial", "ARIAL.TTF"},
      {"arial", "ARIAL.TTF"},                 // value names are found without case
      {"Arial Narrow", "ARIALNB.TTF"},        // in order in "ARIALNARROWBOLD", without folder
      {"Small Fonts", "SMALLE.FON"},          // no bracket: the whole name
      {"X y", "X Y"},                         // none: the face itself
      {"", ""},
  };
  for (const FaceCase& c : faces) EXPECT_EQ(FontFileForFaceIn(values, c.face), c.file) << c.face;

  struct FileCase {
    const char* file;
    const char* face;
  } files[] = {
      {"ARIAL.TTF", "OLD"},                    // the last matching value
      {"tt0768m_.ttf", "Swis721 LtCn BT"},     // too long: shortened by the table
      {"SMALLE.FON", "SMALLE.FON"},            // no bracket in the name
      {"x.shx", "x.shx"},
      {"", "Roman"},
  };
  for (const FileCase& c : files) EXPECT_EQ(FaceForFontFileIn(values, c.file), c.face) << c.file;
}

TEST(FontFiles, TheFontLibrarysFacesAndTheirFiles) {
  ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly());
  testing::FreshContext context;
  struct FaceCase {
    const char* face;
    const char* file;
  } faces[] = {
      {"DejaVu Sans", "DEJAVUSANS.TTF"},
      {"DejaVu Sans Bold", "DEJAVUSANS-BOLD.TTF"},
      {"DejaVu Serif", "DEJAVUSERIF.TTF"},
      {"X y", "X Y"},
  };
  for (const FaceCase& c : faces) EXPECT_EQ(FontFileForFace(c.face), c.file) << c.face;
  EXPECT_EQ(FaceForFontFile("DEJAVUSANS.TTF"), "DEJAVU SANS");
  EXPECT_EQ(FaceForFontFile("DejaVuSans-Bold.ttf"), "DEJAVU SANS BOLD");
  EXPECT_EQ(FaceForFontFile("x.shx"), "x.shx");

  // Every Windows family the font lists offer has its file.
  int windowsFamilies = 0;
  for (const std::string& item : ListWindowsFonts()) {
    ++windowsFamilies;
    const std::string file = FontFileForFace(item.substr(1));
    EXPECT_NE(file.find(".TTF"), std::string::npos) << item;
  }
  EXPECT_EQ(windowsFamilies, 3);
  EXPECT_EQ(FontFileForFace("DejaVu Sans Mono"), "DEJAVUSANSMONO.TTF");
}

}  // namespace
}  // namespace kv
