// The text-search form's model over a new drawing: what it offers and selects, how the height field
// filters and checks, and what OK stores (and Cancel does not).
#include "engine/selection/text_search_dialog.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "engine/testing/fake_ports.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/length_format.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// A view that runs a script on the model in place of the user.
class SearchScriptView final : public TTextSearchView {
 public:
  // Without a script the view answers false, as a cancelled form does.
  bool RunTextSearchDialog(TTextSearchDialog& dialog) override {
    return script ? script(dialog, *this) : false;
  }
  // Counted so that a test can tell that a refusal sent the user back to the field exactly once.
  void FocusHeight() override { ++focused; }
  std::function<bool(TTextSearchDialog&, TTextSearchView&)> script;
  int focused = 0;
};

// The model runs here without Qt: tests call its methods directly, or through a scripted view, and
// then look at the settings, the attribute list and the recorded boxes.
class TextSearchDialogTest : public ::testing::Test {
 protected:
  TextSearchDialogTest() {
    // "Xodd" has an unknown kind letter and "T" has no name after its letter; both must be left
    // out, so four of the six fonts are offered.
    fonts.fonts = {"Sstandard", "TArial", "Sarial", "TTimes New Roman", "Xodd", "T"};
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
  }
  // Follows the `next` links from the settings' head; the limit of 100 ends the walk even if the
  // chain loops, and a failed read ends it too.
  static int AttributeCount() {
    int n = 0;
    TEntityAddress at = DrawingSettings().AttributeHead();
    for (TAttributeRecord r; !IsNilAddress(at) && n < 100 && ReadAttribute(r, at); at = r.next) ++n;
    return n;
  }
  static float Metres(double m) { return static_cast<float>(m * 1000 / kMillimetresPerUnit); }

  testing::TDrawingFixture d{1};
  testing::FakeFontServices fonts;
  testing::FakeMessageBoxes boxes;
  SearchScriptView view;
};

TEST_F(TextSearchDialogTest, TheFaceListAndTheFaceItSelects) {
  struct Case {
    const char* vectorName;
    const char* windowsFont;  // nullptr: no attribute
    int face;
  };
  // Faces: 0 standard (S), 1 Arial (T), 2 arial (S), 3 Times New Roman (T); other letters and bare
  // letters are not offered.
  const Case cases[] = {
      {"", nullptr, 0},
      {"ARIAL", "TTimes New Roman", 2},  // the vector name wins, found without case
      {"", "TArial", 1},                 // the kind is part of the match
      {"", "Tarial", 1},
      {"", "Sarial", 2},
      {"", "TCourier", 0},               // no such face
      {"nofont", "TArial", 0},           // a vector name set, even when unknown
  };
  // The cases share one drawing and the attribute stays between them, so the case without an
  // attribute has to come first.
  for (const Case& c : cases) {
    DrawingSettings().SetSearchFont(c.vectorName);
    if (c.windowsFont) {
      ASSERT_TRUE(SetSearchFont(c.windowsFont));
    }
    // A new model for each case, because the selected face is worked out from the settings when it
    // is made.
    TTextSearchDialog dialog;
    ASSERT_EQ(dialog.Faces().size(), 4u);
    EXPECT_EQ(dialog.Faces()[3].name, "Times New Roman");
    EXPECT_EQ(dialog.Faces()[2].kind, kSearchFaceVector);
    EXPECT_EQ(dialog.Faces()[1].kind, kSearchFaceTrueType);
    EXPECT_EQ(dialog.FaceIndex(), c.face) << c.vectorName << " / " << (c.windowsFont ? c.windowsFont : "-");
  }
  // With no fonts there is nothing to select, not even the standard face, and the index is -1.
  fonts.fonts.clear();
  TTextSearchDialog empty;
  EXPECT_EQ(empty.FaceIndex(), -1);
}

TEST_F(TextSearchDialogTest, TheBoxesTakeBitsTwoToFiveAndTheHeightShowsInTheDrawingsUnit) {
  // The text bit has no box here; font and italic are set, height and bold are clear, and the
  // checks below follow that.
  DrawingSettings().SetSearchFlags(kSearchByText | kSearchByFont | kSearchItalic);
  DrawingSettings().SetSearchHeight(Metres(2.5));
  TTextSearchDialog dialog;
  EXPECT_TRUE(dialog.FontOn());
  EXPECT_TRUE(dialog.FaceEnabled());
  EXPECT_FALSE(dialog.HeightOn());
  EXPECT_FALSE(dialog.HeightEnabled());
  EXPECT_FALSE(dialog.Bold());
  EXPECT_TRUE(dialog.Italic());
  EXPECT_EQ(dialog.HeightText(), "2.5");
  // The stored height stays the same; only its text changes with the unit, 2.5 m reading as 2500
  // mm in a newly made model.
  DrawingSettings().SetLengthUnitSystem(kUnitsMillimetres);
  EXPECT_EQ(TTextSearchDialog().HeightText(), "2500");
  DrawingSettings().SetSearchHeight(0);
  EXPECT_EQ(TTextSearchDialog().HeightText(), "0");
}

TEST_F(TextSearchDialogTest, TheHeightFieldKeepsDigitsAndPointsAndTurnsCommas) {
  struct Case {
    const char* typed;
    int caret;
    const char* kept;
    int caretAfter;
    bool beep;
  };
  const Case cases[] = {
      {"2,5", 2, "2.5", 2, false},
      {"2a5", 2, "25", 1, true},
      {"x2.5", 1, "2.5", 0, true},
      {"2.5 m", 5, "2.5", 3, true},
      {"-1", 1, "1", 0, true},
      {"", 0, "", 0, false},
  };
  TTextSearchDialog dialog;
  // The caret goes in as it stood after typing and comes back moved left by one for each dropped
  // character before it: in "2.5 m" with caret 5 the blank and the m go, giving 3. A comma is
  // replaced, not dropped, so it neither moves the caret nor beeps.
  for (const Case& c : cases) {
    int caret = c.caret;
    EXPECT_EQ(dialog.EditHeight(c.typed, caret), c.beep) << c.typed;
    EXPECT_EQ(dialog.HeightText(), c.kept) << c.typed;
    EXPECT_EQ(caret, c.caretAfter) << c.typed;
  }
}

TEST_F(TextSearchDialogTest, LeavingTheFieldRefusesWhatIsNoHeightAboveZero) {
  struct Case {
    const char* text;
    bool ok;
  };
  // "1.2.3" has only characters the filter keeps, so it is refused on leaving and not while
  // typing.
  const Case cases[] = {{"2.5", true}, {"0.001", true}, {"0", false}, {"", false}, {"0.0", false}, {"1.2.3", false}};
  TTextSearchDialog dialog;
  for (const Case& c : cases) {
    int caret = 0;
    dialog.EditHeight(c.text, caret);
    // Boxes and focus count are cleared per case, so each refusal must give exactly one of each.
    boxes.boxes.clear();
    view.focused = 0;
    EXPECT_EQ(dialog.LeaveHeight(view), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(boxes.boxes.empty()) << c.text;
      EXPECT_EQ(view.focused, 0) << c.text;
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.text;
      EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Velikost písma je nepřípustná!");
      EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].caption), "Velikost písma");
      EXPECT_EQ(view.focused, 1) << c.text;
    }
  }
}

TEST_F(TextSearchDialogTest, OkWithAVectorFontLeavesTheWindowsFontAlone) {
  ASSERT_TRUE(SetSearchFont("TArial"));
  // Exact case has no box in the form and must survive OK; bold is set here so that unchecking it
  // can be seen to clear the bit.
  DrawingSettings().SetSearchFlags(kSearchByText | kSearchExactCase | kSearchBold);
  TTextSearchDialog dialog;
  dialog.SelectFace(2);  // arial, the vector font
  dialog.SetFontOn(true);
  dialog.SetHeightOn(true);
  dialog.SetBold(false);
  int caret = 3;
  dialog.EditHeight("2,5", caret);
  ASSERT_TRUE(dialog.Accept(view));
  EXPECT_EQ(DrawingSettings().SearchFont(), "arial");
  // The attribute keeps TArial although the vector name now wins when the face is selected.
  EXPECT_EQ(GetSearchFont(true), "TArial");
  EXPECT_EQ(AttributeCount(), 1);
  EXPECT_EQ(DrawingSettings().SearchHeight(), Metres(2.5));
  EXPECT_EQ(DrawingSettings().SearchFlags(), kSearchByText | kSearchExactCase | kSearchByFont | kSearchByHeight);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TextSearchDialogTest, OkWithATrueTypeFaceClearsTheVectorNameAndWritesTheWindowsFont) {
  DrawingSettings().SetSearchFont("standard");
  fonts.fonts.push_back("TAVeryLongFaceNameThatTheVectorFieldCouldNotHold");
  TTextSearchDialog dialog;
  // The odd and the bare names take no place in the list, so the font added last is face 4, not 6.
  dialog.SelectFace(4);
  dialog.SelectFace(9);  // out of the list: ignored
  ASSERT_TRUE(dialog.Accept(view));
  // The vector name has to be emptied, since a name set there would win over the Windows font at
  // the next opening.
  EXPECT_EQ(DrawingSettings().SearchFont(), "");
  EXPECT_EQ(GetSearchFont(true), "TAVeryLongFaceNameThatTheVectorFieldCouldNotHold");
  // With false the kind letter is cut off and the bare face name returned.
  EXPECT_EQ(GetSearchFont(false), "AVeryLongFaceNameThatTheVectorFieldCouldNotHold");
  // Choosing another face rewrites the attribute rather than adding one.
  TTextSearchDialog again;
  again.SelectFace(3);
  ASSERT_TRUE(again.Accept(view));
  EXPECT_EQ(GetSearchFont(true), "TTimes New Roman");
  EXPECT_EQ(AttributeCount(), 1);
}

TEST_F(TextSearchDialogTest, OkRefusesAZeroHeightOnlyWhileTheHeightIsSearchedFor) {
  ASSERT_TRUE(SetSearchFont("TArial"));
  DrawingSettings().SetSearchHeight(Metres(1));
  DrawingSettings().SetSearchFlags(kSearchByHeight);
  const TDrawingSettings before = DrawingSettings();
  TTextSearchDialog dialog;
  dialog.SelectFace(3);
  dialog.SetItalic(true);
  int caret = 1;
  dialog.EditHeight("0", caret);
  // The height is checked before anything is stored, so a refusal leaves the face and italic
  // unstored too, as the comparisons below show.
  EXPECT_FALSE(dialog.Accept(view));
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(view.focused, 1);
  EXPECT_EQ(std::memcmp(before.bytes, DrawingSettings().bytes, sizeof before.bytes), 0);
  EXPECT_EQ(GetSearchFont(true), "TArial");
  // Not searched for: the rest is stored and the height kept.
  dialog.SetHeightOn(false);
  // The same model goes on with its face 3, italic and the text "0"; with the height box off, the
  // zero is neither refused nor stored, and 1 m stays.
  ASSERT_TRUE(dialog.Accept(view));
  EXPECT_EQ(DrawingSettings().SearchHeight(), Metres(1));
  EXPECT_EQ(DrawingSettings().SearchFlags(), kSearchItalic);
  EXPECT_EQ(GetSearchFont(true), "TTimes New Roman");
}

TEST_F(TextSearchDialogTest, CancelChangesNothingAndOkStoresThroughTheMaker) {
  DrawingSettings().SetSearchFont("standard");
  const TDrawingSettings before = DrawingSettings();
  // Gives a maker whose every call builds a new view with the same script; `ok` decides whether
  // the script ends as OK or as Cancel.
  const auto maker = [this](bool ok) {
    return [this, ok] {
      auto v = std::make_unique<SearchScriptView>();
      v->script = [ok](TTextSearchDialog& dialog, TTextSearchView& self) {
        dialog.SelectFace(1);
        dialog.SetBold(true);
        int caret = 0;
        dialog.EditHeight("7", caret);
        // For Cancel the `&&` skips `Accept`, so the edits above stay in the model.
        return ok && dialog.Accept(self);
      };
      return std::unique_ptr<TTextSearchView>(std::move(v));
    };
  };
  EXPECT_FALSE(ShowTextSearchDialog()) << "no form installed";
  EXPECT_FALSE(ShowTextSearchDialog(maker(false)));
  EXPECT_EQ(std::memcmp(before.bytes, DrawingSettings().bytes, sizeof before.bytes), 0);
  EXPECT_EQ(AttributeCount(), 0);

  const TTextSearchViewMaker replaced = InstallTextSearchForm(maker(true));
  // Installing hands back the maker that was there before, empty here as none had been installed.
  EXPECT_FALSE(replaced);
  EXPECT_TRUE(ShowTextSearchDialog());
  EXPECT_EQ(DrawingSettings().SearchFlags(), kSearchBold);
  // The height box is off, yet the valid 7 is stored; only the zero in the test above was left
  // out.
  EXPECT_EQ(DrawingSettings().SearchHeight(), Metres(7));
  EXPECT_EQ(GetSearchFont(true), "TArial");
  // The installed maker outlives the test and captures the fixture, so it is taken out before the
  // fixture goes.
  InstallTextSearchForm(nullptr);
}

TEST_F(TextSearchDialogTest, TheWindowsFontAttribute) {
  EXPECT_EQ(GetSearchFont(true), "");
  EXPECT_EQ(GetSearchFont(false), "");
  const std::string longName = "T" + std::string(90, 'x');
  ASSERT_TRUE(SetSearchFont(longName));
  // A name too long for the attribute is cut to `kSearchFontValueMax` characters, the kind letter
  // counted among them, and the call still succeeds.
  EXPECT_EQ(GetSearchFont(true), longName.substr(0, kSearchFontValueMax));
  TAttributeRecord record;
  ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "WinSrchFont", record));
  EXPECT_EQ(record.typ, kAttrString);
  // The attribute is stored as not visible.
  EXPECT_EQ(record.visible, 0);
  // Another kind under the name reads as no font, and writing turns it into the string.
  record.typ = kAttrInteger;
  record.Int = 5;
  // Writes the changed record back over the same attribute, which is why the count at the end is
  // still 1.
  ASSERT_TRUE(WriteAttribute(record));
  EXPECT_EQ(GetSearchFont(true), "");
  ASSERT_TRUE(SetSearchFont("WSymbol"));
  EXPECT_EQ(GetSearchFont(false), "Symbol");
  EXPECT_EQ(AttributeCount(), 1);
}

}  // namespace
}  // namespace kv
